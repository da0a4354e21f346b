/*
 * Runs the editor's file operations on real files and checks that disk, asset database and log
 * agree afterwards, both when an operation succeeds and when it is refused. Each test builds its
 * own BrowserContent, so none sees another's changes. The later tests follow a rename further,
 * into the files, loaded assets, docks and windows that name the file, and into the scripts,
 * config files and saved script fields that are only reported. Tests that write more files before
 * asking who names an asset load the database again first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "BrowserContent.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/AssetReferences.h"
#include "editor/ContentFiles.h"
#include "editor/Editor.h"
#include "engine/platform/ContentPath.h"

namespace fs = std::filesystem;
using namespace EDITOR;
using EditorTests::BrowserContent;
using TestSupport::LogCapture;
using TestSupport::ReadFile;

namespace
{
    // Paths as the browser holds them, with backslashes and the letter case on disk. The database
    // keys used below are the same paths in lower case.
    constexpr const char* Torch = ".\\Content\\Archetypes\\Torch.json";
    constexpr const char* Grass = ".\\Content\\Textures\\grass.png.json";
    constexpr const char* Main = ".\\Content\\Scenes\\Main.json";
} // namespace

// Only the part before the extension is replaced, and the entry arrives under its new key with its
// type and its Global flag.
TEST(ContentFiles, RenameKeepsFolderAndExtensionAndMovesTheEntry)
{
    BrowserContent content;
    // Set before the rename, so that finding the flag at the new key shows it was carried over and
    // not lost with the old entry.
    AssetDatabase::Get().SetGlobal(".\\content\\archetypes\\torch.json", true);

    // Shell characters are plain characters of a name: nothing runs, nothing else appears.
    const std::string shelly = "it's $(touch pwned); rm -rf x & `y` | z > w";
    EXPECT_TRUE(ContentFiles::Rename(Torch, shelly));
    EXPECT_EQ(ReadFile(content.Root() / "Content/Archetypes" / (shelly + ".json")),
              R"({"Type": "Archetype", "Data": {}})");
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Archetypes/Torch.json"));
    // A shell that ran $(touch pwned) would leave this file in its working directory, so the root
    // and the archetype's own folder are both looked at.
    EXPECT_FALSE(fs::exists(content.Root() / "pwned"));
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Archetypes/pwned"));
    // The key is the whole path in lower case, so the typed name has to be lowered too before it
    // can be looked up.
    const std::string newKey = ".\\content\\archetypes\\" + Platform::ToLowerAscii(shelly) + ".json";
    EXPECT_EQ(BrowserContent::TypeOf(newKey), "Archetype");
    EXPECT_TRUE(AssetDatabase::Get().IsGlobal(newKey));
    EXPECT_EQ(content.DatabaseText().find("torch.json"), std::string::npos);
}

// A refused rename has to leave everything as it was: the file, its would-be target and the
// database's saved text.
TEST(ContentFiles, RenameRefusesCollisionsAndNamesThatAreNotPlain)
{
    BrowserContent content;
    content.Write("Content/Archetypes/Crate.json", R"({"Type": "Archetype", "Data": {}})");
    const std::string before = content.DatabaseText();
    struct Case
    {
        const char* name;
        const char* why;
    };
    // CRATE collides with Crate.json because letter case does not count, even on a disk that could
    // hold both. Names with a slash of either kind, or "..", could lead to another folder. Two
    // blanks are refused for the same reason as no name at all.
    for (const Case& c : {Case{"Crate", "already exists"}, Case{"CRATE", "already exists"},
                          Case{"..", "not a plain file name"}, Case{"../Torch2", "not a plain file name"},
                          Case{"..\\Torch2", "not a plain file name"}, Case{"a/b", "not a plain file name"},
                          Case{"a\\b", "not a plain file name"}, Case{"", "the new name is empty"},
                          Case{"  ", "the new name is empty"}})
    {
        LogCapture log;
        std::string refusal;
        EXPECT_FALSE(ContentFiles::Rename(Torch, c.name, &refusal)) << c.name;
        // The reason is logged and handed back for the rename field to show.
        EXPECT_NE(refusal.find(c.why), std::string::npos) << c.name << ": " << refusal;
        EXPECT_TRUE(log.Contains("[Warning]: " + refusal)) << c.name;
        EXPECT_TRUE(fs::exists(content.Root() / "Content/Archetypes/Torch.json")) << c.name;
    }
    EXPECT_EQ(ReadFile(content.Root() / "Content/Archetypes/Crate.json"), R"({"Type": "Archetype", "Data": {}})");
    // This is where "../Torch2" would have landed, one folder up from Archetypes.
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Torch2.json"));
    EXPECT_EQ(content.DatabaseText(), before);
    // Folders and files outside the content folder are not renamed.
    EXPECT_FALSE(ContentFiles::Rename(".\\Content\\Empty", "Full"));
    EXPECT_FALSE(ContentFiles::Rename(".\\EditorAssets\\Presets\\Thing.json", "Other"));
    EXPECT_TRUE(fs::exists(content.Root() / "EditorAssets/Presets/Thing.json"));
}

// A move changes the folder and keeps the file name. The entry follows, and a target name that is
// taken or lies outside the content folder stops the move before anything changes.
TEST(ContentFiles, MoveTakesTheEntryAlongAndNeverOverwrites)
{
    BrowserContent content;
    EXPECT_TRUE(ContentFiles::MoveIntoFolder(Torch, ".\\Content\\Scenes"));
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Scenes/Torch.json"));
    // The bare file name resolves to the new folder, so whatever names the asset in this short
    // form still finds it.
    EXPECT_EQ(AssetDatabase::Get().ResolveShorthand("torch.json"), ".\\content\\scenes\\torch.json");
    EXPECT_EQ(BrowserContent::TypeOf(".\\content\\scenes\\torch.json"), "Archetype");
    // The folder is part of the search because torch.json itself still occurs under scenes. JSON
    // writes each backslash twice and the C++ literal doubles them again, hence four.
    EXPECT_EQ(content.DatabaseText().find("archetypes\\\\torch.json"), std::string::npos);

    // A file of that name in the target folder (any letter case) stays as it was.
    content.Write("Content/Archetypes/MAIN.json", "mine");
    // MAIN.json was written after the assets had started; it is scanned in before the text to
    // compare with is read.
    AssetDatabase::Get().ScanDirectory(".\\Content");
    const std::string before = content.DatabaseText();
    const std::pair<std::string, std::string> refused[] = {
        {Main, ".\\Content\\Archetypes"},            // onto an existing name
        {Main, ".\\EditorAssets\\Presets"},          // out of the content folder
        {Main, ".\\Content\\..\\Other"},             // up and out
        {Main, ".\\Content\\Missing"},               // no such folder
        {".\\Content\\Empty", ".\\Content\\Scenes"}, // folders are not moved
        {".\\EditorAssets\\Presets\\Thing.json", ".\\Content\\Empty"},
    };
    for (const auto& [file, folder] : refused)
    {
        LogCapture log;
        EXPECT_FALSE(ContentFiles::MoveIntoFolder(file, folder)) << file << " into " << folder;
        // A refusal must also leave a word in the log, so that the user learns why nothing moved.
        EXPECT_FALSE(log.Texts().empty()) << folder;
    }
    EXPECT_EQ(ReadFile(content.Root() / "Content/Archetypes/MAIN.json"), "mine");
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Scenes/Main.json"));
    EXPECT_TRUE(fs::exists(content.Root() / "EditorAssets/Presets/Thing.json"));
    EXPECT_TRUE(fs::is_directory(content.Root() / "Content/Empty"));
    EXPECT_EQ(content.DatabaseText(), before);
}

TEST(ContentFiles, DuplicateInsertsCopyBeforeTheLastDotAndNeverOverwrites)
{
    BrowserContent content;
    // Only the last dot counts: grass.png.json is split into grass.png and .json, and _Copy goes
    // between them.
    EXPECT_EQ(ContentFiles::DuplicateName(Grass), ".\\Content\\Textures\\grass.png_Copy.json");
    // This path has no extension, yet it begins with a dot. Taking that one for the last dot would
    // put _Copy at the front of the path instead of after LICENSE.
    EXPECT_EQ(ContentFiles::DuplicateName(".\\Content\\Notes\\LICENSE"), ".\\Content\\Notes\\LICENSE_Copy");

    EXPECT_TRUE(ContentFiles::Duplicate(Grass));
    const fs::path copy = content.Root() / "Content/Textures/grass.png_Copy.json";
    EXPECT_EQ(ReadFile(copy), ReadFile(content.Root() / "Content/Textures/grass.png.json"));
    EXPECT_EQ(BrowserContent::TypeOf(".\\content\\textures\\grass.png_copy.json"), "Texture");
    EXPECT_NE(content.DatabaseText().find("grass.png_copy.json"), std::string::npos);

    // A second duplicate would write the same bytes as the first, so the copy is changed to make
    // an overwrite visible.
    TestSupport::WriteFile(copy, "edited");
    LogCapture log;
    EXPECT_FALSE(ContentFiles::Duplicate(Grass));
    EXPECT_EQ(ReadFile(copy), "edited");
    EXPECT_TRUE(EditorTests::Logged(log, "already exists"));

    EXPECT_TRUE(ContentFiles::Duplicate(".\\Content\\Notes\\LICENSE"));
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Notes/LICENSE_Copy"));
    EXPECT_FALSE(ContentFiles::Duplicate(".\\EditorAssets\\Presets\\Thing.json"));
    EXPECT_FALSE(fs::exists(content.Root() / "EditorAssets/Presets/Thing_Copy.json"));
}

// A duplicate that fails half-way (a full disk; here, a file grown past the most this process may write)
// leaves no half copy in Content for the next start to index, and names the file and the reason. It
// runs in the test program started afresh (EXPECT_EXIT), whose most is then its own.
TEST(ContentFiles, ADuplicateThatFailsHalfWayLeavesNoHalfCopy)
{
    BrowserContent content;
    // 256 KiB against the limit of 64 KiB set below, so the copy begins well and then fails part
    // of the way through.
    content.Write("Content/Notes/Long.txt", std::string(256 * 1024, 'x'));
    const fs::path copy = content.Root() / "Content/Notes/Long_Copy.txt";
    const auto duplicateWithLittleRoom = [&]
    {
        // Passing the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
        // it lets the write fail with an error instead, the one that reads "File too large".
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 65536 bytes. An ordinary process cannot raise its hard
        // limit again, so this must not be set in the process that runs the other tests.
        const rlimit most{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &most);
        LogCapture log;
        const bool duplicated = ContentFiles::Duplicate(".\\Content\\Notes\\Long.txt");
        // Faults are collected as text because an EXPECT that failed in the child process would
        // not count in the parent's result.
        std::string wrong;
        if (duplicated)
            wrong += "the duplicate was reported as made; ";
        // The two names let through are the files that were there before; any other name is a
        // leftover, whatever it is called.
        for (const std::string& name : TestSupport::FileNames(copy.parent_path()))
            if (name != "LICENSE" && name != "Long.txt")
                wrong += name + " was left; ";
        // Exactly one problem entry may hold the file's name and exactly one the reason: none
        // would hide the failure, and two would report it twice.
        if (log.ProblemsHolding("Long.txt").size() != 1 || log.ProblemsHolding("File too large").size() != 1)
            wrong += "the failure was not named once with its reason; ";
        // The parent prints the child's error output when the exit code is not the expected one,
        // so this text tells which check failed.
        std::fputs(wrong.c_str(), stderr);
        // Ends the child at once, without destructors or exit handlers; code 0 is what EXPECT_EXIT
        // waits for below.
        std::_Exit(wrong.empty() ? 0 : 1);
    };
    EXPECT_EXIT(duplicateWithLittleRoom(), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(copy));
}

// A file goes together with its entry, while a folder goes only when it is empty, so deleting a
// folder can never take assets with it.
TEST(ContentFiles, DeleteRemovesFilesWithTheirEntryAndOnlyEmptyFolders)
{
    BrowserContent content;
    EXPECT_TRUE(ContentFiles::Delete(Torch));
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Archetypes/Torch.json"));
    EXPECT_EQ(content.DatabaseText().find("torch.json"), std::string::npos);
    EXPECT_TRUE(ContentFiles::Delete(".\\Content\\Empty"));
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Empty"));

    // Scenes and Content still hold files. The next three lie outside the content folder, the last
    // of them by a path that begins inside it and climbs out. Missing.json does not exist.
    for (const char* kept : {".\\Content\\Scenes", ".\\Content", ".\\EditorAssets\\Presets\\Thing.json", "Outside.txt",
                             ".\\Content\\..\\Outside.txt", ".\\Content\\Missing.json"})
    {
        LogCapture log;
        EXPECT_FALSE(ContentFiles::Delete(kept)) << kept;
        EXPECT_FALSE(log.Texts().empty()) << kept;
    }
    EXPECT_TRUE(fs::exists(content.Root() / "Content/Scenes/Main.json"));
    EXPECT_TRUE(fs::exists(content.Root() / "EditorAssets/Presets/Thing.json"));
    EXPECT_TRUE(fs::exists(content.Root() / "Outside.txt"));
    // Main.json lies in the folder whose deletion was refused. Had its entry been dropped before
    // the refusal, the type would read "Raw" here.
    EXPECT_EQ(BrowserContent::TypeOf(Main), "ScenePreset");
}

// A repository's placeholder (".gitkeep") and other hidden entries are no content: the browser's
// tiles and tree, both listed from here, never show them.
TEST(ContentFiles, AFolderIsListedWithoutItsHiddenEntries)
{
    BrowserContent content;
    // A hidden file at the top, one inside a listed folder, and a hidden folder with an ordinary
    // file in it.
    for (const char* hidden : {"Content/.gitkeep", "Content/Scenes/.Main.json.swp", "Content/.cache/Stone.json"})
    {
        // Content/.cache does not exist yet, and opening a stream for writing makes no folders.
        fs::create_directories((content.Root() / hidden).parent_path());
        std::ofstream(content.Root() / hidden) << "{}";
    }
    const auto names = [](const std::string& folder)
    {
        std::vector<std::string> listed;
        // Cut down to file names, because a path such as .\Content\Scenes starts with a dot itself
        // and would fail the checks below.
        for (const std::string& entry : ContentFiles::ListFolder(folder))
            listed.push_back(ContentFiles::FileName(entry));
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    const std::vector<std::string> top = names(".\\Content");
    // Without this check an empty listing would pass, as the loop after it would have nothing to
    // look at.
    EXPECT_TRUE(std::find(top.begin(), top.end(), "Scenes") != top.end());
    for (const std::string& name : top)
        EXPECT_NE(name.front(), '.') << name;
    const std::vector<std::string> scenes = names(".\\Content\\Scenes");
    EXPECT_TRUE(std::find(scenes.begin(), scenes.end(), "Main.json") != scenes.end());
    for (const std::string& name : scenes)
        EXPECT_NE(name.front(), '.') << name;
}

// The new folder has one fixed name, so a second call in the same place is refused and does not
// pick another name.
TEST(ContentFiles, NewFolderIsMadeOnceAndOnlyInTheContentFolder)
{
    BrowserContent content;
    EXPECT_TRUE(ContentFiles::NewFolder(".\\Content\\Scenes"));
    EXPECT_FALSE(ContentFiles::NewFolder(".\\Content\\Scenes"));
    EXPECT_TRUE(fs::is_directory(content.Root() / "Content/Scenes/New_Folder"));
    // Main.json and New_Folder make two; a third entry would mean that the refused call had made a
    // folder after all.
    EXPECT_EQ(std::distance(fs::directory_iterator(content.Root() / "Content/Scenes"), fs::directory_iterator()), 2);

    EXPECT_FALSE(ContentFiles::NewFolder(".\\EditorAssets"));
    // A missing parent is refused as well, and is not created on the way.
    EXPECT_FALSE(ContentFiles::NewFolder(".\\Content\\Missing"));
    EXPECT_FALSE(fs::exists(content.Root() / "EditorAssets/New_Folder"));
    EXPECT_FALSE(fs::exists(content.Root() / "Content/Missing"));
}

namespace
{
    // A window of the editor that only keeps its name.
    struct Named : EDITOR::EditorWindow
    {
        explicit Named(const std::string& name) : EditorWindow(name, true) {}
        void DoDraw() override {}
        void DoSave() override {}
    };

    // A scene naming the torch archetype in every form a file may (and two texts that only look alike).
    constexpr const char* Garden = R"({
    "Data": {
        "a": {"Data": ".\\content\\archetypes\\torch.json", "Type": "Archetype"},
        "b": {"Data": "Torch.json"},
        "c": {"Data": "./Content/Archetypes/Torch.json"},
        "d": {"Data": "torchlight.json"},
        "e": {"Data": ".\\content\\archetypes\\torch.json.bak"}
    },
    "Type": "ScenePreset"
}
)";
}

// Renaming or moving a file rewrites every file that named it, in the form it was named, and
// nothing else of them; the loaded asset, the windows that show it and the open assets follow.
TEST(ContentFiles, RenameAndMoveKeepEveryReferenceToTheFile)
{
    BrowserContent content;
    content.Write("Content/Scenes/Garden.json", Garden);
    // A copy the editor keeps outside Content. A rename updates it like any other file, but the
    // delete question at the end of this test leaves it out.
    content.Write("EditorAssets/Temp/0AddGarden.json", R"({"Data": {"a": {"Data": "torch.json"}}, "Type": "Archetype"})");
    AssetDatabase::Get().Load();
    // Loaded before the rename, so that the same object can be asked for its name afterwards.
    void* torch = AssetManager::Get().GetAsset("torch.json");
    ASSERT_NE(torch, nullptr);

    EDITOR::Editor editor;
    // Rename and MoveIntoFolder are given no editor; they reach the docks, windows and open assets
    // through the active one.
    EDITOR::Editor::SetActive(&editor);
    std::vector<std::string> docksRenamed;
    editor.dockRenamed = [&](const std::string& from, const std::string& to) { docksRenamed.push_back(from + ">" + to); };
    // One dock with two windows: one is named by the path alone, the other has the path after a
    // "Properties##" prefix. Both names must follow the file.
    editor.AddWindow("Torch.json", std::make_shared<Named>(Torch));
    editor.AddWindow("Torch.json", std::make_shared<Named>(std::string("Properties##") + Torch));
    editor.preferences.OpenAssets = {Torch, "MainScene.json"};

    LogCapture log;
    ASSERT_TRUE(ContentFiles::Rename(Torch, "Lantern"));
    std::string expected = Garden;
    // Each form keeps its own spelling: the lower-case path gets lantern.json, while "Torch.json"
    // and the path with forward slashes get Lantern.json. Entries d and e are not in the list, so
    // torchlight.json and torch.json.bak must come through unchanged.
    for (auto [from, to] : {std::pair{"archetypes\\\\torch.json\"", "archetypes\\\\lantern.json\""},
                            {"\"Torch.json\"", "\"Lantern.json\""},
                            {"Archetypes/Torch.json", "Archetypes/Lantern.json"}})
        expected.replace(expected.find(from), std::string(from).size(), to);
    EXPECT_EQ(ReadFile(content.Root() / "Content/Scenes/Garden.json"), expected);
    // Here the bare name was in lower case, and so is its replacement.
    EXPECT_EQ(ReadFile(content.Root() / "EditorAssets/Temp/0AddGarden.json"),
              R"({"Data": {"a": {"Data": "lantern.json"}}, "Type": "Archetype"})");
    EXPECT_TRUE(log.Contains("[Message]: Renamed .\\Content\\Archetypes\\Torch.json to "
                             ".\\Content\\Archetypes\\Lantern.json; updated the references in 2 files: "
                             ".\\Content\\Scenes\\Garden.json, .\\EditorAssets\\Temp\\0AddGarden.json"))
        << log.Texts().back();
    EXPECT_EQ(AssetManager::Get().GetAssetName(torch), ".\\content\\archetypes\\lantern.json");
    const Dock* dock = editor.FindDock("Lantern.json");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windows[0]->name, ".\\Content\\Archetypes\\Lantern.json");
    EXPECT_EQ(dock->windows[1]->name, "Properties##.\\Content\\Archetypes\\Lantern.json");
    // The dock is reported once, although two of its windows were renamed.
    EXPECT_EQ(docksRenamed, std::vector<std::string>{"Torch.json>Lantern.json"});
    EXPECT_EQ(editor.preferences.OpenAssets, (std::vector<std::string>{".\\Content\\Archetypes\\Lantern.json", "MainScene.json"}));

    // Moved: the paths follow; the file name alone still names it.
    ASSERT_TRUE(ContentFiles::MoveIntoFolder(".\\Content\\Archetypes\\Lantern.json", ".\\Content\\Scenes"));
    const std::string moved = ReadFile(content.Root() / "Content/Scenes/Garden.json");
    // Only the folder part changes, again in the spelling found: archetypes becomes scenes here,
    // and Archetypes becomes Scenes in the form with forward slashes.
    EXPECT_NE(moved.find(R"(".\\content\\scenes\\lantern.json")"), std::string::npos) << moved;
    EXPECT_NE(moved.find(R"("./Content/Scenes/Lantern.json")"), std::string::npos) << moved;
    EXPECT_NE(moved.find(R"("Lantern.json")"), std::string::npos) << moved;
    EXPECT_NE(moved.find(R"("torchlight.json")"), std::string::npos) << moved;
    // The dock found after the rename is still the right one, since a move keeps the file name
    // that the dock is called by.
    EXPECT_EQ(dock->windows[0]->name, ".\\Content\\Scenes\\Lantern.json");

    // The delete question names the files that use it (the editor's undo copies are not the user's).
    EXPECT_EQ(AssetReferences::FilesNaming(".\\Content\\Scenes\\Lantern.json"),
              std::vector<std::string>{".\\Content\\Scenes\\Garden.json"});
    EXPECT_TRUE(AssetReferences::FilesNaming(Main).empty());
    // The editor is a local object, so the active pointer must be cleared before it goes out of
    // scope.
    EDITOR::Editor::SetActive(nullptr);
}

// Scripts and config files name things in words of their own: a rename rewrites none of them, but
// says which of their lines name the old file, and the delete question lists them too.
TEST(ContentFiles, ARenameNamesTheScriptAndConfigLinesThatStillNameTheOldFile)
{
    BrowserContent content;
    const char* cellar = ".\\Content\\Scenes\\Cellar.json";
    // A line counts when it holds the name as a whole word in any letter case. The first does so
    // in a comment, the second as a string and as a key, the fourth inside a path. The third has
    // only longer words (CELLARS, saltcellar, Cellar_Door) and must not be listed.
    const std::string greeter = "-- F2 switches to the cellar and back\n"
                                "local SCENES = { mainscene = \"Cellar\", cellar = \"MainScene\" }\n"
                                "local CELLARS, saltcellar, Cellar_Door = 2, 1, 0\n"
                                "Load(\"./Content/Scenes/Cellar.json\")\n";
    const std::string config = "bind KEY_SPACE Jump\n  bindcmd KEY_F3 switch CELLAR  \n";
    content.Write("Content/Scenes/Cellar.json", R"({"Type": "ScenePreset", "Data": {}})");
    content.Write("Content/Scripts/Greeter.lua", greeter);
    content.Write("Content/config.cfg", config);
    content.Write("Content/Notes/cellar.txt", "Cellar"); // neither a script nor a config file
    AssetDatabase::Get().Load();

    using Line = AssetReferences::NamingLine;
    const auto found = AssetReferences::ScriptLinesNaming(cellar);
    // Line numbers start at 1. Greeter.lua comes before config.cfg because the pairs are sorted by
    // character code, where a capital S precedes a small c.
    const std::vector<std::pair<std::string, int>> expected = {
        {".\\Content\\Scripts\\Greeter.lua", 1}, {".\\Content\\Scripts\\Greeter.lua", 2},
        {".\\Content\\Scripts\\Greeter.lua", 4}, {".\\Content\\config.cfg", 2}};
    std::vector<std::pair<std::string, int>> places;
    for (const Line& line : found)
        places.emplace_back(line.file, line.line);
    // Sorted so that the test does not depend on the order in which the files are searched.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, expected);
    const auto configLine = std::find_if(found.begin(), found.end(), [](const Line& l) { return l.line == 2 && l.file.find("config") != std::string::npos; });
    ASSERT_NE(configLine, found.end());
    // The line's text is shown without the blanks around it; the file has two before bindcmd and
    // two after CELLAR.
    EXPECT_EQ(AssetReferences::Describe(*configLine), ".\\Content\\config.cfg:2: bindcmd KEY_F3 switch CELLAR");

    LogCapture log;
    ASSERT_TRUE(ContentFiles::Rename(cellar, "Cellar2"));
    // Even the path in the script's fourth line stays as written, although the same path in a
    // scene file would be rewritten.
    EXPECT_EQ(ReadFile(content.Root() / "Content/Scripts/Greeter.lua"), greeter);
    EXPECT_EQ(ReadFile(content.Root() / "Content/config.cfg"), config);
    // Three lines of the script and one of the config file make the four. The names are given
    // without .json, the way most of these lines write them.
    const std::string warning = "[Warning]: .\\Content\\Scenes\\Cellar.json is now .\\Content\\Scenes\\Cellar2.json, "
                                "but scripts and config files are not rewritten: 4 lines still name \"Cellar\" "
                                "(change them to \"Cellar2\"): ";
    ASSERT_TRUE(EditorTests::Logged(log, warning)) << log.Texts().back();
    // These lines were found before the rename and still read the same, so each must appear in the
    // warning just as it is described here.
    for (const Line& line : found)
        EXPECT_TRUE(EditorTests::Logged(log, AssetReferences::Describe(line))) << AssetReferences::Describe(line);

    // A file no script names is renamed without a word about scripts; a script's own lines are not
    // listed when it is renamed.
    LogCapture quiet;
    ASSERT_TRUE(ContentFiles::Rename(Torch, "Lantern"));
    content.Write("Content/Scripts/Lamp.lua", "Lamp = {}\n");
    AssetDatabase::Get().Load();
    ASSERT_TRUE(ContentFiles::Rename(".\\Content\\Scripts\\Lamp.lua", "Lantern2"));
    // Looked for in the second capture, which began after the cellar's warning; the first one
    // holds that text already.
    EXPECT_FALSE(EditorTests::Logged(quiet, "not rewritten"));
}

// A door's saved `scene` field holds the scene by the name its script reads, and overrides the
// script's default: no rename can follow such a word, so the rename's warning lists the field by
// file and entity. A field naming the file by path is rewritten instead and not listed.
TEST(ContentFiles, ARenameNamesTheSavedScriptFieldsThatStillHoldTheOldName)
{
    BrowserContent content;
    // The value goes into the JSON as it is, so it must contain no quotes or backslashes.
    const auto field = [](const char* value) { return "{\"Type\": \"string\", \"Data\": \"" + std::string(value) + "\"}"; };
    // Builds an archetype with a single script component. The fields are the inside of its
    // ScriptData object, name and value pairs with commas between them.
    const auto entity = [](const char* name, const std::string& fields)
    {
        return R"({"Type": "Archetype", "Data": {"name": {"Data": ")" + std::string(name) +
               R"("}, "components": {"Data": [{"Type": "ScriptComponent", "Embedded": true, "Data": {"Data": )"
               R"({"Type": "ScriptData", "Data": {)" + fields + "}}}}]}}}";
    };
    content.Write("Content/Scenes/Cellar.json", R"({"Type": "ScenePreset", "Data": {}})");
    content.Write("Content/Scenes/Attic.json", R"({"Type": "ScenePreset", "Data": {}})");
    // One entity covers the cases: scene holds the name as a word and is listed, next holds a path
    // and is rewritten, note holds the longer word Cellars and is passed over, above names another
    // scene for the last part of the test, and count is a number.
    content.Write("Content/Scenes/Hall.json",
                  R"({"Type": "ScenePreset", "Data": {"entities": {"Data": [)" +
                      entity("Cellar Door", "\"scene\": " + field("Cellar") + ", \"next\": " +
                                                field("./Content/Scenes/Cellar.json") + ", \"note\": " +
                                                field("Cellars") + ", \"above\": " + field("Attic") +
                                                R"(, "count": {"Type": "int", "Data": 3})") +
                      "]}}}");
    // The name also counts as one word of a longer text and in capitals, so this field is listed.
    content.Write("Content/Archetypes/Door.json", entity("Door", "\"target\": " + field("CELLAR to the left")));
    AssetDatabase::Get().Load();

    const char* cellar = ".\\Content\\Scenes\\Cellar.json";
    std::vector<std::string> described;
    for (const AssetReferences::NamingLine& line : AssetReferences::ScriptFieldsNaming(cellar))
        described.push_back(AssetReferences::Describe(line));
    // Compared without sorting, so the order is part of the result: the archetype's field comes
    // before the scene's.
    const std::vector<std::string> expected = {
        ".\\Content\\Archetypes\\Door.json: \"Door\": target = \"CELLAR to the left\"",
        ".\\Content\\Scenes\\Hall.json: \"Cellar Door\": scene = \"Cellar\""};
    EXPECT_EQ(described, expected);

    LogCapture log;
    ASSERT_TRUE(ContentFiles::Rename(cellar, "Vault"));
    const std::string hall = ReadFile(content.Root() / "Content/Scenes/Hall.json");
    EXPECT_NE(hall.find("\"./Content/Scenes/Vault.json\""), std::string::npos) << hall;
    // The same entity now holds the new path and the old word side by side; the word is left for
    // the user to change.
    EXPECT_NE(hall.find("\"Cellar\""), std::string::npos) << hall;
    // The two are Door's target and the scene field of Cellar Door. The sentence names saved
    // script fields among what is not rewritten, which the warning for script and config lines
    // alone does not.
    ASSERT_TRUE(EditorTests::Logged(log, "[Warning]: .\\Content\\Scenes\\Cellar.json is now .\\Content\\Scenes\\Vault.json, "
                                         "but scripts, config files and saved script fields are not rewritten: "
                                         "2 saved script fields still name \"Cellar\" (change them to \"Vault\"): "))
        << log.Texts().back();
    for (const std::string& line : expected)
        EXPECT_TRUE(EditorTests::Logged(log, line)) << line;

    // Named by a saved field alone: the rename does not say that nothing names it.
    LogCapture attic;
    ASSERT_TRUE(ContentFiles::Rename(".\\Content\\Scenes\\Attic.json", "Loft"));
    EXPECT_TRUE(EditorTests::Logged(attic, "no file named it by its path or file name"));
    // With a single field the message turns to the singular: "field still names" and "change it".
    EXPECT_TRUE(EditorTests::Logged(attic, "1 saved script field still names \"Attic\" (change it to \"Loft\"): "
                                           ".\\Content\\Scenes\\Hall.json: \"Cellar Door\": above = \"Attic\""));
}
