#include "ConsoleFixture.h"

#include <gtest/gtest.h>

#include "debug/ConsoleCommands.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "physics/PhysicsSystem.h"

void ConsoleTest::SetUp()
{
    ScriptFixture::SetUp();
    StartCapture();
    console = std::make_unique<CommandLine>();
    Input::SetCommandExecutor([this](const std::string& line) { console->ExecuteLine(line); });
    // The test main connects the program's own hooks: each test starts without them, whichever runs first.
    GetConsoleHooks() = {};
    entryScene = "MainScene";
    GetConsoleHooks().entrySceneName = &entryScene;
}

void ConsoleTest::TearDown()
{
    console.reset();
    GetConsoleHooks() = {};
    Engine::SetQuit(false);
    Time::SetTimeScale(1.0f);
    PhysicsSystem::Get().gravity = -2600.0f;
    ScriptFixture::TearDown();
}

void ConsoleTest::StartCapture()
{
    // A line of its own, so that the first message of the test is never merged into an older one.
    LogMessage("-- %s --", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    capture = std::make_unique<TestSupport::LogCapture>();
    seen = 0;
}

void ConsoleTest::Typed(const std::string& line)
{
    console->input = line;
    console->Execute();
}

std::vector<std::string> ConsoleTest::NewlyLogged()
{
    const std::vector<std::string> all = Logged();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
    seen = all.size();
    return fresh;
}
