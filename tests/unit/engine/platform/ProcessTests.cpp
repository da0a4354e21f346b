#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/platform/Process.h"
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
