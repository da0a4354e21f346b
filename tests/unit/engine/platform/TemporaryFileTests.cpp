#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/platform/Platform.h"
#include "support/TestSupport.h"

TEST(TemporaryFiles, OnlyTheExactFormOfASaveTemporaryNamesItsWriterAndItsFile)
{
    const struct
    {
        const char* name;
        long writer; // 0: not a temporary
        const char* target = "";
    } cases[] = {
        {"MainScene.json.tmp23109", 23109, "MainScene.json"},
        {"a.tmp1", 1, "a"},
        {"save.json.tmp2147483647", 2147483647, "save.json"},
        {"MainScene.json", 0},
        {"notes.tmp", 0},
        {".tmp123", 0},
        {"x.tmp12a", 0},
        {"x.tmp-12", 0},
        {"x.tmp0", 0},
        {"x.tmp0123", 0},
        {"x.TMP123", 0},
        {"x.tmp2147483648", 0},
        {"x.tmp12345678901", 0},
        {"x.tmp12.json", 0},
    };
    for (const auto& c : cases)
    {
        const auto writer = Platform::TemporaryFileWriter(c.name);
        EXPECT_EQ(writer.value_or(0), c.writer) << c.name;
        EXPECT_EQ(Platform::TemporaryFileTarget(c.name), c.target) << c.name;
    }
}

TEST(TemporaryFiles, ATemporaryIsAbandonedWhenItsWriterNoLongerRunsOrIsThisProcess)
{
    const std::string stem = "MainScene.json.tmp";
    EXPECT_TRUE(Platform::IsAbandonedTemporary(stem + std::to_string(TestSupport::EndedProcess())));
    EXPECT_TRUE(Platform::IsAbandonedTemporary(stem + std::to_string(::getpid())));
    EXPECT_FALSE(Platform::IsAbandonedTemporary(stem + std::to_string(::getppid())));
    EXPECT_FALSE(Platform::IsAbandonedTemporary("MainScene.json"));
}

// Each failed write gives the system's reason and leaves the file that was there, and no temporary.
TEST(AtomicWrites, AFailedWriteGivesTheSystemsReasonAndKeepsTheOldFile)
{
    TestSupport::TempDir dir;
    const std::filesystem::path file = dir.Path() / "save.json";
    std::filesystem::path temporary = file;
    temporary += ".tmp" + std::to_string(::getpid());
    const std::string content(4096, 'x');

    TestSupport::WriteFile(file, "old");
    EXPECT_EQ(Platform::WriteFileAtomic(dir.Path() / "missing" / "save.json", content).error,
              "No such file or directory");

    // A disk that fills half-way: the process's file size limit stops the write after 100 bytes.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Platform::WriteResult full = Platform::WriteFileAtomic(file, content);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(full);
    EXPECT_EQ(full.error, "File too large");
    EXPECT_EQ(TestSupport::ReadFile(file), "old");
    EXPECT_FALSE(std::filesystem::exists(temporary));

    const Platform::WriteResult done = Platform::WriteFileAtomic(file, content);
    EXPECT_TRUE(done);
    EXPECT_EQ(done.error, "");
    EXPECT_EQ(TestSupport::ReadFile(file), content);
}
