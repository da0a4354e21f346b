#include "debug/LogTab.h"

#include <imgui.h>

#include "debug/LogView.h"

void LogTab::DrawTab()
{
    // The region does not follow new lines by itself: the reader scrolls.
    if (ImGui::BeginChild("##DebugLogWindow", ImVec2(0.0f, 0.0f), false))
        DrawLogEntries();
    ImGui::EndChild();
}
