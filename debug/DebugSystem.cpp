#include "debug/DebugSystem.h"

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
    // The state whose mode the grave-accent key advances, and the key callback it replaced.
    DebugSystem::Impl* keyTarget = nullptr;
    GLFWkeyfun previousKeyCallback = nullptr;

    // ImGui 1.86 keeps keys as a state sampled once per frame, so a press and release within one slow
    // frame would be lost: the presses (and the system's key repeats) are counted as they arrive.
    void CountModeKey(GLFWwindow* window, int key, int scancode, int action, int mods)
    {
        if (key == GLFW_KEY_GRAVE_ACCENT && (action == GLFW_PRESS || action == GLFW_REPEAT) && keyTarget != nullptr)
            ++keyTarget->modeKeyPresses;
        if (previousKeyCallback != nullptr)
            previousKeyCallback(window, key, scancode, action, mods);
    }
}

bool DebugSystem::OwnsImGuiContext() { return ownsImGuiContext; }
void DebugSystem::SetOwnsImGuiContext(bool owns) { ownsImGuiContext = owns; }

DebugSystem::Impl::Impl() : console(std::make_unique<CommandLine>()) {}

DebugSystem::Impl::~Impl()
{
    if (keyTarget == this)
        keyTarget = nullptr;
}

bool DebugSystem::Impl::Init()
{
    GLFWwindow* window = WindowSystem::Get().window;
    if (window == nullptr)
        return false; // no window, no OpenGL: nothing to draw on

    ownsImGuiContext = ImGui::GetCurrentContext() == nullptr;
    context = ImGuiBackends::Create(window);
    // 1.86 has no docking: only the cursor flag of the pair is set.
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    backends = true;
    keyTarget = this;
    previousKeyCallback = glfwSetKeyCallback(window, CountModeKey);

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
        mode = (mode + modeKeyPresses) % 3;
        modeKeyPresses = 0;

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
        // The back ends put back the callbacks they found, so the mode key's goes first.
        if (GLFWwindow* window = WindowSystem::Get().window)
            glfwSetKeyCallback(window, previousKeyCallback);
        previousKeyCallback = nullptr;
        ImGuiBackends::Destroy(impl->context);
        impl->backends = false;
        impl->context = nullptr;
    }
}
