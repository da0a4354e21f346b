/*
 * Checks that a callback which throws while drawing a child region leaves ImGui balanced: the
 * exception ends up in the log, and the IDs, the group and the nested child it left open are
 * closed before the host window goes on.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/ChildRegion.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

TEST(ChildRegion, AFailureInsideIsLoggedAndWhatItLeftOpenIsClosed)
{
    TestSupport::HeadlessImGui gui;
    TestSupport::LogCapture log;
    std::vector<bool> balanced;
    const auto body = [&] {
        ImGui::Begin("Host");
        ImGuiWindow* host = ImGui::GetCurrentWindow();
        const int ids = host->IDStack.Size;
        EDITOR::DrawChildRegion("Region", 0.0f, 0.0f, false, 0, [] {
            ImGui::PushID("left open");
            ImGui::BeginGroup();
            ImGui::BeginChild("nested");
            ImGui::PushID(7);
            throw std::runtime_error("drawing failed");
        });
        // The host lists one child, the region itself; the nested child belongs to the region's
        // window.
        balanced.push_back(ImGui::GetCurrentWindow() == host && host->IDStack.Size == ids &&
                           host->DC.ChildWindows.Size == 1);
        ImGui::End();
    };
    gui.Frame(body);
    gui.Frame(body);
    EXPECT_EQ(balanced, std::vector<bool>({true, true}));
    const std::vector<std::string> texts = log.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "[Error]: drawing failed");
}
