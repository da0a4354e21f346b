#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/BuildAndRun.h"
#include "engine/platform/Process.h"
#include "support/TestSupport.h"

using namespace EDITOR;

namespace
{
    using Arguments = std::vector<std::string>;

    // Records what would be started instead of starting it.
    class Started
    {
    public:
        Started()
        {
            previous = SetProcessStarter(
                [this](const Arguments& arguments)
                {
                    calls.push_back(arguments);
                    return true;
                });
        }
        ~Started() { SetProcessStarter(previous); }

        std::vector<Arguments> calls;

    private:
        ProcessStarter previous;
    };

    std::string Beside(const char* script)
    {
        return (Platform::ExecutableFolder() / script).string();
    }
}

TEST(BuildAndRun, EachCommandStartsItsScriptWithTheSceneAndConfiguration)
{
    struct Case
    {
        bool build;
        std::string scene;
        int configuration;
        Arguments expected;
    };
    const std::vector<Case> cases = {
        {false, "MainScene.json", 1, {"/bin/sh", Beside("Run.sh"), "MainScene.json", "Release"}},
        {false, "MainScene.json", 0, {"/bin/sh", Beside("Run.sh"), "MainScene.json", "Debug"}},
        {false, "MainScene.json", 2, {"/bin/sh", Beside("Run.sh"), "MainScene.json", "Debug"}},
        {true, "MainScene.json", 1, {"/bin/sh", Beside("Build.sh"), "Run", "MainScene.json", "Release"}},
        {true, "MainScene.json", -1, {"/bin/sh", Beside("Build.sh"), "Run", "MainScene.json", "Debug"}},
        // No shell reads the arguments: blanks, separators and quotes stay inside the one argument.
        {false,
         "my level; rm -rf 'x' $(y).json",
         1,
         {"/bin/sh", Beside("Run.sh"), "my level; rm -rf 'x' $(y).json", "Release"}},
    };
    for (const Case& c : cases)
    {
        Started started;
        if (c.build)
            BuildAndRunGame(c.scene, c.configuration);
        else
            RunGame(c.scene, c.configuration);
        EXPECT_EQ(started.calls, std::vector<Arguments>{c.expected}) << c.scene << " " << c.configuration;
    }
}

TEST(BuildAndRun, SceneNamesWithTheRefusedCharactersStartNothing)
{
    for (const char* scene :
         {"a&b.json", "a|b.json", "a<b.json", "a>b.json", "a^b.json", "100%.json", "say\"hi\".json"})
    {
        Started started;
        RunGame(scene, 1);
        BuildAndRunGame(scene, 0);
        EXPECT_TRUE(started.calls.empty()) << scene;
    }
}

// A script that cannot be started, or that ends with a failure, is reported where the editor's
// log shows it; a script that ends well is not. A game that quit with a status of its own (a
// script's os.exit(3)) is reported as that, not as a game that did not run.
TEST(BuildAndRun, FailuresToStartOrToFinishAreLoggedAsErrors)
{
    const ProcessStarter previous = SetProcessStarter([](const Arguments&) { return false; });
    {
        TestSupport::LogCapture log;
        RunGame("MainScene.json", 1);
        EXPECT_TRUE(log.Contains("[Error]: The game was not started: " + Beside("Run.sh") + " could not be run"));
    }
    SetProcessStarter(previous);

    const struct
    {
        const char* script;
        int code;
        const char* logged; // nullptr: nothing
    } cases[] = {
        {"/opt/game/Run.sh", 0, nullptr},
        {"/opt/game/Build.sh", 0, nullptr},
        {"/opt/game/Run.sh", 3, "[Warning]: /opt/game/Run.sh ended with status 3: the game quit with that status"},
        {"/opt/game/Run.sh", 1, "[Warning]: /opt/game/Run.sh ended with status 1: the game quit with that status"},
        {"/opt/game/Build.sh", 3, "[Warning]: /opt/game/Build.sh ended with status 3: the game quit with that status"},
        {"/opt/game/Run.sh", 125, "[Warning]: /opt/game/Run.sh ended with status 125: the game quit with that status"},
        {"/opt/game/Build.sh", 125,
         "[Error]: /opt/game/Build.sh ended with status 125: the game was not built, or it quit with that status"},
        {"/opt/game/Run.sh", 127,
         "[Error]: /opt/game/Run.sh ended with status 127: the game could not be started, or it quit with that "
         "status"},
        {"/opt/game/Build.sh", 126,
         "[Error]: /opt/game/Build.sh ended with status 126: the game could not be started, or it quit with that "
         "status"},
        {"/opt/game/Run.sh", -1, "[Error]: /opt/game/Run.sh was ended by a signal: the game crashed or was killed"},
        {"/opt/game/Build.sh", -1,
         "[Error]: /opt/game/Build.sh was ended by a signal: the build or the game crashed or was killed"},
    };
    for (const auto& c : cases)
    {
        TestSupport::LogCapture log;
        ReportScriptEnd(c.script, c.code);
        EXPECT_EQ(log.Texts(), c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{})
            << c.script << " " << c.code;
    }
}

// Run.sh becomes the game, so the editor is told the game's own status; the script's own failure
// (no game beside it) ends it with the shell's status for a program it cannot run.
TEST(BuildAndRun, RunScriptEndsWithTheGamesOwnStatusOr127WithoutAGame)
{
    const struct
    {
        const char* game; // the stand-in game's body; nullptr: no game
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"[ \"$1\" = Garden ] && exit 42; exit 1", 42}, // the scene reaches the game
        {nullptr, 127},
    };
    for (const auto& c : cases)
    {
        TestSupport::TempDir folder;
        const std::filesystem::path script = folder.Path() / "Run.sh";
        std::filesystem::copy_file(std::filesystem::path(MARROWFEN_SOURCE_DIR) / "app" / "Run.sh", script);
        if (c.game != nullptr)
        {
            TestSupport::WriteFile(folder.Path() / "Marrowfen", std::string("#!/bin/sh\n") + c.game + "\n");
            std::filesystem::permissions(folder.Path() / "Marrowfen", std::filesystem::perms::owner_all);
        }
        EXPECT_EQ(Platform::RunProcess({"/bin/sh", script.string(), "Garden", "Release"}), c.status)
            << (c.game ? c.game : "no game");
    }
}
