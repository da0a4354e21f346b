#include <gtest/gtest.h>

#include <string>

#include "engine/LogSystem.h"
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

TEST(LogSystem, FileHoldsStoredEntriesBetweenStartupAndShutdown)
{
    TestSupport::ScopedUserFolders folders;
    std::filesystem::create_directories(folders.Roaming());
    LogMessage("before the file opens");
    ASSERT_TRUE(LogSystem::Get().Startup());
    LogMessage("before the file opens"); // a repeat: counted, never written
    LogMessage("first line");
    LogMessage("first line");
    LogWarning("second line");
    LogSystem::Get().Shutdown();
    LogMessage("after the file closed");

    EXPECT_EQ(TestSupport::ReadFile(folders.Roaming() / "Log.txt"),
              "[Message]: first line\n[Warning]: second line\n");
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
