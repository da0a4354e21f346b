#include "editor/WindowInput.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace EDITOR
{
    bool WindowKeyPressed(int imguiKey)
    {
        if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) || EditingText())
            return false;
        // A chord (Ctrl+A, Alt+Delete) is meant for something else, never the plain key's act.
        const ImGuiIO& io = ImGui::GetIO();
        if (io.KeyCtrl || io.KeyAlt || io.KeySuper)
            return false;
        return ImGui::IsKeyPressed(ImGui::GetKeyIndex(imguiKey), true);
    }

    bool EditorKeyPressed(int key)
    {
        const ImGuiIO& io = ImGui::GetIO();
        if (io.KeyCtrl || io.KeyAlt || io.KeySuper || ImGui::GetTopMostPopupModal() != nullptr)
            return false;
        // Judged now, not by last frame's wish for text: the field being edited is this frame's.
        if (EditingText())
            return false;
        return ImGui::IsKeyPressed(key, false);
    }

    bool EditingText()
    {
        const ImGuiID active = ImGui::GetActiveID();
        return active != 0 && ImGui::GetInputTextState(active) != nullptr;
    }
}
