#include "support/HeadlessImGui.h"

#include <imgui.h>

namespace TestSupport
{
    HeadlessImGui::HeadlessImGui()
    {
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // Keys are indexed by GLFW's numbers, as the GLFW back end does.
        io.KeyMap[ImGuiKey_Enter] = 257;
        io.KeyMap[ImGuiKey_UpArrow] = 265;
        io.KeyMap[ImGuiKey_DownArrow] = 264;
    }

    HeadlessImGui::~HeadlessImGui()
    {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(nullptr);
    }

    void HeadlessImGui::Frame(const std::function<void()>& body)
    {
        ImGui::SetCurrentContext(context);
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }

    void HeadlessImGui::Press(int key, const std::function<void()>& body)
    {
        ImGui::GetIO().KeysDown[key] = true;
        Frame(body);
        ImGui::GetIO().KeysDown[key] = false;
        Frame(body);
    }

    void HeadlessImGui::Click(float x, float y, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        Frame(body); // hovered first, as a real mouse arrives before it presses
        io.MouseDown[0] = true;
        Frame(body);
        io.MouseDown[0] = false;
        Frame(body);
    }
}
