/*
 * Plays a user's mouse against a content browser by computing where its widgets lie and feeding
 * ImGui input there. Input methods run whole frames through Frame or the gui's Click, both of
 * which draw the browser with Draw. The position methods read layout that ImGui keeps from drawn
 * frames, so the constructor draws before a test can ask for one.
 */
#include "support/ContentBrowserDriver.h"

#include <algorithm>
#include <vector>

#include <imgui_internal.h>

#include "editor/ContentFiles.h"

namespace TestSupport
{
    ContentBrowserDriver::ContentBrowserDriver(HeadlessImGui& gui, EDITOR::ContentBrowser& browser)
        : gui(gui), browser(browser)
    {
        Frame();
        Frame(); // a new window lays itself out first
    }

    void ContentBrowserDriver::Draw()
    {
        // Fixed before Begin in each frame, so computed positions stay valid.
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
        ImGui::Begin(browser.name.c_str());
        browser.DoDraw();
        ImGui::End();
    }

    void ContentBrowserDriver::Frame()
    {
        gui.Frame([this] { Draw(); });
    }

    ImGuiWindow* ContentBrowserDriver::Grid() const
    {
        // ImGui builds a child window's name from its parent's name and an ID, so the grid is
        // found by a part of its name.
        for (ImGuiWindow* window : GImGui->Windows)
            if (std::string(window->Name).find("##ThisThing") != std::string::npos)
                return window;
        return nullptr;
    }

    ImVec2 ContentBrowserDriver::Tile(const std::string& path) const
    {
        const std::vector<std::string> entries = EDITOR::ContentFiles::ListFolder(browser.CurrentFolder());
        // The path must be spelled as ListFolder gives it; one that isn't listed yields the slot
        // after the last tile.
        const auto index = static_cast<float>(std::find(entries.begin(), entries.end(), path) - entries.begin());
        const ImVec2 start = Grid()->DC.CursorStartPos;
        const float step = 175.0f + ImGui::GetStyle().ItemSpacing.x;
        // With a spacing of 8, the tile at index 2 is centred 2 * 183 + 87 = 453 right of the
        // start.
        return ImVec2(start.x + index * step + 87.0f, start.y + 87.0f);
    }

    ImVec2 ContentBrowserDriver::EmptySpace() const
    {
        return ImVec2(Grid()->DC.CursorStartPos.x + 40.0f, 700.0f);
    }

    ImVec2 ContentBrowserDriver::BackArrow() const
    {
        ImGuiWindow* host = ImGui::FindWindowByName(browser.name.c_str());
        const float half = ImGui::GetFrameHeight() * 0.5f;
        return ImVec2(host->DC.CursorStartPos.x + half, host->DC.CursorStartPos.y + half);
    }

    void ContentBrowserDriver::Click(ImVec2 at, bool ctrl)
    {
        // Held for the whole click and then released, so the next click is plain again.
        ImGui::GetIO().KeyCtrl = ctrl;
        gui.Click(at.x, at.y, [this] { Draw(); });
        ImGui::GetIO().KeyCtrl = false;
    }

    void ContentBrowserDriver::Pause()
    {
        for (int frame = 0; frame < 30; ++frame)
            Frame();
    }

    void ContentBrowserDriver::DoubleClick(ImVec2 at)
    {
        Pause(); // apart from any click before
        Click(at);
        Click(at);
        Frame();
    }

    void ContentBrowserDriver::RightClick(ImVec2 at)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        // The pointer rests for a frame before the press, and press and release get a frame each,
        // because ImGui sees a button change only between frames.
        Frame();
        io.MouseDown[1] = true;
        Frame();
        io.MouseDown[1] = false;
        Frame();
    }

    bool ContentBrowserDriver::PopupOpen(const char* popup) const
    {
        // ImGui seeds a popup's ID with that of the window opening it, so the same name opened
        // from another window doesn't match.
        const ImGuiID id = ImHashStr(popup, 0, Grid()->ID);
        return std::any_of(GImGui->OpenPopupStack.begin(), GImGui->OpenPopupStack.end(),
                           [id](const ImGuiPopupData& data) { return data.PopupId == id; });
    }
} // namespace TestSupport
