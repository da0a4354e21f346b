#include "scripting/ScriptingSystem.h"

#include <lua.hpp>

#include "engine/LogSystem.h"
#include "scripting/bind/LuaException.h"

ScriptingSystem::ScriptingSystem() : SystemSingleton("Scripting System") {}

bool ScriptingSystem::Startup()
{
    Shutdown(); // a second start begins with a fresh state
    luaState = luaL_newstate();
    if (!luaState)
    {
        LogError("Scripting System: could not create the Lua state.");
        return false;
    }
    luaL_openlibs(luaState);
    luabridge::InstallPanicHandler(luaState);
    // Class metatables stay visible to scripts: the binder never hides them.

    // The Lua API, in its fixed order. The steps of subsystems still to come (engine, logging,
    // time, input, save, assets, audio, scenes, the entity manager, script components and the
    // other components) join at their place as they land.
    InitAPI_Math();
    InitAPI_Entity();
    InitAPI_Tag();
    InitAPI_Transform();
    InitAPI_Graphics();
    InitAPI_Camera();
    InitAPI_Light();
    InitAPI_Collider();
    InitAPI_Physics();
    InitAPI_Trigger();

    // Shared script values; a failure here is not reported.
    if (luaL_loadstring(luaState, "Globals = {}") == LUA_OK)
        lua_pcall(luaState, 0, 0, 0);
    lua_settop(luaState, 0);
    return true;
}

void ScriptingSystem::Shutdown()
{
    if (luaState)
        lua_close(luaState);
    luaState = nullptr;
}

void ScriptingSystem::GetCurrentLuaLine(int& line, std::string& text, lua_State* L)
{
    line = 0;
    text.clear();
    if (!L)
        L = luaState;
    if (!L)
        return;
    lua_Debug info;
    for (int level = 0; lua_getstack(L, level, &info); ++level)
    {
        if (!lua_getinfo(L, "Sl", &info) || info.currentline < 0)
            continue; // a C function
        line = info.currentline;
        // Chunks loaded from strings carry their text as source; file chunks only their name.
        if (info.source && info.source[0] != '@' && info.source[0] != '=')
        {
            std::string_view source = info.source;
            for (int i = 1; i < line && !source.empty(); ++i)
            {
                const auto end = source.find('\n');
                source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
            }
            source = source.substr(0, source.find('\n'));
            const auto first = source.find_first_not_of(' ');
            text = first == std::string_view::npos ? std::string() : std::string(source.substr(first));
        }
        return;
    }
}
