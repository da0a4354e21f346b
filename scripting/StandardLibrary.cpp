#include "scripting/StandardLibrary.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <lua.hpp>

#include "engine/Engine.h"
#include "engine/platform/FileRead.h"
#include "scripting/bind/CallStop.h"
#include "scripting/bind/CallTimeLimit.h"

namespace
{
    // The mode a script asked for, with 'b' taken out ("bt" when none was given).
    std::string TextMode(lua_State* L, int at)
    {
        std::string mode = luaL_optstring(L, at, "bt");
        std::erase(mode, 'b');
        return mode;
    }

    // The loaded chunk, with `env` (a stack index, 0 for none) as its first upvalue; or fail and
    // the message, as the library's load and loadfile answer.
    int LoadResult(lua_State* L, int status, int env)
    {
        if (status != LUA_OK)
        {
            luaL_pushfail(L);
            lua_insert(L, -2);
            return 2;
        }
        if (env != 0)
        {
            lua_pushvalue(L, env);
            if (lua_setupvalue(L, -2, 1) == nullptr)
                lua_pop(L, 1);
        }
        return 1;
    }

    // Where load's reader function puts the piece it returned, so that it stays alive while read.
    constexpr int ReaderSlot = 5;

    const char* ReadPiece(lua_State* L, void*, std::size_t* size)
    {
        luaL_checkstack(L, 2, "too many nested functions");
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            *size = 0;
            return nullptr;
        }
        if (!lua_isstring(L, -1))
            luaL_error(L, "reader function must return a string");
        lua_replace(L, ReaderSlot);
        return lua_tolstring(L, ReaderSlot, size);
    }

    // load(chunk, name, mode, env) and loadfile(file, mode, env) as the library's, text only. They
    // are written out rather than wrapped: a wrapper would keep the library's own function, which
    // takes binary chunks, where a debug.getupvalue would reach it.
    int LoadText(lua_State* L)
    {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, 1, &length);
        const std::string mode = TextMode(L, 3);
        const int env = lua_isnone(L, 4) ? 0 : 4;
        int status = LUA_OK;
        if (text != nullptr)
            status = luaL_loadbufferx(L, text, length, luaL_optstring(L, 2, text), mode.c_str());
        else
        {
            const char* name = luaL_optstring(L, 2, "=(load)");
            luaL_checktype(L, 1, LUA_TFUNCTION);
            lua_settop(L, ReaderSlot);
            status = lua_load(L, &ReadPiece, nullptr, name, mode.c_str());
        }
        return LoadResult(L, status, env);
    }

    // luaL_loadfilex, reading the file by the rule every file read whole goes by: a FIFO or a device
    // named by a script is refused with its reason ("cannot open <file>: Is a FIFO, not a regular
    // file"), not waited on or read for ever. As the library does, a byte-order mark is passed over, and
    // a first line that begins with '#' is left out but for its line break. No file: standard input.
    int LoadFile(lua_State* L, const char* file, const char* mode)
    {
        if (file == nullptr)
            return luaL_loadfilex(L, nullptr, mode);
        std::error_code error;
        const std::optional<std::string> bytes = Platform::ReadFileBytes(file, Platform::FileKind::Text, error);
        if (!bytes)
        {
            lua_pushfstring(L, "cannot open %s: %s", file, Platform::ReasonNotRead(file, error).c_str());
            return LUA_ERRFILE;
        }
        std::string_view text = *bytes;
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        if (text.starts_with('#'))
        {
            const std::size_t end = text.find('\n');
            text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        }
        const std::string chunkName = std::string("@") + file;
        return luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), mode);
    }

    int LoadTextFile(lua_State* L)
    {
        const char* file = luaL_optstring(L, 1, nullptr);
        const std::string mode = TextMode(L, 2);
        const int env = lua_isnone(L, 3) ? 0 : 3;
        return LoadResult(L, LoadFile(L, file, mode.c_str()), env);
    }

    int DoFileResults(lua_State* L, int, lua_KContext)
    {
        return lua_gettop(L) - 1;
    }

    // dofile(file): the library's, but text only.
    int DoFile(lua_State* L)
    {
        const char* file = luaL_optstring(L, 1, nullptr);
        lua_settop(L, 1);
        if (LoadFile(L, file, "t") != LUA_OK)
            return lua_error(L);
        lua_callk(L, 0, LUA_MULTRET, 0, &DoFileResults);
        return DoFileResults(L, 0, 0);
    }

    // package.searchpath(name, path [, sep [, rep]]) as the library's, but each candidate is looked at
    // by the rule files are read by: the library opens a candidate to see that it reads, which waits
    // for ever on a FIFO. One that is there and does not read is named with its reason ("no file
    // 'Gate.lua' (Is a FIFO, not a regular file)").
    int SearchPath(lua_State* L)
    {
        std::string name = luaL_checkstring(L, 1);
        const std::string path = luaL_checkstring(L, 2);
        const std::string separator = luaL_optstring(L, 3, ".");
        const std::string folderSeparator = luaL_optstring(L, 4, LUA_DIRSEP);
        if (!separator.empty())
            for (std::size_t at = name.find(separator); at != std::string::npos;
                 at = name.find(separator, at + folderSeparator.size()))
                name.replace(at, separator.size(), folderSeparator);
        std::string notFound;
        for (std::size_t start = 0; start <= path.size();)
        {
            const std::size_t end = std::min(path.find(*LUA_PATH_SEP, start), path.size());
            std::string file = path.substr(start, end - start);
            start = end + 1;
            for (std::size_t at = file.find(*LUA_PATH_MARK); at != std::string::npos;
                 at = file.find(*LUA_PATH_MARK, at + name.size()))
                file.replace(at, 1, name);
            std::error_code error;
            if (const int handle = Platform::OpenFileToRead(file, Platform::FileKind::Text, error); handle >= 0)
            {
                ::close(handle);
                lua_pushstring(L, file.c_str());
                return 1;
            }
            notFound += (notFound.empty() ? "no file '" : "\n\tno file '") + file + "'";
            struct stat there = {};
            if (::lstat(file.c_str(), &there) == 0)
                notFound += " (" + Platform::ReasonNotRead(file, error) + ")";
        }
        luaL_pushfail(L);
        lua_pushstring(L, notFound.c_str());
        return 2;
    }

    // require's searcher of Lua files (the second of package.searchers), text only; upvalue 1 is
    // the package table, whose path and searchpath it reads at each call, as the library's does.
    int SearchLuaFile(lua_State* L)
    {
        const char* name = luaL_checkstring(L, 1);
        lua_getfield(L, lua_upvalueindex(1), "searchpath");
        lua_pushvalue(L, 1);
        lua_getfield(L, lua_upvalueindex(1), "path");
        lua_call(L, 2, 2);
        if (lua_isnil(L, -2))
            return 1; // the files it tried
        lua_pop(L, 1);
        const char* file = lua_tostring(L, -1);
        if (LoadFile(L, file, "t") != LUA_OK)
            return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
        lua_pushvalue(L, -2);
        return 2; // the chunk, and the file it is given
    }

    // os.exit([status [, close]]): the status as Lua's own reads it (true 0, false 1, an integer
    // as it is, none 0) becomes the process's exit status once the engine has shut down; the
    // calling script stops here, as a call past its time does. `close` means nothing here: the
    // state is always closed at shutdown.
    int Exit(lua_State* L)
    {
        int status = 0;
        if (lua_isboolean(L, 1))
            status = lua_toboolean(L, 1) ? 0 : 1;
        else
            status = static_cast<int>(luaL_optinteger(L, 1, 0));
        Engine::QuitWithStatus(status);
        luabridge::StopAll(L, "os.exit ended the script");
        return 0;
    }

    // coroutine.resume or coroutine.close over the library's (upvalue 1), which run Lua code on
    // the coroutine (argument 1): the time limit reaches it there, and a stop inside it goes on in
    // the code that resumed it.
    int RunOnCoroutine(lua_State* L)
    {
        lua_State* coroutine = lua_tothread(L, 1);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        if (coroutine == nullptr)
        {
            lua_call(L, lua_gettop(L) - 1, LUA_MULTRET); // the library's own error
            return lua_gettop(L);
        }
        const std::size_t mark = luabridge::EnterLuaThread(coroutine);
        const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
        luabridge::LeaveLuaThread(mark);
        if (status != LUA_OK)
            return lua_error(L);
        luabridge::StopIfExpired(L);
        return lua_gettop(L);
    }

    // A function from coroutine.wrap (upvalue 1, whose own upvalue is the coroutine), likewise. Its
    // error passes on with the caller's position, as the library's own function gives it.
    int CallWrapped(lua_State* L)
    {
        lua_State* coroutine = nullptr;
        if (lua_getupvalue(L, lua_upvalueindex(1), 1) != nullptr)
        {
            coroutine = lua_tothread(L, -1);
            lua_pop(L, 1);
        }
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        const std::size_t mark = luabridge::EnterLuaThread(coroutine);
        const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
        luabridge::LeaveLuaThread(mark);
        luabridge::StopIfExpired(L);
        if (status == LUA_OK)
            return lua_gettop(L);
        if (status != LUA_ERRMEM && lua_type(L, -1) == LUA_TSTRING)
        {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        return lua_error(L);
    }

    // coroutine.wrap over the library's (upvalue 1).
    int Wrap(lua_State* L)
    {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 1);
        lua_pushcclosure(L, &CallWrapped, 1);
        return 1;
    }

    // The message handler that xpcall is given (upvalue 1), left out for the error of a stopped
    // call: Lua runs a handler before it unwinds, with hooks off when the error came from a hook,
    // so nothing else would keep a stopped script's own code from running there.
    int GuardedHandler(lua_State* L)
    {
        if (luabridge::CallTimeLimit::Expired())
            return 1; // the error as it is
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, 1);
        return 1;
    }

    int XPCallResults(lua_State* L, int, lua_KContext)
    {
        return lua_gettop(L);
    }

    // xpcall(f, handler, ...) over the library's (upvalue 1), with the handler guarded. The call
    // keeps a continuation, so that a coroutine can still yield inside it.
    int XPCall(lua_State* L)
    {
        luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, &GuardedHandler, 1);
        lua_replace(L, 2);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, &XPCallResults);
        return XPCallResults(L, 0, 0);
    }

    // table[name] = function over the function that is there now (its upvalue 1).
    void Enclose(lua_State* L, int table, const char* name, lua_CFunction function)
    {
        if (lua_getfield(L, table, name) != LUA_TFUNCTION)
        {
            lua_pop(L, 1);
            return;
        }
        lua_pushcclosure(L, function, 1);
        lua_setfield(L, table, name);
    }
}

namespace StandardLibrary
{
    void Adapt(lua_State* L)
    {
        const int top = lua_gettop(L);
        lua_pushglobaltable(L);
        const int globals = lua_gettop(L);
        lua_pushcfunction(L, &LoadText);
        lua_setfield(L, globals, "load");
        lua_pushcfunction(L, &LoadTextFile);
        lua_setfield(L, globals, "loadfile");
        lua_pushcfunction(L, &DoFile);
        lua_setfield(L, globals, "dofile");

        if (lua_getglobal(L, "package") == LUA_TTABLE)
        {
            const int package = lua_gettop(L);
            // No C modules: a library loaded from a file could open the stock base library again
            // (and with it a `load` that takes binary chunks), and nothing shipped needs one. Of
            // the searchers only the preloaded modules and the Lua files are left.
            lua_pushnil(L);
            lua_setfield(L, package, "loadlib");
            lua_pushnil(L);
            lua_setfield(L, package, "cpath");
            lua_pushcfunction(L, &SearchPath);
            lua_setfield(L, package, "searchpath");
            if (lua_getfield(L, package, "searchers") == LUA_TTABLE)
            {
                lua_pushvalue(L, package);
                lua_pushcclosure(L, &SearchLuaFile, 1);
                lua_rawseti(L, -2, 2);
                for (lua_Integer at = static_cast<lua_Integer>(luaL_len(L, -1)); at > 2; --at)
                {
                    lua_pushnil(L);
                    lua_rawseti(L, -2, at);
                }
            }
        }
        lua_settop(L, globals);

        Enclose(L, globals, "xpcall", &XPCall);
        if (lua_getglobal(L, "coroutine") == LUA_TTABLE)
        {
            Enclose(L, lua_gettop(L), "resume", &RunOnCoroutine);
            Enclose(L, lua_gettop(L), "close", &RunOnCoroutine);
            Enclose(L, lua_gettop(L), "wrap", &Wrap);
        }
        lua_settop(L, globals);

        if (lua_getglobal(L, "os") == LUA_TTABLE)
        {
            lua_pushcfunction(L, &Exit);
            lua_setfield(L, -2, "exit");
        }
        lua_settop(L, globals);

        // Of the debug library only what reads without handing out internals stays. The rest lets
        // a script crash the game (a bound function's upvalue set to a string, the registry or a C
        // frame's slots overwritten, the metatable of every number replaced), reach the functions
        // the wrappers above keep (debug.getupvalue), or take the time limit away (the limit is
        // the engine's hook, and a thread holds one). package.loaded.debug is the same table.
        if (lua_getglobal(L, "debug") == LUA_TTABLE)
        {
            const int stock = lua_gettop(L);
            lua_createtable(L, 0, 2);
            for (const char* kept : {"getinfo", "traceback"})
            {
                lua_getfield(L, stock, kept);
                lua_setfield(L, -2, kept);
            }
            lua_pushvalue(L, -1);
            lua_setglobal(L, "debug");
            lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
            lua_insert(L, -2);
            lua_setfield(L, -2, "debug");
        }
        lua_settop(L, top);
    }
}
