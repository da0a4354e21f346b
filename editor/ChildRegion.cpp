/*
 * Runs a drawing callback between ImGui's begin and end of a child region and keeps its standard
 * exceptions from leaving it.
 */
#include "editor/ChildRegion.h"

#include <exception>

#include <imgui.h>

#include "debug/ImGuiRecovery.h"
#include "engine/LogSystem.h"

namespace EDITOR
{
    void DrawChildRegion(const char* id, float width, float height, bool border, int flags,
                         const std::function<void()>& contents)
    {
        if (ImGui::BeginChild(id, ImVec2(width, height), border, flags))
        {
            // Saved after BeginChild, so that restoring leaves the child open for EndChild.
            const ImGuiRecovery::Point point = ImGuiRecovery::Save();
            try
            {
                contents();
            }
            catch (const std::exception& error)
            {
                LogError("%s", error.what());
                ImGuiRecovery::RestoreTo(point);
            }
        }
        ImGui::EndChild();
    }
}
