#include "editor/BuildAndRun.h"

#include <filesystem>
#include <utility>

#include "engine/LogSystem.h"
#include "engine/platform/Process.h"

namespace EDITOR
{
    namespace
    {
        ProcessStarter& Starter()
        {
            static ProcessStarter starter = [](const std::vector<std::string>& arguments)
            {
                // Told on the reaping thread (the log takes lines from any thread).
                const std::string script = arguments.size() > 1 ? arguments[1] : std::string();
                return Platform::StartProcess(arguments, [script](int code) { ReportScriptEnd(script, code); });
            };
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
            const std::string path = (Platform::ExecutableFolder() / script).string();
            arguments.insert(arguments.begin(), {"/bin/sh", path});
            // Nothing waits for the script; how it ends is reported when it does.
            if (Starter() && !Starter()(arguments))
                LogError("The game was not started: %s could not be run", path.c_str());
        }
    }

    void ReportScriptEnd(const std::string& script, int exitCode)
    {
        // Run.sh ends as the game it becomes; Build.sh as its build, or then as Run.sh. The scripts'
        // own failures use the shell's statuses for a program that cannot be run, and 125 for a
        // failed build, which a game may give too: those are named both ways.
        const bool builds = std::filesystem::path(script).filename() == "Build.sh";
        if (exitCode == 0)
            return;
        if (exitCode < 0)
            LogError("%s was ended by a signal: %s crashed or was killed", script.c_str(),
                     builds ? "the build or the game" : "the game");
        else if (exitCode == 126 || exitCode == 127)
            LogError("%s ended with status %d: the game could not be started, or it quit with that status",
                     script.c_str(), exitCode);
        else if (builds && (exitCode == 125))
            LogError("%s ended with status %d: the game was not built, or it quit with that status", script.c_str(),
                     exitCode);
        else
            LogWarning("%s ended with status %d: the game quit with that status", script.c_str(), exitCode);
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
