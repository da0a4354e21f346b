#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "engine/LogSystem.h"
#include "support/NotAFile.h"
#include "support/OwnLog.h"
#include "support/TestSupport.h"

namespace
{
    LogSystem::Impl& Log() { return *LogSystem::Get().impl; }

    std::vector<LogSystem::Entry> EntriesSince(std::size_t start)
    {
        auto all = Log().GetEntries();
        return {all.begin() + static_cast<long>(start), all.end()};
    }
}


TEST(LogSystem, RepeatsOfTheNewestEntryOnlyCount)
{
    const std::size_t start = Log().EntryCount();
    Log().Log("separator", 5);
    LogMessage("A");
    LogMessage("A");
    LogMessage("B");
    LogMessage("A");
    LogWarning("A");
    Log().Log("odd level", 7);

    const auto entries = EntriesSince(start);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].text, "[Message]: A");
    EXPECT_EQ(entries[1].count, 2);
    EXPECT_EQ(entries[1].level, 0);
    EXPECT_EQ(entries[2].text, "[Message]: B");
    EXPECT_EQ(entries[3].count, 1);
    EXPECT_EQ(entries[4].text, "[Warning]: A");
    EXPECT_EQ(entries[5].text, " odd level");
    EXPECT_EQ(entries[5].level, 7);
}

TEST(LogSystem, OutsideTextIsNeverAFormatAndLongTextIsCut)
{
    TestSupport::LogCapture log;
    Logging::Log("100% %s %n done");
    Logging::LogError("%d%d");
    const std::string longText(5000, 'x');
    LogMessage("%s", longText.c_str());
    const auto texts = log.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "[Message]: 100% %s %n done");
    EXPECT_EQ(texts[1], "[Error]: %d%d");
    EXPECT_EQ(texts[2], "[Message]: " + std::string(4095, 'x'));
}

// The file holds the whole run: what is logged before it opens (the save documents' warnings as they
// are read) and after the log's shutdown (theirs as they are written), each run's file afresh.
TEST(LogSystem, TheFileHoldsTheLinesLoggedBeforeItOpenedAndAfterTheShutdown)
{
    TestSupport::OwnLog own;
    TestSupport::ScopedUserFolders folders;
    std::filesystem::create_directories(folders.Roaming());
    TestSupport::WriteFile(folders.Roaming() / "Log.txt", "[Message]: the run before\n");
    LogWarning("before the file opens");
    LogMessage("twice before it opens");
    LogMessage("twice before it opens");
    LogMessage("across the opening");
    ASSERT_TRUE(LogSystem::Get().Startup());
    LogMessage("across the opening"); // a repeat: counted, its line not written again
    LogMessage("first line");
    LogMessage("first line");
    LogWarning("second line");
    LogSystem::Get().Shutdown();
    LogWarning("after the shutdown");
    LogWarning("after the shutdown");
    LogError("last");

    EXPECT_EQ(TestSupport::ReadFile(folders.Roaming() / "Log.txt"),
              "[Warning]: before the file opens\n"
              "[Message]: twice before it opens\n"
              "[Message]: twice before it opens (repeated 2 times)\n"
              "[Message]: across the opening\n"
              "[Message]: across the opening (repeated 2 times)\n"
              "[Message]: first line\n"
              "[Message]: first line (repeated 2 times)\n"
              "[Warning]: second line\n"
              "[Warning]: after the shutdown\n"
              "[Warning]: after the shutdown (repeated 2 times)\n"
              "[Error]: last\n");
}

// A line repeated is written once; its count follows as a line of its own when the run ends (something
// else is logged) and at shutdown, in the file and, where the repeats were not echoed, on standard output.
TEST(LogSystem, TheCountOfARepeatedLineIsWrittenWhenItsRunEndsAndAtShutdown)
{
    TestSupport::OwnLog own;
    TestSupport::ScopedUserFolders folders;
    std::filesystem::create_directories(folders.Roaming());
    Log().fileName = "Own.txt";
    ASSERT_TRUE(LogSystem::Get().Startup());
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        LogError("every frame");
    LogMessage("then this");
    // Counted where it was first logged, with other lines after it (as the scripts count their errors).
    const std::size_t first = Log().Log("script error", 2);
    LogMessage("other");
    for (int i = 1; i < 4312; ++i)
        ASSERT_TRUE(Log().Repeat(first, "script error", 2));
    LogMessage("later");
    ASSERT_TRUE(Log().Repeat(first, "script error", 2)); // counted again: the total follows at shutdown
    LogWarning("last");
    LogWarning("last");
    LogSystem::Get().Shutdown();
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(TestSupport::ReadFile(folders.Roaming() / "Own.txt"),
              "[Error]: every frame\n"
              "[Error]: every frame (repeated 3 times)\n"
              "[Message]: then this\n"
              "[Error]: script error\n"
              "[Message]: other\n"
              "[Error]: script error (repeated 4,312 times)\n"
              "[Message]: later\n"
              "[Error]: script error (repeated 4,313 times)\n"
              "[Warning]: last\n"
              "[Warning]: last (repeated 2 times)\n");
    // Standard output shows each repeat of the newest line as it comes; the other repeats, by their count.
    EXPECT_EQ(printed, "[Error]: every frame\n[Error]: every frame\n[Error]: every frame\n"
                       "[Message]: then this\n"
                       "[Error]: script error\n"
                       "[Message]: other\n"
                       "[Error]: script error (repeated 4,312 times)\n"
                       "[Message]: later\n"
                       "[Error]: script error (repeated 4,313 times)\n"
                       "[Warning]: last\n[Warning]: last\n");
}

TEST(LogSystem, ListenerHearsEveryMessageFirst)
{
    std::vector<std::pair<std::string, int>> heard;
    Log().listener = [&](const char* text, int level) { heard.emplace_back(text, level); };
    LogError("x%d", 1);
    LogError("x%d", 1);
    Log().listener = nullptr;
    EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"x1", 2}, {"x1", 2}}));
}

TEST(LogSystem, ALogFileThatCannotBeCreatedOrWrittenGivesOneWarning)
{
    const auto warningsAbout = [](const std::string& printed) {
        int count = 0;
        for (std::size_t at = printed.find("[Warning]: Log.txt"); at != std::string::npos;
             at = printed.find("[Warning]: Log.txt", at + 1))
            ++count;
        return count;
    };

    TestSupport::OwnLog own;
    TestSupport::ScopedUserFolders folders;
    std::filesystem::create_directories(folders.Roaming() / "Log.txt"); // a folder in the file's place
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(LogSystem::Get().Startup());
    LogMessage("goes on");
    LogSystem::Get().Shutdown();
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(warningsAbout(printed), 1) << printed;
    EXPECT_NE(printed.find("Log.txt could not be created (" + (folders.Roaming() / "Log.txt").string() +
                           ": Is a directory)"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("[Message]: goes on"), std::string::npos);

    // A device that is always full takes the file's place: every write fails.
    Log().file.open("/dev/full");
    ASSERT_TRUE(Log().file.is_open());
    ::testing::internal::CaptureStdout();
    LogMessage("one");
    LogMessage("two");
    LogMessage("three");
    printed = ::testing::internal::GetCapturedStdout();
    LogSystem::Get().Shutdown();
    EXPECT_EQ(warningsAbout(printed), 1) << printed;
    EXPECT_NE(printed.find("Log.txt could not be written (No space left on device)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("[Message]: three"), std::string::npos);
}

TEST(LogSystem, ALogFileThatIsNoRegularFileIsNamedAndLeftAsItIs)
{
    using TestSupport::NotAFile;
    for (const NotAFile what : {NotAFile::Folder, NotAFile::Fifo, NotAFile::LinkToDevZero, NotAFile::LinkLoop})
    {
        SCOPED_TRACE(TestSupport::Describe(what));
        TestSupport::OwnLog own;
        TestSupport::ScopedUserFolders folders;
        const std::filesystem::path file = folders.Roaming() / "Log.txt";
        TestSupport::PutInPlace(what, file, 0);
        // A reader that comes late: an open that waits for one (a FIFO's) returns then, and the test sees
        // that it waited rather than hanging.
        std::atomic<bool> done{false};
        std::thread reader(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const int handle = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                while (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (handle >= 0)
                    ::close(handle);
            });
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(LogSystem::Get().Startup());
        const bool opened = Log().file.is_open();
        LogSystem::Get().Shutdown();
        Log().file.close();
        done = true;
        reader.join();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(opened);
        EXPECT_NE(printed.find("[Warning]: Log.txt could not be created (" + file.string() + ": " +
                               TestSupport::ReasonOf(what)),
                  std::string::npos)
            << printed;
        TestSupport::ExpectStillInPlace(what, file, 0);
    }
}
