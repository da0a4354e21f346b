#pragma once
#include <string>
#include <vector>

namespace Entry
{
    // The scene switched in after start-up; the console variable "entry" replaces it.
    std::string& EntrySceneName();

    // Adds the engine's systems in their fixed order, up to the tools' system that comes last.
    void AddEngineSystems();

    // Switches to the loading scene and draws it, text included, into the current framebuffer;
    // false when the scene cannot be loaded. The start-up shows it while the slower work runs.
    bool DrawLoadingScene();

    // Whether the working directory holds the content the program reads (`Content/`, any case, with
    // the files no start can do without). When it does not, one error line says so and names the
    // install folder to start from (the executable's), and the program must end before it writes
    // anything there.
    bool FindsContent(const char* program);

    // The whole program: builds the system list, starts, runs the loop and shuts down. The first
    // argument, when given, names the entry scene and wins over the console variable.
    int Main(const std::vector<std::string>& arguments = {});
}
