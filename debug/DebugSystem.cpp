#include "debug/DebugSystem.h"

#include <algorithm>
#include <exception>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/BehaviorTab.h"
#include "debug/CommandLine.h"
#include "debug/DebugTab.h"
#include "debug/EntityTab.h"
#include "debug/ImGuiBackends.h"
#include "debug/ImGuiRecovery.h"
#include "debug/LogTab.h"
#include "debug/PaletteTab.h"
#include "debug/ProfilerTab.h"
#include "debug/SceneTab.h"
#include "debug/ScriptTab.h"
#include "debug/VisualsTab.h"
#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/WindowSystem.h"

namespace
{
    bool ownsImGuiContext = false;
}

bool DebugSystem::OwnsImGuiContext() { return ownsImGuiContext; }
void DebugSystem::SetOwnsImGuiContext(bool owns) { ownsImGuiContext = owns; }

DebugSystem::Impl::Impl() : console(std::make_unique<CommandLine>()) {}

DebugSystem::Impl::~Impl() = default;

bool DebugSystem::Impl::Init()
{
    GLFWwindow* window = WindowSystem::Get().window;
    if (window == nullptr)
        return false; // no window, no OpenGL: nothing to draw on

    ownsImGuiContext = ImGui::GetCurrentContext() == nullptr;
    context = ImGuiBackends::Create(window);
    if (context == nullptr)
        return false; // the display went before the interface could start
    // 1.86 has no docking: only the cursor flag of the pair is set.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    backends = true;

    // Bound keys run their lines through this console.
    Input::SetCommandExecutor([this](const std::string& line) { console->ExecuteLine(line); });
    console->RunFile("config.cfg");

    // The visuals tab comes first: engine code reaches its debug-shape queue as the first tab.
    tabs.push_back(std::make_shared<VisualsTab>());
    tabs.push_back(std::make_shared<ProfilerTab>());
    tabs.push_back(std::make_shared<LogTab>());
    tabs.push_back(std::make_shared<EntityTab>());
    tabs.push_back(std::make_shared<SceneTab>());
    tabs.push_back(std::make_shared<ScriptTab>());
    tabs.push_back(std::make_shared<BehaviorTab>());
    tabs.push_back(std::make_shared<PaletteTab>());
    return true;
}

void DebugSystem::Impl::DrawFrame()
{
    try
    {
        // Read from the frame's share of the queued input, so that the mode changes in its place
        // among the keys typed before and after it. A press only, never ImGui's repeat: at a few
        // frames a second one press held for two frames would pass the console by.
        if (ImGui::IsKeyPressed(GLFW_KEY_GRAVE_ACCENT, false))
            mode = (mode + 1) % 3;
        // The mode key never types: its character, repeated by the window system while the key is
        // held, would start the console's line.
        ImVector<ImWchar>& typed = ImGui::GetIO().InputQueueCharacters;
        // (ImVector's erase of an empty range still calls memmove, on a null buffer when nothing was typed.)
        ImWchar* kept = std::remove(typed.begin(), typed.end(), static_cast<ImWchar>('`'));
        if (kept != typed.end())
            typed.erase(kept, typed.end());

        if (mode == Console)
            console->Draw();
        if (mode == Window)
        {
            // Wide enough at first for every tab's name and the tabs' labels; imgui.ini keeps the user's size.
            ImGui::SetNextWindowSize(ImVec2(DebugWindowWidth, DebugWindowHeight), ImGuiCond_FirstUseEver);
            if (ImGui::Begin("Debug", nullptr, ImGuiWindowFlags_NoCollapse))
            {
                if (ImGui::BeginTabBar("##DebugTabBar"))
                {
                    for (const auto& tab : tabs)
                    {
                        if (ImGui::BeginTabItem(tab->GetName()))
                        {
                            tab->DrawTab();
                            ImGui::EndTabItem();
                        }
                    }
                    ImGui::EndTabBar();
                }
            }
            ImGui::End();
        }
        for (const auto& tab : tabs)
            tab->DrawOverlay();
    }
    catch (const std::exception& error)
    {
        LogError("%s", error.what());
        ImGuiRecovery::RecoverFrame();
    }
}

void DebugSystem::Impl::Update()
{
    if (context == nullptr)
        return;
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    if (mode != Hidden)
    {
        // ImGui may shape the cursor, which the game must show for this frame even when it hides it.
        io.ConfigFlags = ImGuiConfigFlags_None;
        WindowSystem::Get().forceCursorShown = true;
    }
    else
    {
        io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    }

    ImGuiBackends::NewFrame();
    DrawFrame();
    ImGuiBackends::Render();
}

bool DebugSystem::Startup()
{
    impl = std::make_shared<Impl>();
    return impl->Init();
}

void DebugSystem::Update()
{
    if (impl)
        impl->Update();
}

void DebugSystem::Shutdown()
{
    if (!impl)
        return;
    Input::SetCommandExecutor(nullptr);
    if (ownsImGuiContext && impl->context != nullptr && impl->backends)
    {
        ImGuiBackends::Destroy(impl->context);
        impl->backends = false;
        impl->context = nullptr;
    }
}
