#pragma once
#include <functional>
#include <string>
#include <vector>

// Building and starting the game from the editor. The game always runs as a separate process:
// "Run.sh" or "Build.sh" beside the executable, started through /bin/sh with an argument vector.
namespace EDITOR
{
    // Starts the game on the scene without building it: Run.sh scene configuration.
    void RunGame(const std::string& scene, int configuration);
    // Builds the game and then starts it on the scene: Build.sh Run scene configuration.
    void BuildAndRunGame(const std::string& scene, int configuration);

    // How a script ended, in the editor's log: the game's own status when it quit with one (a
    // warning), an error when the game could not be built or started or was ended by a signal
    // (exit code -1); nothing for 0.
    void ReportScriptEnd(const std::string& script, int exitCode);

    // "Release" for 1, "Debug" for anything else.
    const char* ConfigurationName(int configuration);
    // Scene names holding & | < > ^ % or a double quote start nothing.
    bool IsRefusedSceneName(const std::string& scene);

    // What starts a program: the argument vector, program first. The platform's process start
    // unless a test puts another in its place; gives back the one it replaces.
    using ProcessStarter = std::function<bool(const std::vector<std::string>& arguments)>;
    ProcessStarter SetProcessStarter(ProcessStarter starter);
}
