/*
 * Checks AssetDatabase from outside: a test lays out a content tree through ContentFixture, runs
 * Load, and compares the index file's bytes, the answers to queries and the captured log with
 * fixed expectations. WriteMixedCaseTree gives most tests the same six files, and ExpectedDatabase
 * is the exact index text a scan of them has to produce. The database is a singleton and its index
 * file lives in a folder the tests share, so a test that works on files creates its fixture first
 * and calls Load before it queries or edits anything. Renames, moves, removals and damaged indexes
 * are then judged both on disk and in the index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "ContentFixture.h"
#include "assets/AssetDatabase.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using TestSupport::LogCapture;
using TestSupport::ReadFile;

namespace
{
    // Five files under Content and one under EditorAssets, spelled with capitals on disk so that a
    // lower-cased key differs visibly from the file's own name. Broken.json has no "Type" and must
    // therefore log an error and be indexed as "Raw". A file added or renamed here changes
    // ExpectedDatabase as well as the counts 6 and 5 in the tests below.
    void WriteMixedCaseTree(const AssetTests::ContentFixture& fixture)
    {
        fixture.Write("Content/Scenes/MainScene.json", R"({"Type": "ScenePreset", "Data": {}})");
        fixture.Write("Content/Textures/Player.PNG", "not really a png");
        // An ordinary string literal, so the \r\n pairs are real Windows line endings; the type
        // must still be read as "Texture".
        fixture.Write("Content/Textures/player.json", "{\r\n\"Type\": \"Texture\"\r\n}");
        fixture.Write("Content/Broken.json", R"({"Data": 1})");
        fixture.Write("Content/notes.txt", "");
        fixture.Write("EditorAssets/Presets/FolderIcon.json", R"({"Type": "Texture"})");
    }


    // Compared byte for byte: keys in sorted order, four spaces of indentation, no newline at the
    // end. In the raw string a doubled backslash is JSON's escape, so the first key reads back as
    // .\content\broken.json. A type comes from the "Type" member of a JSON file, which is why
    // player.png is "Raw" here although TypeFromExtension calls a .png a Texture.
    const char* const ExpectedDatabase = R"({
    ".\\content\\broken.json": {
        "Dependencies": null,
        "Global": false,
        "Shorthand": "broken.json",
        "Type": "Raw"
    },
    ".\\content\\notes.txt": {
        "Dependencies": null,
        "Global": false,
        "Shorthand": "notes.txt",
        "Type": "Raw"
    },
    ".\\content\\scenes\\mainscene.json": {
        "Dependencies": null,
        "Global": false,
        "Shorthand": "mainscene.json",
        "Type": "ScenePreset"
    },
    ".\\content\\textures\\player.json": {
        "Dependencies": null,
        "Global": false,
        "Shorthand": "player.json",
        "Type": "Texture"
    },
    ".\\content\\textures\\player.png": {
        "Dependencies": null,
        "Global": false,
        "Shorthand": "player.png",
        "Type": "Raw"
    },
    ".\\editorassets\\presets\\foldericon.json": {
        "Dependencies": null,
        "Global": false,
        "Shorthand": "foldericon.json",
        "Type": "Texture"
    }
})";
}

TEST(AssetDatabase, FirstRunWritesTheIndexAndASecondRunTheSameBytes)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    auto& db = AssetDatabase::Get();

    LogCapture log;
    db.Load();
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()), ExpectedDatabase);
    // The message spells the file name as it stands on disk, Broken.json, whereas the key in the
    // index is lower-cased.
    EXPECT_TRUE(log.Contains("[Error]: Corrupt Or Invalid File (.\\content\\Broken.json): Type: it is missing"));

    // This time Load starts from the index it has just written. Equal bytes show that reading it
    // back neither adds, drops nor reorders an entry.
    db.Load();
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()), ExpectedDatabase);
    EXPECT_EQ(db.GetAllPaths().size(), 6u);
    EXPECT_EQ(db.GetAllPaths().front(), ".\\content\\broken.json");
}

TEST(AssetDatabase, PurgesMissingFilesAndDirectoriesButKeepsGlobalFlags)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    auto& db = AssetDatabase::Get();
    db.Load();
    // A flag exists nowhere but in the index, so no rescan of the files could restore it. It has
    // to reach the index file by way of Save, because the test edits that file's text below and
    // loads it again.
    db.SetGlobal(".\\content\\notes.txt", true);
    db.Save();

    fs::remove(fixture.Root() / "Content/Broken.json");
    // An entry whose key names a folder is not a file.
    std::string text = ReadFile(fixture.DatabaseFile());
    // Position 1 is just after the opening brace, and the comma at the end of the inserted text
    // joins it to the entry that was first. The document stays valid JSON, so Load takes it as an
    // index and doesn't set it aside as damaged.
    text.insert(1, R"(".\\content\\scenes": {"Dependencies": null, "Global": false, "Shorthand": "scenes", "Type": "Raw"},)");
    TestSupport::WriteFile(fixture.DatabaseFile(), text);

    db.Load();
    const auto paths = db.GetAllPaths();
    // Seven entries go in, six from the scan and the one naming a folder; the deleted file and the
    // folder are purged, which leaves five.
    EXPECT_EQ(paths.size(), 5u);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), ".\\content\\broken.json"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), ".\\content\\scenes"), 0);
    EXPECT_TRUE(db.IsGlobal(".\\content\\notes.txt"));
    // Queries fold letter case in the path, so any spelling reaches the lower-cased key. A name
    // without an entry simply answers false.
    EXPECT_TRUE(db.IsGlobal(".\\CONTENT\\NOTES.TXT"));
    EXPECT_FALSE(db.IsGlobal(".\\content\\scenes\\mainscene.json"));
    EXPECT_FALSE(db.IsGlobal("nothing"));
}

TEST(AssetDatabase, ResolvesShortNamesAndPaths)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    // These two names differ in case alone, so both files get the shorthand icon.json. The bare
    // name is then ambiguous, and a longer path is needed to pick one.
    fixture.Write("Content/A/icon.json", R"({"Type": "Texture"})");
    fixture.Write("Content/B/Icon.json", R"({"Type": "Texture"})");
    auto& db = AssetDatabase::Get();
    db.Load();

    // An empty key means the name did not resolve; a null error means the log must stay empty.
    // With forward slashes the match runs backwards over whole components: "A/icon.json" fits
    // .\content\a\icon.json, but "enes/mainscene.json" fails although the key's text ends that
    // way, because "enes" is just part of the component "scenes". "Content/icon.json" fails too,
    // since a folder stands between the two parts in both candidates.
    const struct
    {
        const char* name;
        const char* key;
        const char* error;
    } cases[] = {
        {"PLAYER.png", ".\\content\\textures\\player.png", nullptr},
        {"mainscene.json", ".\\content\\scenes\\mainscene.json", nullptr},
        {"missing.json", "", "[Error]: Shorthand not found: missing.json: no file of that name under Content or EditorAssets"},
        {"icon.json", "", "[Error]: Shorthand used more than once: icon.json: 2 files bear that name"},
        // A path with forward slashes names the files whose keys end in its whole components.
        {"content/scenes/mainscene.json", ".\\content\\scenes\\mainscene.json", nullptr},
        {"./Content/Scenes/MainScene.json", ".\\content\\scenes\\mainscene.json", nullptr},
        {"Presets/FolderIcon.json", ".\\editorassets\\presets\\foldericon.json", nullptr},
        {"A/icon.json", ".\\content\\a\\icon.json", nullptr},
        {"enes/mainscene.json", "",
         "[Error]: Shorthand not found: enes/mainscene.json: no file of that name under Content or EditorAssets"},
        {"Scenes/", "", "[Error]: Shorthand not found: Scenes/: no file of that name under Content or EditorAssets"},
        {"Content/icon.json", "",
         "[Error]: Shorthand not found: Content/icon.json: no file of that name under Content or EditorAssets"},
        // The name without its extension is no file's name.
        {"mainscene", "", "[Error]: Shorthand not found: mainscene: no file of that name under Content or EditorAssets"},
        // A name with a backslash is a path: lower-cased, no existence test.
        {".\\Content\\Missing.json", ".\\content\\missing.json", nullptr},
        {".\\content\\a\\icon.json", ".\\content\\a\\icon.json", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : cases) // consecutive equal errors would merge into one log entry
    {
        LogCapture log;
        EXPECT_EQ(db.ResolveShorthand(c.name), c.key) << c.name;
        if (c.error)
            EXPECT_TRUE(log.Contains(c.error)) << c.name;
        else
            EXPECT_TRUE(log.Texts().empty()) << c.name;
    }

    EXPECT_EQ(db.GetTypeString("MainScene.json"), "ScenePreset");
    EXPECT_EQ(db.GetTypeString(".\\content\\textures\\player.json"), "Texture");
    EXPECT_EQ(db.GetTypeString("content\\textures\\player.json"), "Texture");
    // A name that does not resolve has the type "Raw", the same answer an indexed file without a
    // type gives, so "Raw" alone does not prove that an entry exists.
    EXPECT_EQ(db.GetTypeString("missing.json"), "Raw");
    EXPECT_EQ(db.GetType(".\\content\\scenes\\mainscene.json"), AssetType::Preset);
    EXPECT_EQ(db.GetType(".\\content\\textures\\player.json"), AssetType::Texture);
    EXPECT_EQ(db.GetType(".\\content\\nothing.json"), AssetType::Raw);
    EXPECT_EQ(db.GetShorthand(".\\Content\\Textures\\Player.png"), "player.png");
    // GetShorthand takes a path and does not resolve short names, so a bare file name finds no
    // entry and gives an empty string.
    EXPECT_EQ(db.GetShorthand("player.png"), "");
}

TEST(AssetDatabase, TypeStringsAndExtensions)
{
    // The comparison is exact in letter case, and a text that is not in the table means Preset,
    // not Raw: "texture" and the empty string both fall through to it. That is how "Archetype" or
    // any other preset type gets its AssetType.
    const std::pair<const char*, AssetType> strings[] = {
        {"Texture", AssetType::Texture}, {"Raw", AssetType::Raw},           {"Shader", AssetType::Shader},
        {"Script", AssetType::Script},   {"ScriptData", AssetType::ScriptData}, {"ScenePreset", AssetType::Preset},
        {"texture", AssetType::Preset},  {"", AssetType::Preset},
    };
    for (const auto& [text, type] : strings)
        EXPECT_EQ(AssetDatabase::StringToType(text), type) << text;

    // Extensions are case-sensitive as well, and here the fallback is Raw, the opposite of
    // StringToType. "a.json.bak" still counts as Preset although its last extension is .bak.
    const std::pair<const char*, AssetType> names[] = {
        {"a.json", AssetType::Preset}, {"a.json.bak", AssetType::Preset}, {"a.png", AssetType::Texture},
        {"a.jpg", AssetType::Texture}, {"a.lua", AssetType::Script},      {"A.PNG", AssetType::Raw},
        {"a.wav", AssetType::Raw},     {"a.JSON", AssetType::Raw},
    };
    for (const auto& [name, type] : names)
        EXPECT_EQ(AssetDatabase::TypeFromExtension(name), type) << name;

    EXPECT_EQ(AssetDatabase::GetRelativePath("Content\\X.json"), ".\\content\\x.json");
    EXPECT_EQ(AssetDatabase::GetRelativePath(".\\Content\\X.json"), ".\\content\\x.json");
}

TEST(AssetDatabase, CorruptIndexIsKeptAsideAndRebuilt)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    TestSupport::WriteFile(fixture.DatabaseFile(), "{ not json");

    LogCapture log;
    AssetDatabase::Get().Load();
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()), ExpectedDatabase);
    fs::path aside = fixture.DatabaseFile();
    // += appends to the path's text and gives Database.json.bad beside the index; /= would name an
    // entry inside a folder called Database.json.
    aside += ".bad";
    // The damaged text is preserved unchanged, so whatever could be recovered from it by hand,
    // such as global flags, is not lost in the rebuild.
    EXPECT_EQ(ReadFile(aside), "{ not json");
    EXPECT_FALSE(log.Texts().empty());
}

TEST(AssetDatabase, AnIndexNestedTooDeeplyIsKeptAsideAndRebuilt)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    // The brackets balance, so there is no syntax error to stop at. A reader that called itself
    // once per level would go 300000 calls deep, so the depth has to be noticed before the stack
    // runs out.
    const std::string deep = std::string(300000, '[') + std::string(300000, ']');
    TestSupport::WriteFile(fixture.DatabaseFile(), deep);

    AssetDatabase::Get().Load();
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()), ExpectedDatabase);
    fs::path aside = fixture.DatabaseFile();
    aside += ".bad";
    EXPECT_EQ(ReadFile(aside), deep);
}

TEST(AssetDatabase, EachDamagedIndexIsKept)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    // Two different damages in a row: the second rescue must not overwrite the file that holds the
    // first, so the copies need names of their own.
    const std::string damaged[] = {"{ not json", "[1, 2"};
    for (const std::string& text : damaged)
    {
        TestSupport::WriteFile(fixture.DatabaseFile(), text);
        AssetDatabase::Get().Load();
        EXPECT_EQ(ReadFile(fixture.DatabaseFile()), ExpectedDatabase);
    }
    std::vector<std::string> kept;
    // rfind with position 0 is a prefix test. Together with the extension it accepts
    // Database.json.bad and also a name with something between the two parts, so the test does not
    // depend on how the copies are told apart.
    for (const auto& entry : fs::directory_iterator(fixture.DatabaseFile().parent_path()))
        if (entry.path().filename().string().rfind("Database.json.", 0) == 0 && entry.path().extension() == ".bad")
            kept.push_back(ReadFile(entry.path()));
    // A directory iterator promises no order, hence the sort. '[' comes before '{' in ASCII, so
    // the second damaged text is expected first. The whole list is compared, so one more matching
    // file in that folder would fail the test.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{damaged[1], damaged[0]}));
}

TEST(AssetDatabase, GlobalFlagOfANameWithoutEntryAddsTheFileFirst)
{
    AssetTests::ContentFixture fixture;
    auto& db = AssetDatabase::Get();
    db.Load();
    // Written after Load, so the database has no entry for it when the flag is set.
    fixture.Write("Content/Later.json", R"({"Type": "Archetype"})");

    // SetGlobal has to index the file before it can flag it. The type and shorthand checked below
    // come from that step, and the file must be found from a lower-cased key although its name on
    // disk has a capital.
    db.SetGlobal(".\\content\\later.json", true);
    EXPECT_TRUE(db.IsGlobal(".\\content\\later.json"));
    EXPECT_EQ(db.GetTypeString(".\\content\\later.json"), "Archetype");
    EXPECT_EQ(db.GetShorthand(".\\content\\later.json"), "later.json");
}

TEST(AssetDatabase, RenameMovesTheEntryAndRefusesUnsafeTargets)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    auto& db = AssetDatabase::Get();
    db.Load();
    // A new entry starts with the flag off. Setting it first shows that the rename carries the old
    // entry over and does not drop it and index the file afresh.
    db.SetGlobal(".\\content\\scenes\\mainscene.json", true);

    // The new name comes without an extension and the file keeps its own, giving Level1.json. The
    // disk keeps the capital while the key becomes level1.json.
    db.RenameFile(".\\content\\scenes\\mainscene.json", "Level1");
    EXPECT_TRUE(fs::exists(fixture.Root() / "Content/Scenes/Level1.json"));
    EXPECT_FALSE(fs::exists(fixture.Root() / "Content/Scenes/MainScene.json"));
    EXPECT_EQ(db.ResolveShorthand("level1.json"), ".\\content\\scenes\\level1.json");
    EXPECT_TRUE(db.IsGlobal(".\\content\\scenes\\level1.json"));
    EXPECT_EQ(db.GetTypeString("level1.json"), "ScenePreset");
    // Nothing here calls Save: the rename itself must have rewritten the index file. Searching in
    // lower case is enough because keys and shorthands are lower-cased.
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()).find("mainscene"), std::string::npos);

    // An existing target (in any letter case) and names that leave the folder are refused.
    for (const char* target : {"PLAYER", "..\\..\\x", "a/b", ".."})
    {
        LogCapture log;
        // "PLAYER" stands for PLAYER.json, whose key would equal that of player.json. On a
        // case-sensitive disk both files could exist, but the index has room for one of them, so
        // letter case must not make a target count as free.
        db.RenameFile(".\\content\\textures\\player.json", target);
        EXPECT_TRUE(fs::exists(fixture.Root() / "Content/Textures/player.json")) << target;
        EXPECT_FALSE(log.Texts().empty()) << target;
    }
    EXPECT_EQ(ReadFile(fixture.Root() / "Content/Textures/Player.PNG"), "not really a png");
}

TEST(AssetDatabase, MoveTakesTheEntryAlongAndRefusesExistingTargets)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    // Serves two purposes: it makes the folder Content/Other exist for the move that succeeds, and
    // it occupies the key player.json there for the move that must be refused.
    fixture.Write("Content/Other/PLAYER.json", "{}");
    auto& db = AssetDatabase::Get();
    db.Load();
    db.SetGlobal(".\\content\\scenes\\mainscene.json", true);

    // The folder is given in mixed case and the file by its lower-cased key; the moved file still
    // keeps its spelling on disk, MainScene.json.
    EXPECT_TRUE(db.MoveFile(".\\content\\scenes\\mainscene.json", ".\\Content\\Other"));
    EXPECT_TRUE(fs::exists(fixture.Root() / "Content/Other/MainScene.json"));
    EXPECT_FALSE(fs::exists(fixture.Root() / "Content/Scenes/MainScene.json"));
    EXPECT_EQ(db.ResolveShorthand("mainscene.json"), ".\\content\\other\\mainscene.json");
    EXPECT_TRUE(db.IsGlobal(".\\content\\other\\mainscene.json"));
    EXPECT_EQ(db.GetTypeString(".\\content\\other\\mainscene.json"), "ScenePreset");
    // The index text holds JSON escapes, so each separator is two backslash characters there and
    // four in this literal. A search for a single backslash would find nothing and pass whatever
    // the index held.
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()).find("scenes\\\\mainscene"), std::string::npos);

    // Into its own folder: nothing changes.
    EXPECT_TRUE(db.MoveFile(".\\content\\other\\mainscene.json", ".\\content\\other"));
    EXPECT_TRUE(fs::exists(fixture.Root() / "Content/Other/MainScene.json"));

    // A file of that name in another letter case, a missing folder, a missing file, a way out.
    const std::pair<const char*, const char*> refused[] = {
        {".\\content\\textures\\player.json", ".\\content\\other"},
        {".\\content\\textures\\player.json", ".\\content\\missing"},
        {".\\content\\textures\\gone.json", ".\\content\\other"},
        {".\\content\\textures\\player.json", "..\\outside"},
    };
    for (const auto& [file, folder] : refused)
    {
        LogCapture log;
        EXPECT_FALSE(db.MoveFile(file, folder)) << file << " to " << folder;
        // Each refusal has its own capture, so a message from an earlier one cannot stand in for a
        // silent failure here.
        EXPECT_FALSE(log.Texts().empty()) << folder;
    }
    EXPECT_EQ(ReadFile(fixture.Root() / "Content/Other/PLAYER.json"), "{}");
    EXPECT_TRUE(fs::exists(fixture.Root() / "Content/Textures/player.json"));
    // A refused move leaves the index alone too. Had the entry been dropped, the answer would be
    // "Raw".
    EXPECT_EQ(db.GetTypeString(".\\content\\textures\\player.json"), "Texture");
}

TEST(AssetDatabase, RemoveDropsTheEntryAndTheFile)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    auto& db = AssetDatabase::Get();
    db.Load();

    db.RemoveFile(".\\content\\notes.txt");
    EXPECT_FALSE(fs::exists(fixture.Root() / "Content/notes.txt"));
    // The removal writes the index file on its own, without a call to Save.
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()).find("notes.txt"), std::string::npos);

    // A folder is never removed through this path, nor anything outside the working folder.
    db.RemoveFile(".\\content\\scenes");
    db.RemoveFile("..\\outside.txt");
    // The folder passed above held this file, so a recursive delete would have taken it away.
    EXPECT_TRUE(fs::exists(fixture.Root() / "Content/Scenes/MainScene.json"));
}

// "null" is valid JSON, so it must not be treated as damage: the index is rebuilt as if there had
// been none, with no copy set aside.
TEST(AssetDatabase, AnIndexHoldingNullIsAnEmptyIndex)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    TestSupport::WriteFile(fixture.DatabaseFile(), "null");
    fs::path aside = fixture.DatabaseFile();
    aside += ".bad";
    // The index folder is shared, so a copy from an earlier test is cleared first; otherwise its
    // presence after Load would say nothing about this run. Removing a file that does not exist is
    // no error.
    fs::remove(aside);

    LogCapture log;
    AssetDatabase::Get().Load();
    EXPECT_EQ(ReadFile(fixture.DatabaseFile()), ExpectedDatabase);
    EXPECT_FALSE(fs::exists(aside));
    // The log cannot be required to be empty, because Broken.json in the tree earns a message with
    // the same opening words. The index's own path is what tells the two apart.
    for (const std::string& text : log.Texts())
        EXPECT_EQ(text.find("Corrupt Or Invalid File (" + fixture.DatabaseFile().string()), std::string::npos) << text;
}

TEST(AssetDatabase, KeptEntriesThatNoLongerMatchTheirFileAreRepaired)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    auto& db = AssetDatabase::Get();
    db.Load();
    // The flag becomes part of the reference text taken below, so equality with that text also
    // proves that a repair keeps "Global" and corrects nothing but the derived members.
    db.SetGlobal(".\\content\\scenes\\mainscene.json", true);
    db.Save();
    const std::string sound = ReadFile(fixture.DatabaseFile());

    // A null member replaces the whole entry with the value. The others spoil one member, by a
    // wrong text or by a value that is no text at all. "Texture" is wrong for player.png because a
    // file that is not JSON is indexed as "Raw".
    const struct
    {
        const char* key;
        const char* member;
        const char* value; // JSON text
    } cases[] = {
        {".\\content\\scenes\\mainscene.json", "Type", R"("Archetype")"},
        {".\\content\\scenes\\mainscene.json", "Type", "42"},
        {".\\content\\scenes\\mainscene.json", "Shorthand", R"("other.json")"},
        {".\\content\\scenes\\mainscene.json", "Shorthand", "null"},
        {".\\content\\textures\\player.png", "Type", R"("Texture")"},
        {".\\content\\textures\\player.png", nullptr, R"("not an entry")"},
    };
    for (const auto& c : cases)
    {
        // Each pass starts again from the sound text, so exactly one entry is wrong at a time and
        // exactly one warning is due.
        nlohmann::json index = nlohmann::json::parse(sound);
        if (c.member == nullptr)
            index[c.key] = nlohmann::json::parse(c.value);
        else
            index[c.key][c.member] = nlohmann::json::parse(c.value);
        // dump(4) writes the same layout as the index itself, so the file differs from the sound
        // one in the spoiled entry alone.
        TestSupport::WriteFile(fixture.DatabaseFile(), index.dump(4));

        LogCapture log;
        db.Load();
        EXPECT_EQ(ReadFile(fixture.DatabaseFile()), sound) << c.key << " " << c.value;
        const auto texts = log.Texts();
        // Counts by the opening words, since Broken.json also puts a message of another kind into
        // the log on these loads.
        const auto repairs = std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.rfind("[Warning]: Asset database: the entry of ", 0) == 0;
        });
        EXPECT_EQ(repairs, 1) << c.value;
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&c](const std::string& text) {
            return text.find(c.key) != std::string::npos && text.find("repaired") != std::string::npos;
        })) << c.value;
        // The pointer sum skips to the file name: in .\content\textures\player.png the last
        // backslash is at 18, so the name starts at 19. Resolving it shows that the lookup by
        // short name was mended along with the entry.
        EXPECT_EQ(db.ResolveShorthand(c.key + std::string(c.key).rfind('\\') + 1), c.key);
    }
    EXPECT_TRUE(db.IsGlobal(".\\content\\scenes\\mainscene.json"));
    EXPECT_EQ(db.GetTypeString("mainscene.json"), "ScenePreset");
}

TEST(AssetDatabase, AnIndexThatCannotBeWrittenIsReportedOncePerScan)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    // Several nested folders, so that a write attempted for every folder of the scan would warn
    // more than once.
    fixture.Write("Content/A/B/C/deep.json", R"({"Type": "Texture"})");
    // The write goes through a temporary file beside the index; a folder in its place stops it.
    fs::path temp = fixture.DatabaseFile();
    temp += ".tmp" + std::to_string(::getpid());
    // The folder inside makes the obstacle non-empty, so neither opening a file of that name nor a
    // plain remove can get past it.
    fs::create_directories(temp / "blocker");
    // The index lives in the per-user folder every later test shares: take the blocker away again.
    struct RemoveAfter
    {
        fs::path path;
        // A destructor also runs when an exception ends the test early, so the blocker cannot stay
        // behind and stop later tests from writing their index.
        ~RemoveAfter() { fs::remove_all(path); }
    } removeAfter{temp};

    int warnings = 0;
    // The lambda refers to a local variable, so the listener must be taken off again before this
    // test returns.
    LogSystem::Get().impl->listener = [&warnings](const char* text, int) {
        warnings += std::string(text).rfind("Could not write the asset database", 0) == 0 ? 1 : 0;
    };
    AssetDatabase::Get().Load();
    LogSystem::Get().impl->listener = nullptr;
    EXPECT_EQ(warnings, 1);
    // The failed write costs nothing but the file: the index in memory is complete and answers as
    // usual.
    EXPECT_EQ(AssetDatabase::Get().GetTypeString("deep.json"), "Texture");
}

TEST(AssetDatabase, SaveTemporariesAreNeverIndexedAndThoseOfEndedWritersGoAtStartup)
{
    AssetTests::ContentFixture fixture;
    WriteMixedCaseTree(fixture);
    const std::string ended = ".tmp" + std::to_string(TestSupport::EndedProcess());
    // The parent process is another one that is still running, so a temporary bearing its number
    // may belong to a save in progress and must be left alone.
    const std::string running = ".tmp" + std::to_string(::getppid());
    // Two things decide. The number must belong to no other running process; this process's own
    // number counts as left over too. And the name without its suffix must be a file the engine
    // writes in that place: palette.pal qualifies directly under Content but not under
    // Content/Textures.
    const struct
    {
        const char* file;
        std::string suffix;
        bool kept;
    } cases[] = {
        {"Content/Scenes/MainScene.json", ended, false},
        {"EditorAssets/Preferences.json", ended, false},
        {"Content/Scenes/MainScene.json", ".tmp" + std::to_string(::getpid()), false},
        {"Content/palette.pal", ended, false},
        {"Content/Textures/player.json", running, true},
        // Not a file the engine writes there: a user's file, indexed like any other.
        {"Content/Scripts/notes", ended, true},
        {"Content/Textures/photo", ended, true},
        {"Content/Textures/palette.pal", ended, true},
    };
    for (const auto& c : cases)
        fixture.Write(c.file + c.suffix, R"({"Type": "ScenePr)"); // torn half-way
    // ".tmp" without a process number is an ordinary name, so this file stays and is indexed.
    fixture.Write("Content/notes.tmp", "");
    // An index written before temporaries were skipped holds one.
    AssetDatabase::Get().Load();
    std::string text = ReadFile(fixture.DatabaseFile());
    // Adds an entry for the running writer's temporary. That file stays on disk, so the purge of
    // missing files would not drop the entry; it has to go because of its name.
    text.insert(1, R"(".\\content\\textures\\player.json)" + running +
                       R"(": {"Dependencies": null, "Global": false, "Shorthand": "x", "Type": "Raw"},)");
    TestSupport::WriteFile(fixture.DatabaseFile(), text);
    // The first Load has already removed the leftovers, so they are written again for the Load
    // that is being observed.
    for (const auto& c : cases)
        fixture.Write(c.file + c.suffix, R"({"Type": "ScenePr)");

    // The index's own torn write, in the per-user folder, goes too; a save's there is not its own.
    fs::path tornIndex = fixture.DatabaseFile(), tornSave = fixture.DatabaseFile().parent_path() / "save.json";
    tornIndex += ended;
    tornSave += ended;
    TestSupport::WriteFile(tornIndex, "{");
    TestSupport::WriteFile(tornSave, "{");
    LogCapture log;
    AssetDatabase::Get().Load();
    EXPECT_FALSE(fs::exists(tornIndex));
    EXPECT_TRUE(log.Contains("[Warning]: Removed " + tornIndex.string() + ", left by a save that did not finish"));
    EXPECT_TRUE(fs::exists(tornSave));
    // The database leaves this one alone and the folder outlives the test, so the test deletes it
    // itself.
    fs::remove(tornSave);
    for (const auto& c : cases)
    {
        EXPECT_EQ(fs::exists(fixture.Root() / (c.file + c.suffix)), c.kept) << c.file << c.suffix;
        EXPECT_EQ(log.Contains(std::string("[Warning]: Removed ") + c.file + c.suffix +
                               ", left by a save that did not finish"),
                  !c.kept)
            << c.file << c.suffix;
    }
    // The index holds the tree's six files, "notes.tmp" and the user's three files whose names are
    // no temporaries of ours.
    const auto indexed = [] {
        auto paths = AssetDatabase::Get().GetAllPaths();
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    std::vector<std::string> expected = {".\\content\\broken.json",
                                         ".\\content\\notes.tmp",
                                         ".\\content\\notes.txt",
                                         ".\\content\\scenes\\mainscene.json",
                                         ".\\content\\scripts\\notes" + ended,
                                         ".\\content\\textures\\palette.pal" + ended,
                                         ".\\content\\textures\\photo" + ended,
                                         ".\\content\\textures\\player.json",
                                         ".\\content\\textures\\player.png",
                                         ".\\editorassets\\presets\\foldericon.json"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(indexed(), expected);
    // The torn text was beside this file the whole time; it must be discarded and not put in the
    // finished file's place.
    EXPECT_EQ(ReadFile(fixture.Root() / "Content/Scenes/MainScene.json"), R"({"Type": "ScenePreset", "Data": {}})");

    // A later scan indexes no temporary either, and removes none: only a start-up does.
    fixture.Write("Content/Scenes/MainScene.json" + ended, "{");
    AssetDatabase::Get().ScanDirectory(".\\Content");
    EXPECT_EQ(indexed(), expected);
    EXPECT_TRUE(fs::exists(fixture.Root() / ("Content/Scenes/MainScene.json" + ended)));
}

// A JSON file that does not read is indexed as "Raw" and keeps the reader's words (the line and
// column where it stopped) for the browser to show; the file as it is now says the same, and so it does
// for a reader of any kind. Once the file is mended, indexing it again gives it its own type and forgets
// the fault.
TEST(AssetDatabase, AFileThatDoesNotReadKeepsWhyUntilItIsIndexedAgain)
{
    AssetTests::ContentFixture fixture;
    struct Case
    {
        const char* file;
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"NaN.json", "{\n    \"Type\": \"ScenePreset\",\n    \"Data\": NaN\n}", "parse error at line 3, column "},
        {"Brace.json", "{\n    \"Type\": \"ScenePreset\",\n    \"Data\": {}\n", "unexpected end of input"},
        {"Merge.json", "<<<<<<< HEAD\n{\"Type\": \"ScenePreset\", \"Data\": {}}\n=======\n",
         "parse error at line 1, column 1:"},
        {"Untyped.json", R"({"Data": {}})", "Type: it is missing"},
    };
    for (const Case& c : cases)
        fixture.Write(std::string("Content/") + c.file, c.text);
    fixture.Write("Content/Good.json", R"({"Type": "ScenePreset", "Data": {}})");
    auto& db = AssetDatabase::Get();
    db.Load();

    EXPECT_EQ(db.GetReadFault(".\\content\\good.json"), "");
    // GetReadFault answers from the index, the static ReadFault by reading the file now. An empty
    // text means no fault in both.
    EXPECT_EQ(AssetDatabase::ReadFault(fixture.Root() / "Content" / "Good.json"), "");
    // Read as another kind of document, it does not read: what it holds is said beside what was expected.
    EXPECT_EQ(AssetDatabase::ReadFault(fixture.Root() / "Content" / "Good.json", "ScenePreset"), "");
    EXPECT_EQ(AssetDatabase::ReadFault(fixture.Root() / "Content" / "Good.json", "Archetype"),
              "it is of type ScenePreset, not Archetype");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string key = ".\\content\\" + Platform::ToLowerAscii(c.file);
        EXPECT_EQ(db.GetTypeString(key), "Raw");
        const std::string fault = db.GetReadFault(key);
        EXPECT_NE(fault.find(c.said), std::string::npos) << fault;
        EXPECT_EQ(AssetDatabase::ReadFault(fixture.Root() / "Content" / c.file), fault);
        // Naming an expected type changes nothing when the file does not read at all: the reading
        // fault takes precedence over a type mismatch.
        EXPECT_EQ(AssetDatabase::ReadFault(fixture.Root() / "Content" / c.file, "Archetype"), fault);

        fixture.Write(std::string("Content/") + c.file, R"({"Type": "ScenePreset", "Data": {}})");
        EXPECT_EQ(db.GetReadFault(key), fault) << "known as it was indexed until it is indexed again";
        // RecheckFile is what replaces the stored fault and the type "Raw"; mending the file on
        // disk does not touch the entry by itself.
        db.RecheckFile(key);
        EXPECT_EQ(db.GetReadFault(key), "");
        EXPECT_EQ(db.GetTypeString(key), "ScenePreset");
    }
}
