#pragma once
#include <string>

namespace ECS
{
    struct Archetype;

    // The named archetype asset, loaded, for a script's Instantiate or the console's "spawn"; null,
    // with one logged line ("Cannot <action> <name>: ...") saying why, when the name is empty, names
    // no file or a file that is no archetype, or its file does not load.
    const Archetype* FindArchetype(const std::string& assetName, const char* action = "instantiate");
}
