#pragma once
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

struct ImGuiContext;

namespace TestSupport
{
    // A Dear ImGui context of its own with the font atlas built and a 1920 x 1080 display: frames
    // run without a window or a GPU. The context is current while the object lives.
    class HeadlessImGui
    {
    public:
        HeadlessImGui();
        ~HeadlessImGui();
        HeadlessImGui(const HeadlessImGui&) = delete;
        HeadlessImGui& operator=(const HeadlessImGui&) = delete;

        // NewFrame, the body, Render.
        void Frame(const std::function<void()>& body);
        // A frame with the key (a GLFW key number) held, then one with it released.
        void Press(int key, const std::function<void()>& body);
        // A frame with the mouse moved to (x, y), one with the left button held, one with it released.
        void Click(float x, float y, const std::function<void()>& body);
        // The texts that the contents draw (labels, text lines, table cells) in a window of 700 x 1000
        // at the top left, one item per line as ImGui's text log writes them; taken in the window's
        // second frame. Tree nodes are opened by the capture down to `openDepth` levels (none by default).
        std::string CaptureText(const std::function<void()>& contents, int openDepth = 0);

        // Where each item can be hovered: the mouse visits a grid over the rectangle, one frame per
        // point, and the first point at which an item is hovered is kept under its id.
        std::unordered_map<unsigned int, std::pair<float, float>>
        HoverMap(const std::function<void()>& body, float right, float bottom, float step = 4.0f);
        // The item's point in that map, the mouse stopping there: the grid has thousands of points.
        std::optional<std::pair<float, float>> HoverPoint(unsigned int id, const std::function<void()>& body, float right,
                                                          float bottom, float step = 4.0f);
        // A click at the first hover point of the item; false when no point hovers it.
        bool ClickItem(unsigned int id, const std::function<void()>& body, float right = 700.0f,
                       float bottom = 1080.0f);
        // Replaces the active text field's text with the characters, then presses Enter.
        void Type(const std::string& text, const std::function<void()>& body);
        // The same without the Enter: the text stays in the field, whose edit is still under way.
        void TypeWithoutEnter(const std::string& text, const std::function<void()>& body);
        // The same, one character a frame, as a person types: a field sees each text on the way.
        void TypeByHand(const std::string& text, const std::function<void()>& body);

        ImGuiContext* context = nullptr;

    private:
        // The grid's points in the maps' order, a frame each, until `hovered` (given the hovered id) says stop.
        void Hover(const std::function<void()>& body, float right, float bottom, float step,
                   const std::function<bool(unsigned int, float, float)>& hovered);
    };
} // namespace TestSupport
