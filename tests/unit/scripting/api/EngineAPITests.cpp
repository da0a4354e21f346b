/*
 * Drives the Engine, Logging and Time tables from Lua and checks values, error texts and log
 * lines. A case holds a Lua chunk, then the expected error, then the expected log line, and later
 * cases build on the state that earlier ones left. That state belongs to the engine and not to a
 * test, so the tests set the quit flag, the resolution and the time scale again before they end.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/WindowSystem.h"
#include "unit/scripting/LuaTestRunner.h"

// The namespaces Engine, Logging and Time from Lua.
namespace
{
    using EngineAPITest = LuaTest::ScriptingTest;
}

// The order of the cases matters: one sets 800 x 600, and the refused sizes after it check that
// this size is still in place.
TEST_F(EngineAPITest, EngineCursorResolutionFullscreenAndQuit)
{
    // A size out of range is logged and the script goes on, while 1.5 raises a Lua error because
    // it cannot become an integer. The limits are tested at their edge: 32767 is the largest
    // signed 16-bit number, so 32768 is the first height refused. -2^40 is -1099511627776, whose
    // low 32 bits are all zero, so a narrowed value would show up in the message as 0.
    Cases({
        {"assert(Engine.IsDebugBuild == 0 and Engine.IsTestBuild == 1)"},
        {"Engine.HideCursor(); assert(Engine.IsCursorShown == false)\n"
         "Engine.ShowCursor(); assert(Engine.IsCursorShown == true)"},
        {"Engine.IsCursorShown = true", "'IsCursorShown' is read-only"},
        {"Engine.SetResolution(800, 600); local r = Engine.GetResolution(); assert(r.x == 800 and r.y == 600)"},
        // A size the window cannot take is refused, and the old one stays.
        {"Engine.SetResolution(0, 0); local r = Engine.GetResolution(); assert(r.x == 800 and r.y == 600)", "",
         "[Error]: Engine.SetResolution: width and height must be positive, got 0 x 0"},
        {"Engine.SetResolution(640, 0); assert(Engine.GetResolution().y == 600)", "",
         "[Error]: Engine.SetResolution: width and height must be positive, got 640 x 0"},
        {"Engine.SetResolution(-5, 10); assert(Engine.GetResolution().x == 800)", "",
         "[Error]: Engine.SetResolution: width and height must be positive, got -5 x 10"},
        // X keeps sizes in 16 bits: 65536 would reach it as 0.
        {"Engine.SetResolution(65536, 65536); assert(Engine.GetResolution().x == 800)", "",
         "[Error]: Engine.SetResolution: the window can be at most 32767 x 32767, got 65536 x 65536"},
        {"Engine.SetResolution(640, 32768); assert(Engine.GetResolution().y == 600)", "",
         "[Error]: Engine.SetResolution: the window can be at most 32767 x 32767, got 640 x 32768"},
        // The refusal names the size asked for, not what a narrower integer would make of it.
        {"Engine.SetResolution(1e10, 1e10); assert(Engine.GetResolution().x == 800)", "",
         "[Error]: Engine.SetResolution: the window can be at most 32767 x 32767, got 10000000000 x 10000000000"},
        {"Engine.SetResolution(-2^40, 600)", "",
         "[Error]: Engine.SetResolution: width and height must be positive, got -1099511627776 x 600"},
        {"Engine.SetResolution(1.5, 2)", "number has no integer representation"},
        {"assert(Engine.isFullscreen() == false and Engine.IsFullscreen == nil)\n"
         "Engine.EnableFullscreen(); assert(Engine.isFullscreen())\n"
         "Engine.DisableFullscreen(); assert(not Engine.isFullscreen())"},
        {"Engine.Quit()"},
    });
    // Engine.Quit() ran in the last case and must show in the C++ flag, which is then cleared so
    // that later tests do not find a quitting engine.
    EXPECT_TRUE(Engine::IsQuitting());
    Engine::SetQuit(false);
    Engine::SetResolution(1920, 1080);
}

// The first text is full of printf directives. Used as a format string it would be altered, or
// would read arguments that were not passed, so it has to come out exactly as written. 42 shows
// that a number is taken where text is expected.
TEST_F(EngineAPITest, LoggingPassesTextUnformatted)
{
    Cases({
        {"Logging.Log('%d %s of 100%')", "", "[Message]: %d %s of 100%"},
        {"Logging.LogWarning('careful')", "", "[Warning]: careful"},
        {"Logging.LogError('broken')", "", "[Error]: broken"},
        {"Logging.Log(42)", "", "[Message]: 42"},
    });
}

// A scale of -2 is clamped to 0, which also brings both scaled deltas to 0. A scale of 100 is
// still in range: 100 x 0.016666668 gives the 1.6666667 expected of fixedDeltaTime.
TEST_F(EngineAPITest, TimeIsReadOnlyButForItsClampedScale)
{
    Cases({
        {"assert(math.abs(Time.unscaledFixedDeltaTime - 0.016666668) < 1e-9)"},
        {"Time.timeScale = -2; assert(Time.timeScale == 0 and Time.deltaTime == 0 and Time.fixedDeltaTime == 0)"},
        {"Time.timeScale = 100; assert(math.abs(Time.fixedDeltaTime - 1.6666667) < 1e-6)"},
        {"Time.timeScale = 1; assert(Time.deltaTime == Time.unscaledDeltaTime and Time.timeSinceStartup >= 0)"},
        {"Time.deltaTime = 1", "'deltaTime' is read-only"},
        {"Time.fixedDeltaTime = 1", "'fixedDeltaTime' is read-only"},
        {"Time.unscaledDeltaTime = 1", "'unscaledDeltaTime' is read-only"},
        {"Time.unscaledFixedDeltaTime = 1", "'unscaledFixedDeltaTime' is read-only"},
        {"Time.timeSinceStartup = 1", "'timeSinceStartup' is read-only"},
        {"Time.timeScale = 'fast'", "number expected"},
    });
    // A case that fails midway could leave the scale at 0 or 100, so it is set again from C++.
    Time::SetTimeScale(1.0f);
}
