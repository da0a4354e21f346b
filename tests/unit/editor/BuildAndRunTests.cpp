#include <gtest/gtest.h>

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
// log shows it; a script that ends well is not.
TEST(BuildAndRun, FailuresToStartOrToFinishAreLoggedAsErrors)
{
    const ProcessStarter previous = SetProcessStarter([](const Arguments&) { return false; });
    {
        TestSupport::LogCapture log;
        RunGame("MainScene.json", 1);
        EXPECT_TRUE(log.Contains("[Error]: The game was not started: " + Beside("Run.sh") + " could not be run"));
    }
    SetProcessStarter(previous);

    TestSupport::LogCapture log;
    ReportScriptEnd("/opt/game/Build.sh", 2);
    ReportScriptEnd("/opt/game/Run.sh", -1);
    ReportScriptEnd("/opt/game/Run.sh", 0);
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "[Error]: /opt/game/Build.sh ended with status 2: the game was not built or did not run to its end",
                  "[Error]: /opt/game/Run.sh ended with status -1: the game was not built or did not run to its end"}));
}
