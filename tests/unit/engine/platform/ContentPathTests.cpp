/*
 * Checks how stored content paths, written with either slash and in whatever case, become native
 * relative paths spelled as on disk. Each file-based case builds a temporary content tree with the
 * fixture and resolves names against it, including names that do not exist or must be refused. The
 * last case keeps changing the tree while folder listings are cached, and expects the very next
 * look-up to notice. Plain file names and line-ending conversion are covered along the way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <functional>
#include <thread>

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
    // Beyond case, the table covers both separators, doubled ones and single-dot elements, which
    // all have to vanish from the result. The has_value assertion comes first because the result
    // is dereferenced next.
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
    // The pairs differ only in case, so this test needs a file system that keeps both files;
    // elsewhere the second write would hit the first file.
    fixture.Write("Content/b.json", "");
    fixture.Write("Content/B.json", "");
    // The stored a.json equals neither A.json nor a.JSON, so ordering decides: uppercase A sorts
    // before lowercase a, whatever order the folder is listed in.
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
    // Refusal covers more than real escapes: content/../x.json would end up back inside the
    // working folder and is still turned down, as are the empty path and the folder itself. A
    // drive prefix is refused with or without a slash after it.
    for (const char* stored : {"", ".", ".\\", "/etc/passwd", "\\content\\x.json", "C:\\content\\x.json", "c:x.json",
                               "..", ".\\content\\..\\..\\secret.txt", "content/../x.json", "content\\..", "a/b/../../.."})
        EXPECT_FALSE(ContentPath(stored).has_value()) << stored;
}

TEST(ContentPath, PlainFileNames)
{
    for (const char* name : {"NewScene", "new scene.json", "a.b.c"})
        EXPECT_TRUE(Platform::IsPlainFileName(name)) << name;
    // A name is plain when it cannot lead to another folder or drive, so separators, a colon and
    // the two dot names fail, while dots inside a name are fine.
    for (const char* name : {"", ".", "..", "a\\b", "a/b", "..\\x", "c:x"})
        EXPECT_FALSE(Platform::IsPlainFileName(name)) << name;
}

TEST(ContentPath, TextFilesReadWithWindowsLineEndingsNormalised)
{
    AssetTests::ContentFixture fixture;
    // Just the pair \r\n is shortened to \n; a lone \r is kept. In the first case the \r between b
    // and c therefore survives, and the two trailing pairs become two newlines.
    const std::pair<const char*, const char*> cases[] = {
        {"a\r\nb\rc\r\n\r\n", "a\nb\rc\n\n"}, {"plain\n", "plain\n"}, {"", ""}, {"\r", "\r"}, {"\r\n", "\n"}};
    for (const auto& [stored, read] : cases)
    {
        fixture.Write("Content/text.txt", stored);
        EXPECT_EQ(Platform::ReadTextFile(*ContentPath("content\\text.txt"), Platform::FileKind::Text), read);
    }
    // A missing file gives no value, which keeps it distinct from an empty file, read above as an
    // empty string.
    EXPECT_FALSE(Platform::ReadTextFile(fixture.Root() / "missing.txt", Platform::FileKind::Text).has_value());
}

namespace
{
    // Resolves `stored` until a look-up lists no folder: the folders' listings are then kept, and
    // the next look-up is answered from them. A folder changed a moment ago is listed at every
    // look-up until its change is settled; a folder whose listing is never kept fails here.
    bool ResolvesFromKeptListings(const char* stored)
    {
        // The steady clock keeps the limit independent of changes to the system time.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
        {
            ContentPath(stored);
            // The first look-up may list folders, so the counter is read after it. If the second
            // look-up leaves the counter unchanged, it was answered from kept listings.
            const std::uint64_t listed = Platform::FolderListingsMade();
            ContentPath(stored);
            if (Platform::FolderListingsMade() == listed)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
}

TEST(ContentPath, SeesFilesAddedRenamedOrDeletedAfterALookUp)
{
    namespace fs = std::filesystem;
    AssetTests::ContentFixture fixture;
    fixture.Write("Content/Scenes/MainScene.json", "{}");

    // The steps run in order on one tree, each starting from the files the earlier ones left, so
    // they cannot be reordered or dropped singly. Where a file is absent, the expected path keeps
    // the stored letters below the real folder names. The relative paths in the renames rely on
    // the fixture's root being the working folder.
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
        {"case changed", [] { fs::rename("Content/Scenes/Other.json", "Content/Scenes/OTHER.json"); },
         "content\\scenes\\other.json", "Content/Scenes/Other.json", "Content/Scenes/OTHER.json"},
        {"smaller name in another case", [&] { fixture.Write("Content/Scenes/NEW.json", ""); },
         "content\\scenes\\new.json", "Content/Scenes/New.json", "Content/Scenes/NEW.json"},
        {"exact name added beside another case", [&] { fixture.Write("Content/Scenes/new.json", ""); },
         "content\\scenes\\new.json", "Content/Scenes/NEW.json", "Content/Scenes/new.json"},
        {"deleted", [] { fs::remove("Content/Scenes/OTHER.json"); }, "content\\scenes\\other.json",
         "Content/Scenes/OTHER.json", "Content/Scenes/other.json"},
        {"folder renamed", [] { fs::rename("Content/Scenes", "Content/LEVELS"); }, "content\\levels\\new.json",
         "Content/levels/new.json", "Content/LEVELS/new.json"},
        // As a sync tool or an archive's extraction leaves a folder: its entries changed, its
        // modification time set back to what it was.
        {"added, the folder's time put back",
         [&]
         {
             // Read before the write, because adding the file updates the folder's modification
             // time. Restoring it afterwards means that this time alone cannot reveal the change.
             const fs::file_time_type was = fs::last_write_time("Content/LEVELS");
             fixture.Write("Content/LEVELS/Late.json", "");
             fs::last_write_time("Content/LEVELS", was);
         },
         "content\\levels\\late.json", "Content/LEVELS/late.json", "Content/LEVELS/Late.json"},
    };
    for (const auto& step : steps)
    {
        // Without kept listings the check after the change would prove nothing, since a fresh
        // listing sees the change anyway.
        ASSERT_TRUE(ResolvesFromKeptListings(step.stored)) << step.change;
        EXPECT_EQ(ContentPath(step.stored)->generic_string(), step.before) << step.change;
        step.make();
        // Looked up immediately after the change, with no wait, so an outdated listing would
        // return the old spelling. In the step that writes NEW.json beside New.json, the answer
        // must switch because E sorts before e and neither name matches new.json exactly.
        EXPECT_EQ(ContentPath(step.stored)->generic_string(), step.after) << step.change;
    }
}
