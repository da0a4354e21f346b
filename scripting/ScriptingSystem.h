#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/System.h"
#include "engine/ecs/EntityID.h"
#include "scripting/bind/LuaRef.h"

struct lua_State;
struct Script;

namespace ECS
{
    struct ScriptComponent;
}

namespace luabridge
{
    class LuaException;
}

// Owns the one Lua state of the process and runs the game logic written in Lua: every script
// component of the active world gets its class's callback in each phase. Startup creates the state
// with every standard library and registers the Lua API into it through the InitAPI_* steps, in
// their fixed order.
class ScriptingSystem : public SystemSingleton<ScriptingSystem>
{
public:
    ScriptingSystem();

    void PreUpdate() override;
    void Update() override;
    void PostUpdate() override;
    void PreFixedUpdate() override;
    void FixedUpdate() override;
    void PostFixedUpdate() override;
    bool Startup() override;
    void Shutdown() override;

    void OnSceneSwitch(const std::string& scene);
    // Builds the instance, checks the required callbacks, calls onStart and marks it started.
    void StartScript(ECS::ScriptComponent& component);
    // Fills the instance table of the owner's script component with the class's current defaults.
    void BuildScriptInstance(EntityID owner);
    static void ReportLuaError(const luabridge::LuaException& error, const Script* script);
    // Logs "Lua Error: <owner> <text> " as an error. The same error again (a callback that fails
    // in every frame) is not logged anew: its first entry counts it, and the log views show the
    // count. A scene switch starts afresh.
    static void ReportLuaError(const std::string& owner, const std::string& text);

    // Runs the code as a chunk and returns its first result; nil (the error logged as an error) on
    // failure.
    static luabridge::LuaRef EvaluateLua(const std::string& code);
    // The same, raising the Lua error as a LuaException instead. The chunk is named by the code
    // itself unless a name is given (a script file's, from ScriptParser::ChunkName).
    static luabridge::LuaRef RunChunk(const std::string& code, const std::string& chunkName = {});
    // Compiles the text (never a precompiled chunk: Lua does not check those, and a damaged one
    // crashes the interpreter) onto L's stack under the chunk name, as luaL_loadbufferx does. A
    // file's chunk ("@Scripts/Player.lua") keeps its text for GetCurrentLuaLine.
    static int LoadChunk(lua_State* L, std::string_view text, const std::string& chunkName);
    // Whether the global is set (to anything but nil), looked up raw: no metamethod runs.
    static bool HasGlobal(const char* name);
    // The console's way to run code with the global `e` set to the entity's instance table.
    static void RunLuaCode(EntityID entity, const std::string& code);

    // The line number and source text (leading spaces removed) of the innermost running Lua
    // function of L (the scripting state when null); 0 and "" when no Lua code is running.
    static void GetCurrentLuaLine(int& line, std::string& text, lua_State* L = nullptr);

    // The Lua API's registration steps in their fixed order, which Startup runs into each new
    // state. The program hands them over; the runtime itself knows none of them.
    using APIStep = void (*)();
    static void SetAPISteps(std::vector<APIStep> steps);

    // Registration steps of the Lua API (the program keeps their order).
    static void InitAPI_Math();
    static void InitAPI_Vec2();
    static void InitAPI_Vec3();
    static void InitAPI_Vec4();
    static void InitAPI_Range();
    static void InitAPI_Random();
    static void InitAPI_Engine();
    static void InitAPI_Logging();
    static void InitAPI_Time();
    static void InitAPI_InputKeys();
    static void InitAPI_Input();
    static void InitAPI_Save();
    static void InitAPI_Assets();
    static void InitAPI_Audio();
    static void InitAPI_SceneSystem();
    static void InitAPI_EntityManager();
    static void InitAPI_Entity();
    static void InitAPI_ScriptComponent();
    static void InitAPI_Tag();
    static void InitAPI_Transform();
    static void InitAPI_Graphics();
    static void InitAPI_Camera();
    static void InitAPI_Light();
    static void InitAPI_ParticleEmitter();
    static void InitAPI_Collider();
    static void InitAPI_Physics();
    static void InitAPI_Button();
    static void InitAPI_Text();
    static void InitAPI_Slider();
    static void InitAPI_Trigger();
    static void InitAPI_Behavior();
    static void InitAPI_Perception();

    static inline lua_State* luaState = nullptr;
    bool sceneChanged = false;

private:
    // Calls the named callback of the entity's script with its instance table and the extra
    // argument (when not nil); a Lua error is reported and the walk goes on.
    static void Call(EntityID entity, const char* callback, const luabridge::LuaRef& argument = {});
    // The walk of the started scripts in PostUpdate and the fixed phases.
    static void CallStarted(const char* callback);
};
