/*
 * Draws the log in a child region, keeping the newest entry in view while it is scrolled to the
 * end.
 */
#include "editor/LogWindow.h"

#include <imgui.h>

#include "debug/LogView.h"

namespace EDITOR
{
    void LogWindow::DoDraw()
    {
        if (ImGui::BeginChild("##DebugLogWindow", ImVec2(0.0f, 0.0f), false))
        {
            DrawLogEntries();
            if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY())
                ImGui::SetScrollHereY(1.0f);
        }
        ImGui::EndChild();
    }
}
