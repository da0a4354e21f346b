#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "unit/assets/ContentFixture.h"

using Platform::ContentPath;

TEST(ContentPath, ResolvesStoredFormsCaseInsensitively)
{
    AssetTests::ContentFixture fixture;
    fixture.Write("Content/Scenes/MainScene.json", "{}");
    fixture.Write("Content/palette.pal", "");

    const struct
    {
        const char* stored;
        const char* native;
    } cases[] = {
        {".\\content\\scenes\\mainscene.json", "Content/Scenes/MainScene.json"},
        {"Content\\palette.pal", "Content/palette.pal"},
        {"./Content/Scenes/MAINSCENE.JSON", "Content/Scenes/MainScene.json"},
        {".\\content\\\\scenes\\.\\mainscene.json", "Content/Scenes/MainScene.json"},
        // What does not exist yet keeps its letters, below the folders that do.
        {".\\content\\scenes\\newscene.json", "Content/Scenes/newscene.json"},
        {".\\content\\newfolder\\Deeper\\x.json", "Content/newfolder/Deeper/x.json"},
    };
    for (const auto& c : cases)
    {
        auto native = ContentPath(c.stored);
        ASSERT_TRUE(native.has_value()) << c.stored;
        EXPECT_EQ(native->generic_string(), c.native) << c.stored;
    }
}

TEST(ContentPath, PrefersTheExactNameWhenSeveralDifferOnlyInCase)
{
    AssetTests::ContentFixture fixture;
    fixture.Write("Content/b.json", "");
    fixture.Write("Content/B.json", "");
    fixture.Write("Content/A.json", "");
    fixture.Write("Content/a.JSON", "");

    EXPECT_EQ(ContentPath("content\\B.json")->generic_string(), "Content/B.json");
    EXPECT_EQ(ContentPath("content\\b.json")->generic_string(), "Content/b.json");
    // No exact match: the smallest name wins, every time.
    EXPECT_EQ(ContentPath("content\\a.json")->generic_string(), "Content/A.json");
}

TEST(ContentPath, RefusesPathsThatLeaveTheWorkingFolder)
{
    AssetTests::ContentFixture fixture;
    for (const char* stored : {"", ".", ".\\", "/etc/passwd", "\\content\\x.json", "C:\\content\\x.json", "c:x.json",
                               "..", ".\\content\\..\\..\\secret.txt", "content/../x.json", "content\\..", "a/b/../../.."})
        EXPECT_FALSE(ContentPath(stored).has_value()) << stored;
}

TEST(ContentPath, PlainFileNames)
{
    for (const char* name : {"NewScene", "new scene.json", "a.b.c"})
        EXPECT_TRUE(Platform::IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "a\\b", "a/b", "..\\x", "c:x"})
        EXPECT_FALSE(Platform::IsPlainFileName(name)) << name;
}

TEST(ContentPath, TextFilesReadWithWindowsLineEndingsNormalised)
{
    AssetTests::ContentFixture fixture;
    const std::pair<const char*, const char*> cases[] = {
        {"a\r\nb\rc\r\n\r\n", "a\nb\rc\n\n"}, {"plain\n", "plain\n"}, {"", ""}, {"\r", "\r"}, {"\r\n", "\n"}};
    for (const auto& [stored, read] : cases)
    {
        fixture.Write("Content/text.txt", stored);
        EXPECT_EQ(Platform::ReadTextFile(*ContentPath("content\\text.txt"), Platform::FileKind::Text), read);
    }
    EXPECT_FALSE(Platform::ReadTextFile(fixture.Root() / "missing.txt", Platform::FileKind::Text).has_value());
}

TEST(ContentPath, SeesFilesAddedRenamedOrDeletedAfterALookUp)
{
    namespace fs = std::filesystem;
    AssetTests::ContentFixture fixture;
    fixture.Write("Content/Scenes/MainScene.json", "{}");
    // Folders last changed long ago, as shipped content is: their listings are kept between look-ups.
    const auto settle = [] {
        for (const char* folder : {".", "Content", "Content/Scenes"})
            if (fs::exists(folder))
                fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };

    const struct
    {
        const char* change;
        std::function<void()> make;
        const char* stored;
        const char* before;
        const char* after;
    } steps[] = {
        {"added", [&] { fixture.Write("Content/Scenes/New.json", ""); }, "content\\scenes\\new.json",
         "Content/Scenes/new.json", "Content/Scenes/New.json"},
        {"renamed", [] { fs::rename("Content/Scenes/MainScene.json", "Content/Scenes/Main.json"); },
         "content\\scenes\\main.json", "Content/Scenes/main.json", "Content/Scenes/Main.json"},
        {"renamed away", [] { fs::rename("Content/Scenes/Main.json", "Content/Scenes/Other.json"); },
         "content\\scenes\\main.json", "Content/Scenes/Main.json", "Content/Scenes/main.json"},
        {"smaller name in another case", [&] { fixture.Write("Content/Scenes/NEW.json", ""); },
         "content\\scenes\\new.json", "Content/Scenes/New.json", "Content/Scenes/NEW.json"},
        {"exact name added beside another case", [&] { fixture.Write("Content/Scenes/new.json", ""); },
         "content\\scenes\\new.json", "Content/Scenes/NEW.json", "Content/Scenes/new.json"},
        {"deleted", [] { fs::remove("Content/Scenes/Other.json"); }, "content\\scenes\\other.json",
         "Content/Scenes/Other.json", "Content/Scenes/other.json"},
        {"folder renamed", [] { fs::rename("Content/Scenes", "Content/LEVELS"); }, "content\\levels\\new.json",
         "Content/levels/new.json", "Content/LEVELS/new.json"},
    };
    for (const auto& step : steps)
    {
        settle();
        EXPECT_EQ(ContentPath(step.stored)->generic_string(), step.before) << step.change;
        step.make();
        EXPECT_EQ(ContentPath(step.stored)->generic_string(), step.after) << step.change;
    }
}
