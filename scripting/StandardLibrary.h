#pragma once

struct lua_State;

// What the game's Lua state changes of Lua's standard libraries. Lua does not check precompiled
// chunks, and a damaged one crashes the interpreter, so every way a script loads code takes text
// only (`load`, `loadfile`, `dofile` and `require`'s search of Lua files): a binary chunk gets Lua's
// own "attempt to load a binary chunk" error. No function that takes binary chunks stays in reach
// (the library's own `load` is replaced, not wrapped), and
// there is no way to load a C library, whose luaopen_base would bring it back (no
// `package.loadlib`, no C searchers, no `package.cpath`). `os.exit` would end the process at once,
// losing the save documents: it asks the engine to quit instead, as `Engine.Quit` does (the frame
// finishes, then the shutdown writes the saves), with its status as the process's exit status, and
// stops the calling script there, inside a coroutine and the code that resumed it too (the
// coroutine functions and xpcall are wrapped so that a stopped call, by os.exit or by its time,
// stops the code that resumed it at once and runs no message handler of the script). Of the debug
// library only `debug.getinfo` and `debug.traceback` stay: the rest lets a script crash the game
// (`debug.setupvalue` on a bound function, `debug.getregistry`, `debug.setlocal`,
// `debug.setmetatable`), reach what the wrappers keep (`debug.getupvalue`) or take the time limit,
// the engine's hook, away (`debug.sethook`). docs/scripting-runtime.md lists what is not there.
namespace StandardLibrary
{
    // After luaL_openlibs.
    void Adapt(lua_State* L);
}
