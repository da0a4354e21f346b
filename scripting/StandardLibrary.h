#pragma once

struct lua_State;

// What the game's Lua state changes of Lua's standard libraries. Lua does not check precompiled
// chunks, and a damaged one crashes the interpreter, so every way a script loads code takes text
// only (`load`, `loadfile`, `dofile` and `require`'s search of Lua files): a binary chunk gets Lua's
// own "attempt to load a binary chunk" error. `os.exit` would end the process at once, losing the
// save documents: it asks the engine to quit instead, as `Engine.Quit` does (the frame finishes,
// then the shutdown writes the saves); its status and close arguments are ignored.
namespace StandardLibrary
{
    // After luaL_openlibs.
    void Adapt(lua_State* L);
}
