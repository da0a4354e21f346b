/*
 * These tests drive the debug overlay without a real window: each opens a headless ImGui context,
 * sets up tabs or a whole DebugSystem::Impl by hand, and draws inside gui.Frame. What happened is
 * then read from ImGui's own records (windows, tab bar, draw list), from the overlay's public
 * fields or from the captured log. Aging of shapes depends on engine time, so that test runs the
 * real engine loop with OverlayProbe as a system that draws one overlay frame per update. The
 * shape queue is shared by the whole program, so tests that fill it clear it before and after.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "debug/CommandLine.h"
#include "debug/DebugSystem.h"
#include "debug/BehaviorTab.h"
#include "debug/EntityTab.h"
#include "debug/LogTab.h"
#include "debug/PaletteTab.h"
#include "debug/ProfilerTab.h"
#include "debug/SceneTab.h"
#include "debug/ScriptTab.h"
#include "debug/VisualsTab.h"
#include "engine/DebugShapes.h"
#include "engine/Engine.h"
#include "engine/System.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

using TestSupport::HeadlessImGui;

namespace
{
    // Tells whether a window was drawn in the latest frame. ImGui keeps the record of a window
    // that is no longer drawn, so finding it by name is not enough: Active is cleared when a frame
    // begins and set again by Begin. Call it after gui.Frame, as the tests do.
    bool Shown(const char* window)
    {
        const ImGuiWindow* found = ImGui::FindWindowByName(window);
        return found != nullptr && found->Active;
    }

    class ThrowingTab : public DebugTab
    {
    public:
        const char* GetName() const override { return "Throws"; }
        void DrawTab() override
        {
            // The throw skips EndChild, so the exception leaves DrawTab with a child window still
            // open on ImGui's stack. This is the harder case for the code that catches it, as the
            // frame must still be closed afterwards.
            ImGui::BeginChild("half drawn");
            throw std::runtime_error("tab failed");
        }
    };

    // Draws one debug frame per engine frame and quits after `frames`.
    class OverlayProbe : public SystemSingleton<OverlayProbe>
    {
    public:
        OverlayProbe() : SystemSingleton("Overlay Probe") {}
        bool Startup() override { return true; }
        void Shutdown() override {}
        void Update() override
        {
            // The count is taken after the frame is drawn, so it shows the shapes that are left
            // once this frame's aging is done.
            gui->Frame([this] { impl->DrawFrame(); });
            queued.push_back(DebugShapes().Shapes().size());
            if (static_cast<int>(queued.size()) == frames)
                Engine::Quit();
        }

        // The three fields below are set by the test before the engine runs: Update uses both
        // pointers unchecked, and the probe owns neither. With frames left at 0 the count, which
        // is 1 after the first update, would not match and the loop would go on.
        HeadlessImGui* gui = nullptr;
        DebugSystem::Impl* impl = nullptr;
        int frames = 0;
        std::vector<std::size_t> queued;
    };
}

TEST(DebugOverlay, TheGraveAccentCyclesConsoleDebugWindowAndNothing)
{
    HeadlessImGui gui;
    DebugSystem::Impl impl;
    impl.tabs.push_back(std::make_shared<VisualsTab>());
    const auto draw = [&] { impl.DrawFrame(); };

    gui.Frame(draw);
    EXPECT_EQ(impl.mode, DebugSystem::Hidden);
    // The flags stand for the windows "CommandLine", "CommandLineInput" and "Debug", in this
    // order.
    const std::vector<std::pair<int, std::vector<bool>>> expected = {
        {DebugSystem::Console, {true, true, false}},
        {DebugSystem::Window, {false, false, true}},
        {DebugSystem::Hidden, {false, false, false}},
    };
    // Each press is one step; the release changes nothing.
    ImGuiIO& io = ImGui::GetIO();
    // Starting from Hidden, three presses go through Console and Window and back to Hidden. The
    // frame with the key up is needed between them: without it ImGui would see one long press
    // instead of a new one.
    for (const auto& [mode, shown] : expected)
    {
        io.KeysDown[GLFW_KEY_GRAVE_ACCENT] = true;
        gui.Frame(draw);
        EXPECT_EQ(impl.mode, mode);
        EXPECT_EQ(Shown("CommandLine"), shown[0]) << mode;
        EXPECT_EQ(Shown("CommandLineInput"), shown[1]) << mode;
        EXPECT_EQ(Shown("Debug"), shown[2]) << mode;
        io.KeysDown[GLFW_KEY_GRAVE_ACCENT] = false;
        gui.Frame(draw);
        EXPECT_EQ(impl.mode, mode);
    }
    // Held past ImGui's repeat delay (slow frames), a press is still one step: the console stays,
    // and the key's character, repeated by the window system, does not start its line.
    io.KeysDown[GLFW_KEY_GRAVE_ACCENT] = true;
    // Over the four frames the key has been down for 0, 0.6, 1.2 and 1.8 repeat delays, so a check
    // that accepts key repeats would fire again from the third frame on and leave Console.
    io.DeltaTime = io.KeyRepeatDelay * 0.6f;
    for (int frame = 0; frame < 4; ++frame)
    {
        io.AddInputCharacter('`');
        gui.Frame(draw);
    }
    EXPECT_EQ(impl.mode, DebugSystem::Console);
    EXPECT_TRUE(Shown("CommandLineInput"));
    // Both characters arrive in the same frame while the key is still held: the accent is dropped
    // and the letter after it is kept.
    io.AddInputCharacter('`');
    io.AddInputCharacter('l');
    gui.Frame(draw);
    EXPECT_EQ(impl.console->input, "l");
    io.KeysDown[GLFW_KEY_GRAVE_ACCENT] = false;
    gui.Frame(draw);
    // A fresh press after a release moves on from Console to Window, so the long hold before it
    // counted as exactly one step.
    io.KeysDown[GLFW_KEY_GRAVE_ACCENT] = true;
    gui.Frame(draw);
    EXPECT_EQ(impl.mode, DebugSystem::Window);
}

// At its first opening the window "Debug" is about 700 x 600: every tab's name reads in full.
TEST(DebugOverlay, TheDebugWindowOpensWideEnoughForEveryTabsName)
{
    HeadlessImGui gui;
    DebugSystem::Impl impl;
    impl.tabs = {std::make_shared<VisualsTab>(), std::make_shared<ProfilerTab>(), std::make_shared<LogTab>(),
                 std::make_shared<EntityTab>(),  std::make_shared<SceneTab>(),    std::make_shared<ScriptTab>(),
                 std::make_shared<BehaviorTab>(), std::make_shared<PaletteTab>()};
    impl.mode = DebugSystem::Window;
    // ImGui lays out a tab bar from sizes it measured while drawing the tabs, so a few frames pass
    // before the widths are compared.
    for (int frame = 0; frame < 3; ++frame)
        gui.Frame([&] { impl.DrawFrame(); });

    const ImGuiWindow* window = ImGui::FindWindowByName("Debug");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.x, DebugSystem::DebugWindowWidth);
    EXPECT_EQ(window->Size.y, DebugSystem::DebugWindowHeight);
    // ImGui stores a tab bar under the hash of its label, seeded with the id of the window it is
    // in. The lookup works as long as the bar is begun directly in "Debug", not in a child window
    // or under a pushed id.
    const ImGuiTabBar* bar = GImGui->TabBars.GetByKey(ImHashStr("##DebugTabBar", 0, window->ID));
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Tabs.Size, 8);
    // When the tabs do not fit, ImGui shrinks them below the width their labels need. A new tab or
    // a longer name can therefore fail here until the window's default width grows.
    for (const ImGuiTabItem& tab : bar->Tabs)
        EXPECT_GE(tab.Width, tab.ContentWidth) << bar->GetTabName(&tab) << " is cut short";
}

TEST(DebugOverlay, ATabsPageIsAlsoAWindowOfItsOwn)
{
    HeadlessImGui gui;
    VisualsTab tab;
    gui.Frame([&] { tab.DrawWindow(); });
    EXPECT_TRUE(Shown("Visuals"));
    // An empty frame: the window's record remains, but nothing draws it, so it no longer counts as
    // shown.
    gui.Frame([] {});
    EXPECT_FALSE(Shown("Visuals"));
}

TEST(DebugOverlay, AFailingTabIsLoggedAndTheFrameStillEnds)
{
    HeadlessImGui gui;
    DebugSystem::Impl impl;
    impl.tabs.push_back(std::make_shared<ThrowingTab>());
    impl.mode = DebugSystem::Window;
    TestSupport::LogCapture log;
    gui.Frame([&] { impl.DrawFrame(); });
    // The tab throws again here, yet one log entry is expected for both frames. Reaching this
    // frame also shows that the first one was closed properly.
    gui.Frame([&] { impl.DrawFrame(); });
    EXPECT_EQ(log.Texts(), std::vector<std::string>({"[Error]: tab failed"}));
}

TEST(DebugOverlay, DebugShapesAgeWithScaledTimeOnlyWhileTheirSwitchIsOn)
{
    struct Case
    {
        bool drawn;
        float timeScale;
        std::vector<std::size_t> queued; // after each frame
    };
    // Frames last 50 ms; the first frame has no time behind it. The shape lives 0.12 s.
    const std::vector<Case> cases = {
        {true, 1.0f, {1, 1, 1, 0, 0}},
        {true, 0.5f, {1, 1, 1, 1, 1, 0}},
        {true, 0.0f, {1, 1, 1, 1}},
        {false, 1.0f, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        HeadlessImGui gui;
        DebugSystem::Impl impl;
        auto tab = std::make_shared<VisualsTab>();
        tab->drawDebugShapes = c.drawn;
        impl.tabs.push_back(tab);
        DebugShapes().Clear();
        DebugShapes().Add(DebugShape{{{0, 0}, {100, 100}}, 0.0f, DebugShape::Line, 0.12f});

        Engine::ResetForTests();
        std::int64_t now = 0;
        // The clock is in nanoseconds and moves 50 ms on each call, so the frame length holds only
        // while the engine reads it once per frame.
        Engine::SetClock([&now] { return now += 50'000'000; });
        OverlayProbe probe;
        probe.gui = &gui;
        probe.impl = &impl;
        probe.frames = static_cast<int>(c.queued.size());
        Engine::AddSystem(&probe);
        Engine::Init();
        Time::SetTimeScale(c.timeScale);
        Engine::Run();
        EXPECT_EQ(probe.queued, c.queued) << "drawn " << c.drawn << " scale " << c.timeScale;
        // Done inside the loop, while probe and now still exist: the engine was given a pointer to
        // the one and a clock that refers to the other.
        Engine::ResetForTests();
    }
    DebugShapes().Clear();
}

TEST(DebugOverlay, QueuedShapesAreDrawnOnTheBackgroundList)
{
    HeadlessImGui gui;
    VisualsTab tab;
    DebugShapes().Clear();
    DebugShapes().Add(DebugShape{{{0, 0}}, 8.0f, DebugShape::Circle, 5.0f});
    DebugShapes().Add(DebugShape{{{0, 0}}, 0.2f, DebugShape::Circle, 5.0f}); // below half a pixel: nothing
    std::vector<int> vertices;
    for (bool on : {false, true})
    {
        tab.drawDebugShapes = on;
        gui.Frame([&] {
            tab.DrawOverlay();
            // Read inside the frame, since ImGui starts the background list afresh for each frame.
            // The switched-off pass comes first and must add no vertices although both shapes are
            // queued.
            vertices.push_back(ImGui::GetBackgroundDrawList()->VtxBuffer.Size);
        });
    }
    EXPECT_EQ(vertices[0], 0);
    EXPECT_GT(vertices[1], 0);
    DebugShapes().Clear();
}
