#pragma once
#include <array>
#include <string>

// How a dock's panes share its room: which pane a window takes, the sizes the user gave the panes,
// and their rectangles. No drawing here.
namespace EDITOR
{
    // Where a window sits in its dock, told by its name: the document in the middle, the outliner
    // left of it, its properties (or the document's companion) right of it, the content browser
    // along the bottom and the log beside the browser.
    enum class Pane
    {
        Left,
        Centre,
        Right,
        Bottom,
        Log,
    };
    inline constexpr int PaneCount = 5;
    Pane PaneOf(const std::string& windowName);
    // "Left", "Centre", "Right", "Bottom", "Log".
    const char* PaneName(Pane pane);

    // One dock's pane sizes in pixels and the side panes the user shows; kept in imgui.ini under
    // the dock's name. The centre takes what the others leave.
    struct PaneLayout
    {
        // At 1920 pixels the centre keeps room for the level editor's whole toolbar.
        float left = 210.0f;   // width of the left pane
        float right = 340.0f;  // width of the right pane
        float bottom = 400.0f; // height of the bottom row: two rows of the browser's tiles, labels too
        float log = 640.0f;    // width of the log pane in the bottom row
        std::array<bool, PaneCount> shown{true, true, true, true, true};
    };

    struct Rect
    {
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    };

    // The panes of a dock laid out in an area: a pane is there when it holds a window and is
    // shown (the centre always is); a splitter lies between each pair of neighbours that are there.
    struct PaneRects
    {
        std::array<bool, PaneCount> present{};
        std::array<Rect, PaneCount> panes{};
        // Between left and centre, centre and right, the two rows, browser and log; w = 0: none.
        enum Edge
        {
            LeftEdge,
            RightEdge,
            BottomEdge,
            LogEdge,
            EdgeCount
        };
        std::array<Rect, EdgeCount> splitters{};
    };
    PaneRects LayOut(const Rect& area, const PaneLayout& layout, const std::array<bool, PaneCount>& filled);

    inline constexpr float SplitterWidth = 6.0f;
    inline constexpr float MinPaneSize = 60.0f;

    // The settings' text form, one line per side pane: "Left=210,1" (size in pixels, shown). A
    // line that does not read as one is skipped.
    void ReadPaneSetting(PaneLayout& layout, const char* line);
    std::string WritePaneSettings(const PaneLayout& layout);
} // namespace EDITOR
