#pragma once

struct ImGuiWindow;

namespace EDITOR
{
    // Remembers the ImGui stacks where a window's drawing begins, so that a drawing cut short by
    // an exception can close what it left open and the frame still ends balanced.
    class DrawGuard
    {
    public:
        DrawGuard();
        // Ends the child windows and popups begun since, then pops the ids, colours and style
        // variables pushed since in the window that was current.
        void Restore() const;

    private:
        ImGuiWindow* window = nullptr;
        int windowDepth = 0;
        int ids = 0;
        int colours = 0;
        int styleVars = 0;
    };
} // namespace EDITOR
