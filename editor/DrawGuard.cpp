/*
 * Records how deep ImGui's stacks are when a drawing begins, and on Restore unwinds whatever lies
 * above those depths: first the nested windows, then the ids, colours and style variables.
 */
#include "editor/DrawGuard.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace EDITOR
{
    namespace
    {
        // The drawing's own error has been logged; the scopes ImGui closes need no more lines.
        void Quiet(void*, const char*, ...) {}
    } // namespace

    DrawGuard::DrawGuard()
    {
        const ImGuiContext& g = *GImGui;
        window = g.CurrentWindow;
        windowDepth = g.CurrentWindowStack.Size;
        ids = window != nullptr ? window->IDStack.Size : 0;
        colours = g.ColorStack.Size;
        styleVars = g.StyleVarStack.Size;
    }

    void DrawGuard::Restore() const
    {
        ImGuiContext& g = *GImGui;
        // Each pass ends the innermost window, so the loop stops at the recorded depth or at a
        // window that is neither child nor popup.
        while (g.CurrentWindowStack.Size > windowDepth && g.CurrentWindow != nullptr &&
               (g.CurrentWindow->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup)))
        {
            const bool popup = (g.CurrentWindow->Flags & ImGuiWindowFlags_Popup) != 0;
            ImGui::ErrorCheckEndWindowRecover(Quiet);
            if (popup)
                ImGui::EndPopup();
            else
                ImGui::EndChild();
        }
        // The counts below belong to the recorded window; with another one current, nothing is
        // popped.
        if (g.CurrentWindow != window || window == nullptr)
            return;
        while (window->IDStack.Size > ids)
            ImGui::PopID();
        // With 3 colours at the start and 5 now, 2 are popped.
        if (g.ColorStack.Size > colours)
            ImGui::PopStyleColor(g.ColorStack.Size - colours);
        if (g.StyleVarStack.Size > styleVars)
            ImGui::PopStyleVar(g.StyleVarStack.Size - styleVars);
    }
} // namespace EDITOR
