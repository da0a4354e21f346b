#pragma once
#include <string>

#include "engine/ecs/EntityID.h"

// Lua run from console lines ("set" values, "lua" code). Console lines come from outside the game
// (typed, bound keys, "config.cfg"), so their chunks see every global except what reaches the
// system: `os` keeps only its clocks and dates, and `exit`, the game's own (it ends the game as
// "kill" does, through the shutdown that writes the saves, with its status, as a script's does);
// `io`, `package`, `require`, `dofile`, `loadfile`, `load`, `debug` and `_G` are absent. Globals
// they assign land in the real global table.
namespace ConsoleLua
{
    // Compiles and runs the chunk; false on failure, which is logged as the other Lua errors are
    // ("Lua Error: console <text> "), a stop by the time limit included. The stack is left as found.
    bool Run(const std::string& chunk);

    // tostring(Globals[name]); "nil" without a Lua state. A __tostring that fails or runs past the
    // time limit is reported as Run reports, and the value's plain form ("table: 0x...") stands in.
    std::string GlobalText(const std::string& name);

    // The console's "lua" on one entity: the global `e` becomes the entity's script instance, the
    // code runs, and "Ran Lua Code: %s on Entity: %s" is logged (a failure as Run reports it). Needs
    // a Tag and a script component.
    void RunOnEntity(EntityID entity, const std::string& code);
}
