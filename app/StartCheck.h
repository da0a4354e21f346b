#pragma once
#include <filesystem>
#include <string>
#include <vector>

// What a program cannot start without, checked before it writes anything. Started where its
// content is missing or half copied, it would fail in many unrelated ways, show an empty window and
// write files there (the palette, the index, the editor's preferences). A missing file the program
// can run without is reported where it is used, and the program goes on.
namespace StartCheck
{
    struct Needs
    {
        // "the game", "the editor": how the line names the program.
        std::string program;
        // Folders (ending in "/": "Content/") and files, as stored paths, that must be there, in the
        // order they are looked for. A texture's asset file needs the image it names too.
        std::vector<std::string> paths;
        // Whether the start switches to an entry scene, which must then be there: the one the first
        // argument names, else the one config.cfg sets, else "MainScene".
        bool entryScene = false;
        std::string entryArgument;
    };

    struct Missing
    {
        // What the folder lacks, as the line says it ("has no Content folder", "lacks Content/...");
        // empty when nothing.
        std::string what;
        // The entry scene the first argument or config.cfg names: a name no file bears, which no
        // install of the program would hold either.
        bool named = false;
    };

    // The first of the needs that `folder` lacks. An empty folder is the working directory.
    Missing Lacks(const Needs& needs, const std::filesystem::path& folder = {});

    // The one line that refuses the start, naming the working directory and what it lacks, and the
    // install folder (the executable's, `install`; empty when unknown): start from there when it
    // holds what the working directory lacks, else it is named with what it lacks itself (the
    // install is incomplete, or the executable lies in a build tree). A named entry scene that no
    // file bears is said as such. Empty when nothing is lacking.
    std::string Refusal(const Needs& needs, const std::filesystem::path& working, const std::filesystem::path& install);
}
