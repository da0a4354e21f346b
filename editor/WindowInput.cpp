#include "editor/WindowInput.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace EDITOR
{
    bool WindowKeyPressed(int imguiKey)
    {
        if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) || EditingText())
            return false;
        return ImGui::IsKeyPressed(ImGui::GetKeyIndex(imguiKey), true);
    }

    bool EditingText()
    {
        const ImGuiID active = ImGui::GetActiveID();
        return active != 0 && ImGui::GetInputTextState(active) != nullptr;
    }
}
