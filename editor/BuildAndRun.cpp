#include "editor/BuildAndRun.h"

#include <utility>

#include "engine/LogSystem.h"
#include "engine/platform/Process.h"

namespace EDITOR
{
    namespace
    {
        ProcessStarter& Starter()
        {
            static ProcessStarter starter = Platform::StartProcess;
            return starter;
        }

        // The scripts lie beside the executable, whatever the working folder.
        void StartScript(const char* script, std::vector<std::string> arguments, const std::string& scene)
        {
            // No shell reads the names any more, but the scripts hand them on; the names the
            // original command line could not carry stay refused.
            if (IsRefusedSceneName(scene))
            {
                LogWarning("The game was not started: the scene name %s holds a character that is not allowed",
                           scene.c_str());
                return;
            }
            arguments.insert(arguments.begin(), {"/bin/sh", (Platform::ExecutableFolder() / script).string()});
            // The result is not waited for: the game reports through its own window and log.
            if (Starter())
                (void)Starter()(arguments);
        }
    }

    const char* ConfigurationName(int configuration)
    {
        return configuration == 1 ? "Release" : "Debug";
    }

    bool IsRefusedSceneName(const std::string& scene)
    {
        return scene.find_first_of("&|<>^%\"") != std::string::npos;
    }

    void RunGame(const std::string& scene, int configuration)
    {
        StartScript("Run.sh", {scene, ConfigurationName(configuration)}, scene);
    }

    void BuildAndRunGame(const std::string& scene, int configuration)
    {
        StartScript("Build.sh", {"Run", scene, ConfigurationName(configuration)}, scene);
    }

    ProcessStarter SetProcessStarter(ProcessStarter starter)
    {
        return std::exchange(Starter(), std::move(starter));
    }
}
