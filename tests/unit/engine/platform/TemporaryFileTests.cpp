#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engine/Temporaries.h"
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
    // Each names the file it failed at where that is not the one written: the temporary here.
    EXPECT_EQ(Platform::WriteFileAtomic(dir.Path() / "missing" / "save.json", content).error,
              "No such file or directory (the temporary " + (dir.Path() / "missing" / "save.json.tmp").string() +
                  std::to_string(::getpid()) + ")");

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
    EXPECT_EQ(full.error, "File too large (the temporary " + temporary.string() + ")");
    EXPECT_EQ(TestSupport::ReadFile(file), "old");
    EXPECT_FALSE(std::filesystem::exists(temporary));

    const Platform::WriteResult done = Platform::WriteFileAtomic(file, content);
    EXPECT_TRUE(done);
    EXPECT_EQ(done.error, "");
    EXPECT_EQ(TestSupport::ReadFile(file), content);
}

// A file the user replaced by a symbolic link is written through the chain of links, beside the file
// it ends at; the links stay as they were and the file keeps its permissions.
TEST(AtomicWrites, AWriteThroughLinksReplacesTheFileTheyLeadToAndLeavesTheLinks)
{
    namespace fs = std::filesystem;
    using TestSupport::FileNames;
    const struct
    {
        const char* name;
        // Links made in turn, each from a path below the folder to what it names.
        std::vector<std::pair<std::string, std::string>> links;
        const char* written; // below the folder; empty when the write fails
        std::string error = "";
    } cases[] = {
        {"to a file elsewhere", {{"game/save.json", "@/synced/save.json"}}, "synced/save.json"},
        {"relative to its folder", {{"game/save.json", "../synced/save.json"}}, "synced/save.json"},
        {"to another link", {{"synced/hop", "save.json"}, {"game/save.json", "@/synced/hop"}}, "synced/save.json"},
        {"to a file not there yet", {{"game/save.json", "../synced/new.json"}}, "synced/new.json"},
        {"into a folder not there",
         {{"game/save.json", "../gone/save.json"}},
         "",
         "Leads into a folder that does not exist (@/game/../gone/save.json, where the link leads)"},
        {"in a loop",
         {{"game/save.json", "../synced/hop"}, {"synced/hop", "../game/save.json"}},
         "",
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        fs::create_directories(dir.Path() / "game");
        fs::create_directories(dir.Path() / "synced");
        TestSupport::WriteFile(dir.Path() / "synced" / "save.json", "old");
        fs::permissions(dir.Path() / "synced" / "save.json", fs::perms::owner_read | fs::perms::owner_write);
        for (const auto& [from, to] : c.links)
            fs::create_symlink(to.starts_with("@") ? (dir.Path().string() + to.substr(1)) : to, dir.Path() / from);
        const auto before = [&]
        {
            std::vector<std::string> links;
            for (const auto& link : c.links)
                links.push_back(fs::read_symlink(dir.Path() / link.first).string());
            return links;
        };
        const std::vector<std::string> linksBefore = before();
        const std::vector<std::string> syncedBefore = FileNames(dir.Path() / "synced");

        const Platform::WriteResult result = Platform::WriteFileAtomic(dir.Path() / "game" / "save.json", "new");

        std::string error = c.error;
        if (const std::size_t at = error.find('@'); at != std::string::npos)
            error.replace(at, 1, dir.Path().string());
        EXPECT_EQ(result.error, error);
        EXPECT_EQ(before(), linksBefore);
        EXPECT_TRUE(fs::is_symlink(dir.Path() / "game" / "save.json"));
        const std::string written = c.written;
        if (written.empty())
        {
            EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "synced" / "save.json"), "old");
            EXPECT_EQ(FileNames(dir.Path() / "synced"), syncedBefore);
        }
        else
        {
            EXPECT_EQ(TestSupport::ReadFile(dir.Path() / written), "new");
            // The file replaced keeps its permissions; nothing else is left beside it.
            if (written == "synced/save.json")
            {
                EXPECT_EQ(fs::status(dir.Path() / written).permissions(),
                          fs::perms::owner_read | fs::perms::owner_write);
            }
            EXPECT_EQ(FileNames(dir.Path() / "synced").size(), syncedBefore.size() + (written == "synced/new.json"));
        }
        // Nothing beside the links: no temporary, no plain file in a link's place.
        EXPECT_EQ(FileNames(dir.Path() / "game"), std::vector<std::string>{"save.json"});
    }
}

// A linked file that does not read is moved aside where it is; the link stays for the next write.
// A start removes the torn temporary of an ended save beside the linked file, and never a link.
TEST(AtomicWrites, ALinkedFileIsMovedAsideAndItsTornTemporaryRemovedBesideItsTarget)
{
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    fs::create_directories(dir.Path() / "game");
    fs::create_directories(dir.Path() / "synced");
    TestSupport::WriteFile(dir.Path() / "synced" / "save.json", "{damaged");
    fs::create_symlink("../synced/save.json", dir.Path() / "game" / "save.json");
    const std::string ended = ".tmp" + std::to_string(TestSupport::EndedProcess());
    TestSupport::WriteFile(dir.Path() / "synced" / ("save.json" + ended), "torn");
    TestSupport::WriteFile(dir.Path() / "synced" / "notes.txt", "the user's");
    fs::create_symlink("notes.txt", dir.Path() / "game" / ("save.json" + ended));

    Temporaries::RemoveAbandoned(dir.Path() / "game", "save.json");
    EXPECT_EQ(TestSupport::FileNames(dir.Path() / "synced"), (std::vector<std::string>{"notes.txt", "save.json"}));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "game" / ("save.json" + ended)));

    std::error_code error;
    const fs::path aside = Platform::MoveAside(dir.Path() / "game" / "save.json", error);
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(aside, dir.Path() / "game" / ".." / "synced" / "save.json.bad");
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "synced" / "save.json.bad"), "{damaged");
    ASSERT_TRUE(fs::is_symlink(dir.Path() / "game" / "save.json"));
    EXPECT_TRUE(Platform::WriteFileAtomic(dir.Path() / "game" / "save.json", "{}"));
    EXPECT_EQ(TestSupport::ReadFile(dir.Path() / "synced" / "save.json"), "{}");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "game" / "save.json"));
}
