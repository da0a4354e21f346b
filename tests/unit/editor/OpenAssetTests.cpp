/*
 * Opens files through OpenAsset and checks where they end up. Scripts go to an external program,
 * which LaunchRecorder replaces in most of the script tests; indexed assets go to windows in docks
 * of the active Editor, which OpenAssetTest provides. The asset tests write their files into the
 * temporary browser content, have the AssetDatabase index them, open them and then read the dock
 * and window names. Indexing has to come before opening, because a file that the database does not
 * know opens nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "BrowserContent.h"
#include "assets/AssetDatabase.h"
#include "editor/AssetWindow.h"
#include "editor/BehaviorTreeEditor.h"
#include "editor/DockView.h"
#include "editor/Editor.h"
#include "editor/ShapeWindow.h"
#include "editor/OpenAsset.h"
#include "engine/platform/ContentPath.h"

namespace fs = std::filesystem;
using namespace EDITOR;
using EditorTests::BrowserContent;
using Paths = std::vector<std::string>;

namespace OpenAssetTestsLocal
{
    // Records what would be started instead of starting it.
    class LaunchRecorder
    {
    public:
        LaunchRecorder()
        {
            // The launcher is global state and the lambda holds this, so the recorder must stay in
            // place until its destructor has taken the lambda out again. The 0 returned stands for
            // a successful start.
            SetProgramLauncher(
                [this](const Paths& arguments)
                {
                    launched.push_back(arguments);
                    return 0;
                });
        }
        ~LaunchRecorder() { SetProgramLauncher(nullptr); }
        std::vector<Paths> launched;
    };

    std::string Absolute(const char* relative)
    {
        // Resolved against the current directory, so the result depends on where the process is at
        // the time of the call.
        return fs::absolute(relative).string();
    }
} // namespace
using namespace OpenAssetTestsLocal;

TEST(OpenAssetScripts, OnlyExactLuaExtensionsGoToTheCodeEditorAsOneArgument)
{
    BrowserContent content;
    content.Write("Content/Scripts/Loud.LUA", "");
    content.Write("Content/Scripts/a b;$(touch x)&.lua", "");
    // The value is split at spaces, so the program and its option arrive as two arguments ahead of
    // the path.
    TestSupport::ScopedEnvironment visual("VISUAL", "code --wait");
    LaunchRecorder recorder;

    OpenAsset(".\\Content\\Scripts\\Gate.lua", false);
    OpenAsset(".\\Content\\Scripts\\Loud.LUA", false);
    OpenAsset(".\\Content\\Notes\\LICENSE", false);
    OpenAsset(".\\Content\\Scripts\\a b;$(touch x)&.lua", true);
    // This path climbs out of the content directory. Neither it, the upper-case extension nor the
    // file without one starts a program, so five calls leave two launches.
    OpenAsset(".\\Content\\..\\Outside.lua", false);

    EXPECT_EQ(recorder.launched, (std::vector<Paths>{
                                     {"code", "--wait", Absolute("Content/Scripts/Gate.lua")},
                                     {"code", "--wait", Absolute("Content/Scripts/a b;$(touch x)&.lua")},
                                 }));
}

TEST(OpenAssetScripts, TheEditorComesFromVisualThenEditor)
{
    // VISUAL wins when both are set, and an empty VISUAL counts as unset. Runs of spaces and those
    // at the ends yield no empty arguments: the second row splits into kate and -n. With neither
    // set the command is empty.
    const struct
    {
        const char* visual;
        const char* editor;
        Paths command;
    } cases[] = {
        {"gvim -f", "nano", {"gvim", "-f"}},
        {nullptr, "  kate  -n ", {"kate", "-n"}},
        {"", "nano", {"nano"}},
        {nullptr, nullptr, {}},
    };
    for (const auto& c : cases)
    {
        // Scoped to one pass of the loop, so a row does not see the values of the row before.
        TestSupport::ScopedEnvironment visual("VISUAL", c.visual);
        TestSupport::ScopedEnvironment editor("EDITOR", c.editor);
        EXPECT_EQ(CodeEditorCommand(), c.command) << (c.visual ? c.visual : "(unset)");
    }

    BrowserContent content;
    TestSupport::ScopedEnvironment visual("VISUAL", nullptr);
    TestSupport::ScopedEnvironment editor("EDITOR", nullptr);
    LaunchRecorder recorder;
    TestSupport::LogCapture log;
    OpenAsset(".\\Content\\Scripts\\Gate.lua", false);
    EXPECT_TRUE(recorder.launched.empty());
    EXPECT_TRUE(EditorTests::Logged(log, "set VISUAL or EDITOR"));
}

TEST(OpenAssetScripts, TheProgramReceivesThePathUntouchedByAnyShell)
{
    BrowserContent content;
    // Holds a quote, two forms of command substitution, a separator, a pipe and spaces: a shell
    // that parsed it would split the name or run part of it.
    const std::string name = "it's $(touch pwned) `id` ; x | y.lua";
    content.Write("Content/Scripts/" + name, "");
    // The script writes its arguments one to a line into args.txt beside itself, so the number of
    // lines shows how many it was given.
    content.Write("record.sh",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
    fs::permissions(content.Root() / "record.sh", fs::perms::owner_all);
    // The path of the script becomes the command and is split at spaces like any other, so the
    // directory must not contain one. No recorder is set here: the program really runs.
    TestSupport::ScopedEnvironment visual("VISUAL", (content.Root() / "record.sh").c_str());

    OpenAsset(".\\Content\\Scripts\\" + name, false); // waits for the program

    // Exactly one line, the whole path: the name was neither split nor altered on its way.
    EXPECT_EQ(TestSupport::ReadFile(content.Root() / "args.txt"), Absolute(("Content/Scripts/" + name).c_str()) + "\n");
    EXPECT_FALSE(fs::exists(content.Root() / "pwned"));
}

namespace OpenAssetTestsLocal
{
    // The browser's content and an active editor whose docks the opener fills.
    class OpenAssetTest : public ::testing::Test
    {
    protected:
        // The active editor is a global pointer to a member of this fixture, so the destructor
        // clears it before that member goes away.
        OpenAssetTest() { Editor::SetActive(&editor); }
        ~OpenAssetTest() override { Editor::SetActive(nullptr); }

        // The names of the dock's windows in order; empty when there is no such dock.
        Paths WindowsOf(const std::string& dockName)
        {
            Paths names;
            // A missing dock and a dock without windows give the same empty list; a test that has
            // to tell them apart must call FindDock itself.
            if (Dock* dock = editor.FindDock(dockName))
                for (const auto& window : dock->windows)
                    names.push_back(window->name);
            return names;
        }

        // Declared before the editor, so the files are still there while the editor and its
        // windows are destroyed.
        BrowserContent content;
        Editor editor;
    };
} // namespace
using namespace OpenAssetTestsLocal;

TEST_F(OpenAssetTest, ASceneOpensItsLevelEditorWithCompanionsOnceInADockNamedAfterItsFile)
{
    const std::string scene = ".\\Content\\Scenes\\Main.json";
    OpenAsset(scene, false);
    const Paths expected{scene, "Properties##" + scene, "Outliner##" + scene, "ContentBrowser##Main.json",
                         "LogWindow##" + scene};
    EXPECT_EQ(WindowsOf("Main.json"), expected);
    ASSERT_EQ(editor.docks.size(), 1u);
    EXPECT_TRUE(editor.docks[0].secondary);
    EXPECT_FALSE(editor.docks[0].assetWindow);
    // Holding the pointer lets the later check tell the same level editor from a new one with an
    // equal name.
    const auto level = editor.docks[0].windows[0];

    // Again, and again after a companion was closed: the same level editor, the companion back.
    OpenAsset(scene, false);
    // Index 2 is the Outliner, as in the expected list.
    editor.docks[0].windows.erase(editor.docks[0].windows.begin() + 2);
    OpenAsset(scene, false);
    EXPECT_EQ(editor.docks.size(), 1u);
    EXPECT_EQ(editor.docks[0].windows[0], level);
    // Both lists are sorted because the reopened companion need not return to its old position;
    // only the set of names matters.
    Paths reopened = WindowsOf("Main.json");
    std::sort(reopened.begin(), reopened.end());
    Paths sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(reopened, sorted);
    // The scene was opened three times and must still be remembered once.
    EXPECT_EQ(std::count(editor.preferences.OpenAssets.begin(), editor.preferences.OpenAssets.end(), scene), 1);
}

TEST_F(OpenAssetTest, EachKindOpensItsWindowsOnceAndForcedOnesOpenAnAssetWindow)
{
    content.Write("Content/Trees/Guard.json", R"({"Type": "BehaviorTree", "Data": {}})");
    content.Write("Content/Particles/Sparks.json", R"({"Type": "ParticleEmitter", "Data": {}})");
    content.Write("Content/Shapes/Wedge.json", R"({"Type": "ShapeData", "Data": {}})");
    content.Write("Content/Trees/Forced.json", R"({"Type": "BehaviorTree", "Data": {}})");
    // The files above were written after the content was set up, so the database learns of them
    // only through this scan.
    AssetDatabase::Get().ScanDirectory(".\\Content");

    const struct
    {
        std::string path;
        bool force;
        std::string dock;
        Paths windows;
        bool assetWindowDock;
        bool assetWindow; // the first window is an asset window
    } cases[] = {
        {".\\Content\\Trees\\Guard.json", false, "Guard.json",
         {".\\Content\\Trees\\Guard.json", "##EditorProperties.\\Content\\Trees\\Guard.json"}, false, false},
        {".\\Content\\Particles\\Sparks.json", false, "Sparks.json",
         {".\\Content\\Particles\\Sparks.json", "EmitterDetails##.\\Content\\Particles\\Sparks.json"}, false, false},
        {".\\Content\\Shapes\\Wedge.json", false, "Wedge.json", {".\\Content\\Shapes\\Wedge.json"}, false, false},
        {".\\Content\\Archetypes\\Torch.json", false, "Torch.json", {".\\Content\\Archetypes\\Torch.json"}, true, true},
        {".\\Content\\Trees\\Forced.json", true, "Forced.json", {".\\Content\\Trees\\Forced.json"}, true, true},
        {".\\Content\\Scenes\\Main.json", true, "Main.json", {".\\Content\\Scenes\\Main.json"}, true, true},
    };
    for (const auto& c : cases)
    {
        OpenAsset(c.path, c.force);
        // The second call must find the windows already open; a duplicate would lengthen the list
        // compared in the next line.
        OpenAsset(c.path, c.force);
        EXPECT_EQ(WindowsOf(c.dock), c.windows) << c.path;
        Dock* dock = editor.FindDock(c.dock);
        ASSERT_NE(dock, nullptr) << c.path;
        EXPECT_TRUE(dock->secondary) << c.path;
        // The dock's flag and the kind of its first window are checked apart: forcing sets both
        // for a scene or a tree, while Torch.json gets both without force.
        EXPECT_EQ(dock->assetWindow, c.assetWindowDock) << c.path;
        EXPECT_EQ(std::dynamic_pointer_cast<AssetWindow>(dock->windows.front()) != nullptr, c.assetWindow) << c.path;
    }
    EXPECT_NE(std::dynamic_pointer_cast<BehaviorTreeEditor>(editor.FindDock("Guard.json")->windows.front()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<ShapeWindow>(editor.FindDock("Wedge.json")->windows.front()), nullptr);
    // One dock per row: the repeated calls made no more.
    EXPECT_EQ(editor.docks.size(), std::size(cases));

    // The tree open in its editor is not opened a second time in an asset window, nor the other way.
    OpenAsset(".\\Content\\Trees\\Guard.json", true);
    OpenAsset(".\\Content\\Trees\\Forced.json", false);
    EXPECT_EQ(WindowsOf("Guard.json").size(), 2u);
    EXPECT_EQ(WindowsOf("Forced.json").size(), 1u);
}

TEST_F(OpenAssetTest, FilesOfOneNameOpenInDocksOfTheirOwnWhoseTitlesNameTheirFolders)
{
    content.Write("Content/Levels/Scenes/Crate.json", R"({"Type": "ScenePreset", "Data": {}})");
    content.Write("Content/Props/Scenes/Crate.json", R"({"Type": "Archetype", "Data": {}})");
    content.Write("Content/Crate.json", R"({"Type": "Archetype", "Data": {}})");
    AssetDatabase::Get().ScanDirectory(".\\Content");
    // Two of the folders are both called Scenes, so the last folder alone could not tell these
    // files apart.
    const Paths files{".\\Content\\Levels\\Scenes\\Crate.json", ".\\Content\\Props\\Scenes\\Crate.json",
                      ".\\Content\\Crate.json"};
    // Each file opened as the browser writes its path, and again as its key and with the other separator.
    for (const std::string& file : files)
    {
        OpenAsset(file, false);
        std::string key = AssetDatabase::GetRelativePath(file), slashes = file;
        std::replace(slashes.begin(), slashes.end(), '\\', '/');
        OpenAsset(key, false);
        // Forced as well, and still no new window: nine calls in three spellings must leave three
        // docks.
        OpenAsset(slashes, true);
    }

    ASSERT_EQ(editor.docks.size(), 3u);
    // Only the first window is compared, as a scene brings companions; the two archetypes have one
    // window each.
    EXPECT_EQ(WindowsOf("Crate.json").front(), files[0]);
    EXPECT_EQ(WindowsOf("Crate.json (Props/Scenes)"), Paths{files[1]});
    EXPECT_EQ(WindowsOf("Crate.json (Content)"), Paths{files[2]});
    // The pointers go into editor.docks, so they are collected after the last dock has been added.
    std::vector<Dock*> docks;
    for (Dock& dock : editor.docks)
        docks.push_back(&dock);
    // ImGui shows what stands before ### and builds the identity from what follows, so the first
    // dock can gain a folder in its title and still be the same tab.
    EXPECT_EQ(DockView::DockLabels(editor, docks),
              (Paths{"Crate.json (Levels/Scenes)###Crate.json",
                     "Crate.json (Props/Scenes)###Crate.json (Props/Scenes)",
                     "Crate.json (Content)###Crate.json (Content)"}));

    // A dock keeps its name when its document comes to show another file (a file moved away): a file
    // of that name and folder still gets a dock of its own.
    editor.docks[1].windows.front()->Rename(files[2]);
    // The second dock now shows Content/Crate.json but is still called after Props/Scenes. The
    // name wanted for files[1] is therefore taken, and a 2 is appended.
    EXPECT_EQ(editor.NewDockName(*Platform::ContentPath(files[1])), "Crate.json (Props/Scenes) 2");
}

TEST_F(OpenAssetTest, FilesWithoutAnEditorOpenNothing)
{
    content.Write("Content/Scenes/Loud.JSON", R"({"Type": "ScenePreset", "Data": {}})");
    content.Write("Content/Scenes/Unindexed.json", R"({"Type": "ScenePreset", "Data": {}})"); // written after the scan
    content.Write("Content/Odd.json", R"({"Type": "NoSuchType", "Data": {}})");
    // Indexed by hand, so it is the unknown type that stops it and not a missing index entry;
    // Plain.json below is indexed for the same reason and has an array where an object is
    // expected.
    AssetDatabase::Get().AddFile(".\\Content\\Odd.json");
    content.Write("Content/Plain.json", R"([1, 2])");
    AssetDatabase::Get().AddFile(".\\Content\\Plain.json");

    for (const char* path : {".\\Content\\Scenes\\Loud.JSON", ".\\Content\\Scenes\\Unindexed.json",
                             ".\\Content\\Odd.json", ".\\Content\\Plain.json", ".\\Content\\Textures\\grass.png",
                             ".\\Content\\Notes\\LICENSE", ".\\Content\\Missing.json"})
    {
        OpenAsset(path, false);
        // Force must not help either: it selects an asset window for a file that can be opened,
        // but makes no other file openable.
        OpenAsset(path, true);
        EXPECT_TRUE(editor.docks.empty()) << path;
    }

    // Without an editor nothing opens either, and nothing fails.
    Editor::SetActive(nullptr);
    // This scene opens in the tests above, so the missing active editor is the only reason that
    // nothing happens here.
    OpenAsset(".\\Content\\Scenes\\Main.json", false);
    EXPECT_TRUE(editor.docks.empty());
}
