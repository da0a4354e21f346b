#pragma once
#include <functional>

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

        ImGuiContext* context = nullptr;
    };
}
