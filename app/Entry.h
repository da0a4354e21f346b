#pragma once
#include <string>
#include <vector>

#include "app/StartCheck.h"

namespace Entry
{
    // The scene switched in after start-up; the console variable "entry" replaces it.
    std::string& EntrySceneName();

    // Adds the engine's systems in their fixed order, up to the tools' system that comes last.
    void AddEngineSystems();

    // Switches to the loading scene and draws it, text included, into the current framebuffer;
    // false when the scene cannot be loaded. The start-up shows it while the slower work runs.
    bool DrawLoadingScene();

    // What both programs cannot start without: Content with the text's font and shaders.
    StartCheck::Needs ContentNeeds(const char* program);

    // Whether the working directory holds what the program needs. When it does not, one error line
    // says so (StartCheck::Refusal, naming the install folder, the executable's) and the program
    // must end before it writes anything there.
    bool FindsContent(const StartCheck::Needs& needs);

    // The whole program: builds the system list, starts, runs the loop and shuts down. The first
    // argument, when given, names the entry scene and wins over the console variable.
    int Main(const std::vector<std::string>& arguments = {});
}
