#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/RecoveryCopies.h"
#include "support/TestSupport.h"

using namespace EDITOR;
namespace fs = std::filesystem;

namespace
{
    std::vector<fs::path> FilesUnder(const fs::path& folder)
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), folder));
        std::sort(files.begin(), files.end());
        return files;
    }
} // namespace

// Unsaved documents of one ending go into a folder of their own: each a whole file under its
// document's name, laid out as a save writes it; two of one name do not share a copy; one whose
// document did not read is written nowhere.
TEST(RecoveryCopies, EachUnsavedDocumentGetsACopyOfItsOwnAndOneThatDidNotReadNone)
{
    TestSupport::TempDir dir;
    const fs::path folder = dir.Path() / "Recovery";
    const std::vector<RecoveryCopies::Document> documents = {
        {"Garden.json", "/game/Content/Scenes/Garden.json", R"({"Type":"ScenePreset","Data":{"n":1}})"},
        {"Broken.json", "/game/Content/Scenes/Broken.json", ""},
        {"Garden.json##2", "/game/Content/Other/Garden.json", R"({"Type":"ScenePreset","Data":{"n":2}})"},
    };
    const std::vector<RecoveryCopies::Kept> kept = RecoveryCopies::Write(folder, documents);
    ASSERT_EQ(kept.size(), 3u);

    ASSERT_FALSE(kept[0].copy.empty()) << kept[0].error;
    ASSERT_FALSE(kept[2].copy.empty()) << kept[2].error;
    EXPECT_EQ(kept[0].copy.filename(), "Garden.json");
    EXPECT_EQ(kept[2].copy.filename(), "Garden-2.json");
    EXPECT_EQ(kept[0].copy.parent_path(), kept[2].copy.parent_path());
    EXPECT_EQ(kept[0].copy.parent_path().parent_path(), folder);
    EXPECT_EQ(TestSupport::ReadFile(kept[0].copy),
              "{\n    \"Data\": {\n        \"n\": 1\n    },\n    \"Type\": \"ScenePreset\"\n}");
    EXPECT_NE(TestSupport::ReadFile(kept[2].copy).find("\"n\": 2"), std::string::npos);

    EXPECT_TRUE(kept[1].copy.empty());
    EXPECT_NE(kept[1].error.find("did not read"), std::string::npos) << kept[1].error;

    // Nothing else is there: no copy of the unread one, no unfinished write.
    const fs::path ending = kept[0].copy.parent_path().filename();
    EXPECT_EQ(FilesUnder(folder), (std::vector<fs::path>{ending / "Garden-2.json", ending / "Garden.json",
                                                         ending / RecoveryCopies::IndexName}));
    const std::vector<RecoveryCopies::Found> found = RecoveryCopies::List(folder);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].copy, kept[2].copy);
    EXPECT_EQ(found[0].original, "/game/Content/Other/Garden.json");
    EXPECT_EQ(found[1].copy, kept[0].copy);
    EXPECT_EQ(found[1].original, "/game/Content/Scenes/Garden.json");
}

// A second ending (in the same second, of the same document, or of another of the same name) never
// writes over an older copy: it gets a folder of its own and the older files stay byte for byte.
TEST(RecoveryCopies, ALaterEndingNeverWritesOverAnOlderCopy)
{
    TestSupport::TempDir dir;
    const fs::path folder = dir.Path() / "Recovery";
    const auto first = RecoveryCopies::Write(folder, {{"Garden.json", "/a/Garden.json", R"({"v":1})"}});
    ASSERT_FALSE(first[0].copy.empty()) << first[0].error;
    const std::string before = TestSupport::ReadFile(first[0].copy);
    const std::string indexBefore = TestSupport::ReadFile(first[0].copy.parent_path() / RecoveryCopies::IndexName);

    for (const char* original : {"/a/Garden.json", "/b/Garden.json"})
    {
        SCOPED_TRACE(original);
        const auto later = RecoveryCopies::Write(folder, {{"Garden.json", original, R"({"v":2})"}});
        ASSERT_FALSE(later[0].copy.empty()) << later[0].error;
        EXPECT_NE(later[0].copy.parent_path(), first[0].copy.parent_path());
        EXPECT_EQ(TestSupport::ReadFile(first[0].copy), before);
        EXPECT_EQ(TestSupport::ReadFile(first[0].copy.parent_path() / RecoveryCopies::IndexName), indexBefore);
    }
    EXPECT_EQ(RecoveryCopies::List(folder).size(), 3u);

    // Only documents that did not read: no folder is made for nothing.
    TestSupport::TempDir other;
    const auto none = RecoveryCopies::Write(other.Path() / "Recovery", {{"Broken.json", "/a/Broken.json", ""}});
    EXPECT_TRUE(none[0].copy.empty());
    EXPECT_FALSE(fs::exists(other.Path() / "Recovery"));
}

// The next start names every copy with the file it belongs to and says how to take it back; an
// unfinished write (a crash between write and rename) and an ending without its index are no trouble.
TEST(RecoveryCopies, TheNextStartNamesEachCopyAndHowToTakeItBack)
{
    TestSupport::TempDir dir;
    const fs::path folder = dir.Path() / "Recovery";
    {
        TestSupport::LogCapture log;
        EXPECT_EQ(RecoveryCopies::Tell(folder), ""); // no folder yet: nothing to show
        EXPECT_EQ(RecoveryCopies::Tell(dir.Path()), "");
        EXPECT_TRUE(log.Texts().empty());
    }
    const auto kept = RecoveryCopies::Write(folder, {{"Garden.json", "/a/Garden.json", R"({"v":1})"}});
    ASSERT_FALSE(kept[0].copy.empty());
    TestSupport::WriteFile(kept[0].copy.parent_path() / "Garden.json.tmp4242", "half");
    fs::create_directories(folder / "2020-01-01_00-00-00");
    TestSupport::WriteFile(folder / "2020-01-01_00-00-00" / "Old.json", "{}");

    TestSupport::LogCapture log;
    const std::string shown = RecoveryCopies::Tell(folder);
    const std::vector<std::string> expected = {
        "[Warning]: 2 recovery copies of unsaved edits (from an editor ended without asking, or discarded after a "
        "refused save) are kept in " +
            folder.string() +
            ". To take one back, copy it over its original file (then Reload that file if it is open here); delete "
            "it once it is no longer needed",
        "[Warning]: Recovery copy " + (folder / "2020-01-01_00-00-00" / "Old.json").string() +
            ": the file it was made from is not recorded",
        "[Warning]: Recovery copy " + kept[0].copy.string() + " holds the unsaved edits of /a/Garden.json",
    };
    EXPECT_EQ(log.Texts(), expected);
    // What the start shows until dismissed: the first line, and where the rest is.
    EXPECT_EQ(shown, expected[0].substr(std::string("[Warning]: ").size()) +
                         ". The log lists each copy with the file it was made from.");
}
