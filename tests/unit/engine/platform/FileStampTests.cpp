#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/platform/FileStamp.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

// What another program does to a file after a reader took it, and whether the file then holds something
// else: its bytes decide, whatever its stamp says.
TEST(FileStamp, AFileHoldsSomethingElseExactlyWhenItsBytesDiffer)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> act;
        bool other;
    };
    const std::string text = "{\n    \"Type\": \"ScenePreset\",\n    \"Data\": {\"name\": \"Ground\"}\n}\n";
    const auto later = [](const fs::path& file)
    { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2)); };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, false},
        {"touched", later, false},
        {"the same bytes written in its place (a stash and a pop, a sync)",
         [&](const fs::path& file)
         {
             TestSupport::WriteFile(file.string() + ".new", text);
             fs::rename(file.string() + ".new", file);
             later(file);
         },
         false},
        {"a byte more", [&](const fs::path& file) { TestSupport::WriteFile(file, text + "\n"); }, true},
        // A coarse clock (FAT, some network mounts) leaves the stamp as it was: same length, same time.
        {"rewritten with as many bytes within the clock's tick",
         [&](const fs::path& file)
         {
             const auto written = fs::last_write_time(file);
             std::string changed = text;
             changed.replace(changed.find("Ground"), 6, "Groune");
             TestSupport::WriteFile(file, changed);
             fs::last_write_time(file, written);
         },
         true},
        {"gone (nothing there to write over)", [](const fs::path& file) { fs::remove(file); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const fs::path file = dir.Path() / "Scene.json";
        TestSupport::WriteFile(file, text);
        const Platform::FileState read = Platform::StateOf(file, Platform::FileKind::Document);
        ASSERT_TRUE(read.stamp && read.content);
        c.act(file);
        const Platform::FileState now = Platform::StateOf(file, Platform::FileKind::Document);
        EXPECT_EQ(Platform::HoldsOtherThan(now, read), c.other);
        if (c.name == std::string("rewritten with as many bytes within the clock's tick"))
        {
            EXPECT_EQ(*now.stamp, *read.stamp) << "the case does not leave the stamp as it was";
        }
    }
}

// Where the bytes did not read (a file that cannot be read whole), the stamps decide.
TEST(FileStamp, WithoutTheBytesTheStampsDecide)
{
    Platform::FileState read{Platform::FileStamp{10, 0, 5, 1, 2}, std::nullopt};
    Platform::FileState now = read;
    EXPECT_FALSE(Platform::HoldsOtherThan(now, read));
    now.stamp->writtenSeconds = 11;
    EXPECT_TRUE(Platform::HoldsOtherThan(now, read));
    now.content = Platform::HashOf("abcde");
    EXPECT_TRUE(Platform::HoldsOtherThan(now, read)) << "the bytes of one side alone decide nothing";
    read.content = Platform::HashOf("abcde");
    EXPECT_FALSE(Platform::HoldsOtherThan(now, read));
}

// Every byte and every length counts: the hash tells apart texts that differ in one byte anywhere, or in
// their length alone (the words of eight bytes and the tail alike).
TEST(FileStamp, TheContentHashTellsEveryOneByteChangeApart)
{
    std::string text(37, 'a');
    const Platform::ContentHash hash = Platform::HashOf(text);
    EXPECT_EQ(hash, Platform::HashOf(std::string(37, 'a')));
    EXPECT_EQ(hash.length, 37u);
    for (std::size_t at = 0; at < text.size(); ++at)
    {
        std::string changed = text;
        changed[at] = 'b';
        EXPECT_NE(Platform::HashOf(changed).hash, hash.hash) << "a change at " << at;
    }
    EXPECT_NE(Platform::HashOf(std::string(36, 'a')).hash, hash.hash);
    EXPECT_NE(Platform::HashOf(std::string(38, 'a')).hash, hash.hash);
    EXPECT_NE(Platform::HashOf(std::string(8, '\0')).hash, Platform::HashOf(std::string(16, '\0')).hash);
}
