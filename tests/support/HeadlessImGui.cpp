/*
 * Drives Dear ImGui code in tests by writing mouse, key and character state straight into ImGuiIO
 * and then running whole frames. The input helpers all come down to Frame, so the body passed in
 * runs once per frame and must submit the same interface each time. ClickItem searches with
 * HoverPoint, which walks the grid of Hover, and then clicks the point it found. Input state stays
 * in the context between calls, so their order matters: a text field has to be active before text
 * is typed into it.
 */
#include "support/HeadlessImGui.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace TestSupport
{
    HeadlessImGui::HeadlessImGui()
    {
        context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1920.0f, 1080.0f);
        io.DeltaTime = 1.0f / 60.0f;
        // No settings file is read or written, so no window state carries over between runs.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Asking for the pixels builds the atlas, which NewFrame requires; the pixels stay the
        // atlas's own.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // Keys are indexed by GLFW's numbers, as the GLFW back end does.
        io.KeyMap[ImGuiKey_Enter] = 257;
        io.KeyMap[ImGuiKey_Escape] = 256;
        io.KeyMap[ImGuiKey_Tab] = 258;
        io.KeyMap[ImGuiKey_UpArrow] = 265;
        io.KeyMap[ImGuiKey_DownArrow] = 264;
        io.KeyMap[ImGuiKey_A] = 65;
    }

    HeadlessImGui::~HeadlessImGui()
    {
        ImGui::DestroyContext(context);
        ImGui::SetCurrentContext(nullptr);
    }

    void HeadlessImGui::Frame(const std::function<void()>& body)
    {
        // Selected anew for each frame, since another object may have changed or cleared the
        // current context.
        ImGui::SetCurrentContext(context);
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }

    std::string HeadlessImGui::CaptureText(const std::function<void()>& contents, int openDepth)
    {
        std::string text;
        const auto window = [&](bool capture)
        {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(700.0f, 1000.0f));
            ImGui::Begin("Capture", nullptr, ImGuiWindowFlags_NoTitleBar);
            // A depth of 1 opens top-level tree nodes; a negative one would take ImGui's own
            // default depth.
            if (capture)
                ImGui::LogToBuffer(openDepth);
            contents();
            // The window's End stops the capture and drops its buffer: read it first.
            if (capture)
                text = GImGui->LogBuffer.c_str();
            ImGui::End();
        };
        Frame([&] { window(false); }); // a window's first frame lays it out without drawing its items
        Frame([&] { window(true); });
        return text;
    }

    // Goes row by row, three times coarser across than down: a step of 4 over 700 x 1080 gives 59
    // x 270 = 15930 frames, and an item under 12 pixels wide can fall between points. The step
    // must be above 0 or the loops do not end. Both exits put the mouse position back.
    void HeadlessImGui::Hover(const std::function<void()>& body, float right, float bottom, float step,
                              const std::function<bool(unsigned int, float, float)>& hovered)
    {
        ImGuiIO& io = ImGui::GetIO();
        const ImVec2 previous = io.MousePos;
        for (float y = 1.0f; y < bottom; y += step)
            for (float x = 1.0f; x < right; x += step * 3.0f)
            {
                io.MousePos = ImVec2(x, y);
                Frame(body);
                if (hovered(GImGui->HoveredId, x, y))
                {
                    io.MousePos = previous;
                    return;
                }
            }
        io.MousePos = previous;
    }

    std::unordered_map<unsigned int, std::pair<float, float>>
    HeadlessImGui::HoverMap(const std::function<void()>& body, float right, float bottom, float step)
    {
        std::unordered_map<unsigned int, std::pair<float, float>> found;
        Hover(body, right, bottom, step,
              [&](unsigned int id, float x, float y)
              {
                  if (id != 0)
                      found.try_emplace(id, x, y);
                  // Never stops the walk, so the whole grid is visited.
                  return false;
              });
        return found;
    }

    // The id must be a real item's: ImGui reports 0 where nothing is hovered.
    std::optional<std::pair<float, float>> HeadlessImGui::HoverPoint(unsigned int id, const std::function<void()>& body,
                                                                     float right, float bottom, float step)
    {
        std::optional<std::pair<float, float>> found;
        Hover(body, right, bottom, step,
              [&](unsigned int hovered, float x, float y)
              {
                  if (hovered == id)
                      found.emplace(x, y);
                  return found.has_value();
              });
        return found;
    }

    bool HeadlessImGui::ClickItem(unsigned int id, const std::function<void()>& body, float right, float bottom)
    {
        const auto point = HoverPoint(id, body, right, bottom);
        if (!point)
            return false;
        Click(point->first, point->second, body);
        return true;
    }

    void HeadlessImGui::Type(const std::string& text, const std::function<void()>& body)
    {
        TypeWithoutEnter(text, body);
        Press(257, body); // Enter
    }

    // The characters are queued and reach the field together in one frame. Each byte counts as one
    // character, so UTF-8 beyond ASCII would arrive as several. An empty text queues nothing and
    // leaves the old text selected.
    void HeadlessImGui::TypeWithoutEnter(const std::string& text, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true; // select all: the typed text replaces the field's
        Press(65, body);
        // Ctrl has to be up before the characters come, as a text field ignores characters while
        // it is held.
        io.KeyCtrl = false;
        for (char c : text)
            io.AddInputCharacter(static_cast<unsigned char>(c));
        Frame(body);
    }

    // "abc" takes 2 + 3 + 2 = 7 frames here, against 5 with Type.
    void HeadlessImGui::TypeByHand(const std::string& text, const std::function<void()>& body)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        Press(65, body);
        io.KeyCtrl = false;
        for (char c : text)
        {
            io.AddInputCharacter(static_cast<unsigned char>(c));
            Frame(body);
        }
        Press(257, body);
    }

    void HeadlessImGui::Press(int key, const std::function<void()>& body)
    {
        ImGui::GetIO().KeysDown[key] = true;
        Frame(body);
        // Without a frame with the key up, a second Press of it would look like one long hold.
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
        // A plain ImGui button reports its click on this release; the mouse then stays at the
        // point.
        io.MouseDown[0] = false;
        Frame(body);
    }
} // namespace TestSupport
