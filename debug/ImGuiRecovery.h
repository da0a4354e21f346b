#pragma once
#include <vector>

struct ImGuiTable;

// Bringing an ImGui frame back into balance after drawing code threw part way: whatever the code
// began (child windows, popups, tab bars, tables, trees, groups, pushed ids, colours, styles,
// fonts, item flags) is ended, so the caller can go on with its own End calls.
namespace ImGuiRecovery
{
    // Where a frame stood in the current window, taken before the drawing that may throw.
    struct Point
    {
        int windowDepth = 0;
        std::vector<unsigned int> ids; // the window's id stack, restored exactly
        int tabBars = 0;
        int treeDepth = 0;
        ImGuiTable* table = nullptr;
        int groups = 0;
        int colours = 0;
        int styleVars = 0;
        int fonts = 0;
        int focusScopes = 0;
        int itemFlags = 0;
        int disabled = 0;
    };

    // Inside a frame, in the window the drawing will start in.
    Point Save();
    // Ends everything begun since the point, newest first, and leaves its window current with
    // the stacks as they were. The point must have been taken in this frame.
    void RestoreTo(const Point& point);

    // Ends everything the frame has open, so that it can be rendered.
    void RecoverFrame();
}
