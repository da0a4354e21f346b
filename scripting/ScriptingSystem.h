#pragma once
#include <string>

#include "engine/System.h"

struct lua_State;

// Owns the one Lua state of the process. Startup creates it with every standard library and
// registers the Lua API into it through the InitAPI_* steps, in their fixed order.
class ScriptingSystem : public SystemSingleton<ScriptingSystem>
{
public:
    ScriptingSystem();

    bool Startup() override;
    void Shutdown() override;

    // The line number and source text (leading spaces removed) of the innermost running Lua
    // function of L (the scripting state when null); 0 and "" when no Lua code is running.
    static void GetCurrentLuaLine(int& line, std::string& text, lua_State* L = nullptr);

    // Registration steps of the Lua API (see Startup for their order).
    static void InitAPI_Math();
    static void InitAPI_Vec2();
    static void InitAPI_Vec3();
    static void InitAPI_Vec4();
    static void InitAPI_Entity();
    static void InitAPI_Tag();
    static void InitAPI_Transform();
    static void InitAPI_Graphics();
    static void InitAPI_Camera();
    static void InitAPI_Light();
    static void InitAPI_Collider();
    static void InitAPI_Physics();
    static void InitAPI_Trigger();

    static inline lua_State* luaState = nullptr;
};
