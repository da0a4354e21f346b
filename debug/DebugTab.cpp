/*
 * Shows a tab's page in its own window; End must follow Begin even when that returns false.
 */
#include "debug/DebugTab.h"

#include <imgui.h>

void DebugTab::DrawWindow(bool* open)
{
    if (ImGui::Begin(GetName(), open))
        DrawTab();
    ImGui::End();
}
