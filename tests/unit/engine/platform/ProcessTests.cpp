#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <csignal>
#include <unistd.h>

#include "engine/platform/Process.h"
#include "engine/platform/QuitSignals.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

TEST(Process, AStartedProgramGetsEachArgumentWholeWithoutAShell)
{
    TestSupport::TempDir dir;
    const fs::path script = dir.Path() / "echo args.sh";
    const fs::path out = dir.Path() / "out.txt";
    // Written under another name first, so the test never reads half a file.
    TestSupport::WriteFile(
        script, "out=\"$1\"; shift\nprintf '%s\\n' \"$#\" \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n");

    ASSERT_TRUE(
        Platform::StartProcess({"/bin/sh", script.string(), out.string(), "two words", "a;b", "$HOME", "x > y"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(TestSupport::ReadFile(out), "4\ntwo words\na;b\n$HOME\nx > y\n");
}

// The background reaper tells how the program ended: its exit code, -1 when it was killed.
TEST(Process, TheEndOfAStartedProgramIsReportedWithItsExitCode)
{
    struct Case
    {
        const char* script;
        int code;
    };
    for (const Case& c : {Case{"exit 3", 3}, Case{"exit 0", 0}, Case{"kill -9 $$", -1}})
    {
        // Shared with the reaping thread, which may still hold it after the result is read.
        auto ended = std::make_shared<std::promise<int>>();
        std::future<int> code = ended->get_future();
        ASSERT_TRUE(Platform::StartProcess({"/bin/sh", "-c", c.script},
                                           [ended](int exitCode) { ended->set_value(exitCode); }));
        ASSERT_EQ(code.wait_for(std::chrono::seconds(60)), std::future_status::ready) << c.script;
        EXPECT_EQ(code.get(), c.code) << c.script;
    }
}

// The program ignores SIGPIPE to outlive a closed output; what it starts gets SIGPIPE as the program was given
// it, or a `yes | head` in a build script would never end.
TEST(Process, AStartedProgramGetsSigpipeAsTheProgramWasGivenIt)
{
    // Ends by SIGPIPE unless SIGPIPE is ignored, which a shell cannot undo: then 3.
    const std::vector<std::string> pipeToSelf = {"/bin/sh", "-c", "kill -PIPE $$; exit 3"};
    for (const bool ignoredAtStart : {false, true})
    {
        SCOPED_TRACE(ignoredAtStart ? "ignored at start" : "default at start");
        // In a program of its own, this one started afresh: a fork of this one, whose other threads may hold a
        // lock, could wait for it for good.
        EXPECT_EXIT(
            {
                std::signal(SIGPIPE, ignoredAtStart ? SIG_IGN : SIG_DFL);
                Platform::IgnoreBrokenPipes();
                const int expected = ignoredAtStart ? 3 : -1;
                if (Platform::RunProcess(pipeToSelf) != expected)
                    _exit(1);
                std::promise<int> ended;
                std::future<int> code = ended.get_future();
                if (!Platform::StartProcess(pipeToSelf, [&ended](int exitCode) { ended.set_value(exitCode); }) ||
                    code.wait_for(std::chrono::seconds(60)) != std::future_status::ready || code.get() != expected)
                    _exit(2);
                _exit(7);
            },
            ::testing::ExitedWithCode(7), "")
            << "1: RunProcess, 2: StartProcess";
    }
}

TEST(Process, NothingStartsWithoutAProgram)
{
    EXPECT_FALSE(Platform::StartProcess({}));
    EXPECT_FALSE(Platform::StartProcess({"/nonexistent/marrowfen-program", "argument"}));
}

TEST(Process, TheExecutableFolderHoldsTheRunningProgram)
{
    const fs::path folder = Platform::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(folder / fs::read_symlink("/proc/self/exe").filename()));
}
