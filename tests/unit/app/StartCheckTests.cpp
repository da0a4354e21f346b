#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Entry.h"
#include "app/StartCheck.h"
#include "editor/MainModule.h"
#include "engine/platform/ContentPath.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace
{
    const char* const StartCheckTextFiles[] = {"Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf",
                                     "Content/RawAssets/Shaders/TextShader_Vertex.glsl",
                                     "Content/RawAssets/Shaders/TextShader_Fragment.glsl"};

    void PutStartFile(const fs::path& folder, const std::string& file, const std::string& text = "x")
    {
        fs::create_directories((folder / file).parent_path());
        TestSupport::WriteFile(folder / file, text);
    }

    // What a whole install holds of what the checks look for: the text's files, the entry scene and the
    // editor's icons, each preset naming its image as the shipped ones do.
    void PutWholeInstall(const fs::path& folder)
    {
        for (const char* file : StartCheckTextFiles)
            PutStartFile(folder, file);
        PutStartFile(folder, "Content/Scenes/MainScene.json", "{}");
        for (std::string file : EDITOR::MainModule::StartFiles())
        {
            std::replace(file.begin(), file.end(), '\\', '/');
            const fs::path path(file);
            if (path.extension() != ".json")
            {
                PutStartFile(folder, file);
                continue;
            }
            // Named in lower case, as the shipped presets name their images.
            const nlohmann::json preset = {
                {"Type", "Texture"},
                {"Data",
                 {{"tex",
                   {{"Data", ".\\editorassets\\icons\\" + Platform::ToLowerAscii(path.stem().string()) + ".png"}}}}}};
            PutStartFile(folder, file, preset.dump());
            PutStartFile(folder, "EditorAssets/Icons/" + path.stem().string() + ".png");
        }
    }

    StartCheck::Needs GameNeeds(const std::string& argument = {})
    {
        StartCheck::Needs needs = Entry::ContentNeeds("the game");
        needs.entryScene = true;
        needs.entryArgument = argument;
        return needs;
    }

    StartCheck::Needs EditorNeeds()
    {
        StartCheck::Needs needs = Entry::ContentNeeds("the editor");
        needs.paths.push_back("EditorAssets/");
        for (const std::string& file : EDITOR::MainModule::StartFiles())
            needs.paths.push_back(file);
        return needs;
    }
}

// A half-copied install is refused by the first thing it lacks, as the line names it: the text's files, the
// entry scene the start would switch to (named by the argument, else by config.cfg, else MainScene), and the
// editor's own icons with their images. What a program runs without is not looked for.
TEST(StartCheck, AFolderLacksTheFirstFileItsProgramCannotStartWithout)
{
    struct Case
    {
        const char* what;
        StartCheck::Needs needs;
        std::function<void(const fs::path&)> change; // made to a whole install
        std::string lacks;
    };
    const auto remove = [](const char* file) { return [file](const fs::path& folder) { fs::remove_all(folder / file); }; };
    const auto config = [](const std::string& text) {
        return [text](const fs::path& folder) { PutStartFile(folder, "Content/config.cfg", text); };
    };
    const auto nothing = [](const fs::path&) {};
    const std::string lackedByTheGame = "lacks the entry scene mainscene.json";
    const std::vector<Case> cases = {
        {"whole, for the game", GameNeeds(), nothing, ""},
        {"whole, for the editor", EditorNeeds(), nothing, ""},
        {"no Content", GameNeeds(), remove("Content"), "has no Content folder"},
        {"no font", GameNeeds(), remove("Content/RawAssets/fonts"),
         "lacks Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf"},
        {"no fragment shader, nor EditorAssets: the first in order", EditorNeeds(),
         [](const fs::path& folder) {
             fs::remove(folder / "Content/RawAssets/Shaders/TextShader_Fragment.glsl");
             fs::remove_all(folder / "EditorAssets");
         },
         "lacks Content/RawAssets/shaders/TextShader_Fragment.glsl"},
        {"only the text's files, for the game", GameNeeds(), remove("Content/Scenes"), lackedByTheGame},
        {"only the text's files, for the editor", EditorNeeds(),
         [](const fs::path& folder) {
             fs::remove_all(folder / "Content/Scenes");
             fs::remove_all(folder / "EditorAssets");
         },
         "has no EditorAssets folder"},
        {"the entry scene in any case, anywhere in Content", GameNeeds(),
         [](const fs::path& folder) {
             fs::remove_all(folder / "Content/Scenes");
             PutStartFile(folder, "Content/levels/MAINSCENE.JSON", "{}");
         },
         ""},
        {"an argument naming a scene that is not there", GameNeeds("Nowhere"), nothing,
         "lacks the entry scene nowhere.json, which the first argument names"},
        {"an argument naming the scene by its folder", GameNeeds("Scenes/MainScene"), nothing, ""},
        {"config.cfg setting a scene that is not there", GameNeeds(), config("log hi\nset entry Cellar\n"),
         "lacks the entry scene cellar.json, which config.cfg sets"},
        {"config.cfg setting one through a script it runs", GameNeeds(),
         [](const fs::path& folder) {
             PutStartFile(folder, "Content/config.cfg", "run more.cfg\n");
             PutStartFile(folder, "Content/more.cfg", "set entry Cellar\n");
         },
         "lacks the entry scene cellar.json, which config.cfg sets"},
        {"config.cfg setting a scene that is there, without MainScene", GameNeeds(),
         [](const fs::path& folder) {
             fs::remove_all(folder / "Content/Scenes");
             PutStartFile(folder, "Content/Scenes/Cellar.json", "{}");
             PutStartFile(folder, "Content/config.cfg", "set entry Cellar\n");
         },
         ""},
        {"the argument winning over config.cfg", GameNeeds("MainScene"), config("set entry Nowhere\n"), ""},
        {"a comment naming a scene", GameNeeds(), config("// set entry Nowhere\nSet entry Nowhere\n"), ""},
        {"the editor without MainScene, which it makes", EditorNeeds(), remove("Content/Scenes"), ""},
        {"an icon of the toolbar", EditorNeeds(), remove("EditorAssets/SelectionIcon.png"),
         "lacks EditorAssets/SelectionIcon.png"},
        {"an icon's image", EditorNeeds(), remove("EditorAssets/Icons/PlayIcon.png"),
         "lacks editorassets/icons/playicon.png, the image of EditorAssets/Presets/PlayIcon.json"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir install;
        PutWholeInstall(install.Path());
        c.change(install.Path());
        EXPECT_EQ(StartCheck::Lacks(c.needs, install.Path()).what, c.lacks);
    }
}

// The line names the working directory and the install folder it looked in (the executable's): start from
// there when it holds what the working directory lacks; else it is no whole install, and the line says so.
TEST(StartCheck, TheRefusalNamesTheInstallFolderAndWhetherItIsWhole)
{
    TestSupport::TempDir root;
    const fs::path whole = root.Path() / "whole";
    const fs::path half = root.Path() / "half";
    PutWholeInstall(whole);
    PutWholeInstall(half);
    fs::remove_all(half / "Content/Scenes");
    const fs::path empty = root.Path() / "empty";
    fs::create_directories(empty);

    const std::string lacks = "lacks the entry scene mainscene.json";
    EXPECT_EQ(StartCheck::Refusal(GameNeeds(), whole, half), "");
    EXPECT_EQ(StartCheck::Refusal(GameNeeds(), half, whole),
              "The working directory " + half.string() + " " + lacks + ": start the game from its install folder, " +
                  whole.string());
    EXPECT_EQ(StartCheck::Refusal(GameNeeds(), empty, half),
              "The working directory " + empty.string() +
                  " has no Content folder: start the game from its install folder; the folder of its executable, " +
                  half.string() + ", is not a whole one: it " + lacks);
    // Started in the half-copied install itself: "start from the install folder" would name where it is.
    EXPECT_EQ(StartCheck::Refusal(GameNeeds(), half, half),
              half.string() + ", the folder of the game's executable and the working directory, " + lacks +
                  ": it is not a whole install folder; install the game again or copy its whole install folder");
    // A scene named by the argument that no file bears is a name to correct, not an install to mend; where
    // the install folder holds it, that is where to start.
    const std::string named = "lacks the entry scene cellar.json, which the first argument names: ";
    EXPECT_EQ(StartCheck::Refusal(GameNeeds("Cellar"), whole, whole),
              "The working directory " + whole.string() + " " + named +
                  "no file under its Content or EditorAssets has that name");
    PutStartFile(half, "Content/Scenes/Cellar.json", "{}");
    EXPECT_EQ(StartCheck::Refusal(GameNeeds("Cellar"), whole, half),
              "The working directory " + whole.string() + " " + named + "start the game from its install folder, " +
                  half.string());
}
