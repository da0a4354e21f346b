#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "debug/CommandLine.h"
#include "debug/DebugSystem.h"
#include "debug/ImGuiInputQueue.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

namespace
{
    // Input that all comes within one frame at one frame per second: queued, then fed a frame at a time.
    class SlowFrames
    {
    public:
        SlowFrames() { ImGui::GetIO().KeyMap[ImGuiKey_Backspace] = GLFW_KEY_BACKSPACE; }

        // One frame of a second, as the back end's clock says at one frame per second.
        void Frame(const std::function<void()>& body)
        {
            ImGui::GetIO().DeltaTime = 1.0f;
            queue.Feed(ImGui::GetIO());
            gui.Frame(body);
        }

        // Frames until nothing waits, then one more.
        void Drain(const std::function<void()>& body)
        {
            for (int frames = 0; queue.Waiting() > 0 && frames < 200; ++frames)
                Frame(body);
            Frame(body);
        }

        void Tap(int key, unsigned int character = 0)
        {
            queue.AddKey(key, true);
            if (character != 0)
                queue.AddCharacter(character);
            queue.AddKey(key, false);
        }

        // Taps as a keyboard makes them: letters by their keys, capitals with Shift held.
        void Type(const std::string& text)
        {
            for (const char c : text)
            {
                const bool capital = std::isupper(static_cast<unsigned char>(c)) != 0;
                const int key = c == ' ' ? GLFW_KEY_SPACE : GLFW_KEY_A + (std::toupper(c) - 'A');
                if (capital)
                    queue.AddKey(GLFW_KEY_LEFT_SHIFT, true);
                Tap(key, static_cast<unsigned char>(c));
                if (capital)
                    queue.AddKey(GLFW_KEY_LEFT_SHIFT, false);
            }
        }

        // A click made at `time` (seconds of the window system's clock).
        void Click(float x, float y, double time)
        {
            queue.AddMousePosition(x, y);
            queue.AddMouseButton(0, true, time);
            queue.AddMouseButton(0, false, time + 0.01);
        }

        TestSupport::HeadlessImGui gui;
        ImGuiInputQueue queue;
    };

    // Which of a key's or button's states each frame saw: 'P' pressed, 'd' held, 'R' released, '.' up.
    char Seen(bool pressed, bool down, bool released)
    {
        return pressed ? 'P' : down ? 'd' : released ? 'R' : '.';
    }
}

TEST(ImGuiInputQueue, TapsAndClicksWithinOneFrameAreEachSeenDownThenUp)
{
    SlowFrames input;
    input.Tap(GLFW_KEY_A);
    input.Tap(GLFW_KEY_A);
    input.Tap(GLFW_KEY_W);
    input.Click(10.0f, 10.0f, 0.0);
    std::string a, w, button;
    input.Drain([&] {
        a += Seen(ImGui::IsKeyPressed(GLFW_KEY_A, false), ImGui::IsKeyDown(GLFW_KEY_A),
                  ImGui::IsKeyReleased(GLFW_KEY_A));
        w += Seen(ImGui::IsKeyPressed(GLFW_KEY_W, false), ImGui::IsKeyDown(GLFW_KEY_W),
                  ImGui::IsKeyReleased(GLFW_KEY_W));
        button += Seen(ImGui::IsMouseClicked(0), ImGui::IsMouseDown(0), ImGui::IsMouseReleased(0));
    });
    // A key or a button changes at most once a frame, and nothing overtakes what waits: W goes down with
    // A's last release, the pointer moves with W's release, and the press waits for the frame after it.
    EXPECT_EQ(a, "PRPR....");
    EXPECT_EQ(w, "...PR...");
    EXPECT_EQ(button, ".....PR.");
}

// The frames say nothing of when the clicks were made: a slow program takes the second click of a quick
// double click a few frames after the first, and two clicks made apart within one frame.
TEST(ImGuiInputQueue, TwoClicksAreADoubleClickByTheTimesTheyWereMadeAtOneFramePerSecond)
{
    struct Case
    {
        const char* name;
        double apart;       // seconds between the two clicks by the window system's clock
        int framesBetween;  // slow frames between the first click's arrival and the second's
        float secondX;      // where the second click is made; the first is at 100
        int doubleClicks;
        int pairs = 1;      // the two clicks made this many times over, 0.2 s after each other
    };
    const Case cases[] = {
        {"both within one frame", 0.1, 0, 100.0f, 1},
        {"the second in the next frame", 0.1, 1, 100.0f, 1},
        {"the second after frames without input", 0.1, 6, 100.0f, 1},
        {"made apart, handed over within one frame", 0.4, 0, 100.0f, 0},
        {"the second elsewhere", 0.1, 0, 130.0f, 0},
        {"two double clicks at one place", 0.1, 0, 100.0f, 2, 2},
        {"three double clicks, a frame between", 0.1, 1, 100.0f, 3, 3},
    };
    for (const Case& c : cases)
    {
        SlowFrames input;
        int clicks = 0, doubles = 0;
        const auto count = [&] {
            clicks += ImGui::IsMouseClicked(0);
            doubles += ImGui::IsMouseDoubleClicked(0);
        };
        for (int pair = 0; pair < c.pairs; ++pair)
        {
            const double made = 10.0 + pair * (c.apart + 0.2);
            input.Click(100.0f, 100.0f, made);
            for (int i = 0; i < c.framesBetween; ++i)
                input.Frame(count);
            input.Click(c.secondX, 100.0f, made + c.apart);
        }
        input.Drain(count);
        EXPECT_EQ(clicks, 2 * c.pairs) << c.name;
        EXPECT_EQ(doubles, c.doubleClicks) << c.name;
    }
}

TEST(ImGuiInputQueue, CharactersAndEditingKeysReachTheFocusedFieldInOrder)
{
    SlowFrames input;
    char text[64] = "";
    const auto field = [&] {
        ImGui::Begin("Field");
        if (ImGui::GetFrameCount() == 1)
            ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##text", text, sizeof(text));
        ImGui::End();
    };
    input.Frame(field);
    input.Frame(field);
    input.Type("hello");
    input.Tap(GLFW_KEY_BACKSPACE);
    input.Tap(GLFW_KEY_BACKSPACE);
    input.Type("p Mx");
    // Fast typing rolls over: "e" goes down before Backspace comes up, and still follows it.
    input.queue.AddKey(GLFW_KEY_BACKSPACE, true);
    input.queue.AddKey(GLFW_KEY_E, true);
    input.queue.AddCharacter('e');
    input.queue.AddKey(GLFW_KEY_BACKSPACE, false);
    input.queue.AddKey(GLFW_KEY_E, false);
    input.Drain(field);
    EXPECT_STREQ(text, "help Me");
}

TEST(ImGuiInputQueue, EnterInTheConsoleRunsALineTypedWithinOneFrame)
{
    SlowFrames input;
    CommandLine console;
    const auto draw = [&] { console.Draw(); };
    input.Frame(draw);
    TestSupport::LogCapture log;
    // The console's input line, below the log pane's half of the 1080-pixel display.
    input.Click(100.0f, 555.0f, 0.0);
    input.Type("log Typed Words");
    input.Tap(GLFW_KEY_ENTER);
    input.Drain(draw);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Message]: Typed Words "});
    EXPECT_EQ(console.input, "");
}

// Each Return ends the field's edit, and the console asks for the keyboard again; so does a picked
// suggestion. The field takes it a frame later, and ImGui drops the characters of that frame.
TEST(ImGuiInputQueue, LinesTypedOneAfterAnotherReachTheConsoleWholeAtOneFramePerSecond)
{
    SlowFrames input;
    CommandLine console;
    const auto draw = [&] { console.Draw(); };
    input.Frame(draw); // the console appears: its input line takes the keyboard, no click needed
    TestSupport::LogCapture log;
    input.Type("log one");
    input.Tap(GLFW_KEY_ENTER);
    input.Type("log Two");
    input.Tap(GLFW_KEY_ENTER);
    input.Type("pl");
    input.Drain(draw);
    // The one suggestion that contains "pl", in the popup below the field.
    const ImGuiWindow* popup = GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    input.Click(popup->Pos.x + 20.0f, popup->Pos.y + 14.0f, 0.0);
    input.Type(" help");
    input.Tap(GLFW_KEY_ENTER);
    input.Type("log three");
    input.Tap(GLFW_KEY_ENTER);
    input.Drain(draw);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "[Message]: one ", "[Message]: Two ",
                               "[Message]: This command plays audio. args: [name] [isLooping(0:false, 1:true)] "
                               "[volume] [pitch] [speed]",
                               "[Message]: three "}));
}

// The grave accent opens the console with the keyboard in its input line (its own character stays
// out), and the keyboard is the game's again once the console has gone.
TEST(ImGuiInputQueue, TheConsoleTakesTheKeyboardEachTimeItAppearsAndGivesItBackWhenItGoes)
{
    SlowFrames input;
    DebugSystem::Impl debug;
    const auto draw = [&] { debug.DrawFrame(); };
    input.Frame(draw);
    TestSupport::LogCapture log;
    for (const char* line : {"log first", "log second"})
    {
        input.Tap(GLFW_KEY_GRAVE_ACCENT, '`');
        input.Type(line);
        input.Tap(GLFW_KEY_ENTER);
        input.Drain(draw);
        EXPECT_EQ(debug.mode, DebugSystem::Console);
        EXPECT_TRUE(ImGui::GetIO().WantCaptureKeyboard) << line;
        // The debug window, then nothing.
        input.Tap(GLFW_KEY_GRAVE_ACCENT, '`');
        input.Tap(GLFW_KEY_GRAVE_ACCENT, '`');
        input.Drain(draw);
        EXPECT_EQ(debug.mode, DebugSystem::Hidden);
        EXPECT_FALSE(ImGui::GetIO().WantCaptureKeyboard) << line;
    }
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"[Message]: first ", "[Message]: second "}));
}

TEST(ImGuiInputQueue, AChordWithinOneFrameIsSeenWithItsModifierHeld)
{
    SlowFrames input;
    input.queue.AddKey(GLFW_KEY_LEFT_CONTROL, true);
    input.Tap(GLFW_KEY_Z);
    input.queue.AddKey(GLFW_KEY_LEFT_CONTROL, false);
    int chords = 0, bare = 0;
    input.Drain([&] {
        if (ImGui::IsKeyPressed(GLFW_KEY_Z, false))
            ++(ImGui::GetIO().KeyCtrl ? chords : bare);
    });
    EXPECT_EQ(chords, 1);
    EXPECT_EQ(bare, 0);
}

// The window system can hand over a key's press after the release of the modifier held for it (seen
// with X input methods): the press's own modifiers decide, not the order of the events.
TEST(ImGuiInputQueue, AChordKeepsTheModifiersItsPressCameWithEvenWhenTheModifierIsReleasedFirst)
{
    SlowFrames input;
    input.queue.AddKey(GLFW_KEY_LEFT_CONTROL, true, 0);
    input.queue.AddKey(GLFW_KEY_LEFT_CONTROL, false, GLFW_MOD_CONTROL);
    input.queue.AddKey(GLFW_KEY_S, true, GLFW_MOD_CONTROL);
    input.queue.AddKey(GLFW_KEY_S, false, GLFW_MOD_CONTROL);
    input.queue.AddKey(GLFW_KEY_D, true, 0); // a bare press afterwards stays bare
    input.queue.AddKey(GLFW_KEY_D, false, 0);
    std::string seen;
    input.Drain([&] {
        for (const int key : {GLFW_KEY_S, GLFW_KEY_D})
            if (ImGui::IsKeyPressed(key, false))
                seen += std::string(ImGui::GetIO().KeyCtrl ? "ctrl+" : "") + (key == GLFW_KEY_S ? "s " : "d ");
    });
    EXPECT_EQ(seen, "ctrl+s d ");
}

TEST(ImGuiInputQueue, ADragWithinOneFrameIsSeenPressedWhereItBeganAndHeldWhereItEnded)
{
    SlowFrames input;
    input.queue.AddMousePosition(100.0f, 100.0f);
    input.queue.AddMouseButton(0, true, 0.0);
    input.queue.AddMousePosition(120.0f, 100.0f);
    input.queue.AddMousePosition(250.0f, 100.0f);
    input.queue.AddMouseButton(0, false, 0.01);
    std::vector<std::string> frames;
    input.Drain([&] {
        const ImVec2 at = ImGui::GetIO().MousePos;
        frames.push_back(std::string(1, Seen(ImGui::IsMouseClicked(0), ImGui::IsMouseDown(0),
                                             ImGui::IsMouseReleased(0))) +
                         " " + std::to_string(static_cast<int>(at.x)));
    });
    const std::vector<std::string> expected{". 100", "P 100", "d 250", "R 250", ". 250"};
    EXPECT_EQ(frames, expected);
}
