#pragma once
#include <string>

#include "engine/ecs/EntityID.h"

// Lua run from console lines ("set" values, "lua" code). Console lines come from outside the game
// (typed, bound keys, "config.cfg"), so their chunks see every global except what reaches the
// system: `os` keeps only its clocks and dates; `io`, `package`, `require`, `dofile`, `loadfile`,
// `load`, `debug` and `_G` are absent. Globals they assign land in the real global table.
namespace ConsoleLua
{
    // Compiles and runs the chunk; false with the error text on failure. The stack is left as found.
    bool Run(const std::string& chunk, std::string& error);

    // The console's "lua" on one entity: the global `e` becomes the entity's script instance, the
    // code runs, and "Ran Lua Code: %s on Entity: %s" or the Lua error is logged. Needs a Tag and a
    // script component.
    void RunOnEntity(EntityID entity, const std::string& code);
}
