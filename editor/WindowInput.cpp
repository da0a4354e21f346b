#include "editor/WindowInput.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace EDITOR
{
    bool WindowKeyPressed(int imguiKey)
    {
        if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
            return false;
        const ImGuiID active = ImGui::GetActiveID();
        if (active != 0 && ImGui::GetInputTextState(active) != nullptr)
            return false;
        return ImGui::IsKeyPressed(ImGui::GetKeyIndex(imguiKey), true);
    }
}
