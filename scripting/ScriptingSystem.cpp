/*
 * Drives the Lua scripts attached to entities: creates and closes the Lua state, walks the active
 * world's script components in each phase and logs their failures. PreUpdate starts a component by
 * filling its instance table and calling onStart; the later phases pass over components whose
 * started flag is unset. The walks reach scripts through Call, which sets a time limit, passes the
 * instance table first and turns a Lua exception into a log entry. Because Lua code can change the
 * world, components are looked up again by entity id after it has run. File texts and reported
 * errors are kept beside the state, and Startup empties both.
 */
#include "scripting/ScriptingSystem.h"

#include <lua.hpp>
#include <unordered_map>

#include "assets/SceneSystem.h"
#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/Messaging.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/View.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptParser.h"
#include "scripting/StandardLibrary.h"
#include "scripting/bind/Binder.h"
#include "scripting/bind/CallTimeLimit.h"
#include "scripting/bind/LuaException.h"
#include "scripting/bind/Watchdog.h"

using luabridge::LuaRef;

namespace
{
    // The script component of a live entity of the active world, fetched anew before every call:
    // a callback may destroy entities, its own included.
    ECS::ScriptComponent* Fetch(EntityID entity)
    {
        return EntityGetComponent<ECS::ScriptComponent>(EntityManager::Active(), entity);
    }

    // An instance with an empty name counts as not loaded, the same as no instance at all. Callers
    // that must tell the two apart test the pointer first.
    bool IsLoaded(const ECS::ScriptComponent& component)
    {
        return component.instance != nullptr && !component.instance->name.empty();
    }

    // An entity without a NameComponent gives an empty string, so a log line can still be written
    // and the ID identifies the owner.
    std::string OwnerName(EntityID owner)
    {
        const auto* name = EntityGetComponent<ECS::NameComponent>(EntityManager::Active(), owner);
        return name ? name->name : std::string();
    }

    void ReportNullInstance(EntityID owner)
    {
        LogError("Script Component has NULL instance. Owner: %s (ID: %llu). Make sure that the instance field on it's "
                 "ScriptComponent has been set!",
                 OwnerName(owner).c_str(), static_cast<unsigned long long>(owner.Id));
    }
}

namespace
{
    // A local static is built on first use, so the steps can be handed over before Startup runs,
    // whatever the order in which other statics are initialised.
    std::vector<ScriptingSystem::APIStep>& APISteps()
    {
        static std::vector<ScriptingSystem::APIStep> steps;
        return steps;
    }

    // The text of each script file's chunk by chunk name: Lua keeps only the name of a file chunk.
    std::unordered_map<std::string, std::string>& FileSources()
    {
        static std::unordered_map<std::string, std::string> sources;
        return sources;
    }

    // The Lua errors logged since the start or the last scene switch, with their log entries.
    std::unordered_map<std::string, std::size_t>& ReportedErrors()
    {
        static std::unordered_map<std::string, std::size_t> reported;
        return reported;
    }
    // Errors whose text changes each time (a number in it) must not grow the table for good.
    constexpr std::size_t MostReportedErrors = 256;

    // Line `line` (counted from 1) of the text, without its leading spaces.
    std::string SourceLine(std::string_view source, int line)
    {
        for (int i = 1; i < line && !source.empty(); ++i)
        {
            const auto end = source.find('\n');
            source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
        }
        // Without a line break find gives npos, and substr then keeps the whole rest: the last
        // line needs no case of its own.
        source = source.substr(0, source.find('\n'));
        const auto first = source.find_first_not_of(' ');
        return first == std::string_view::npos ? std::string() : std::string(source.substr(first));
    }
}

ScriptingSystem::ScriptingSystem() : SystemSingleton("Scripting System") {}

// Replaces the whole list. A state that is already running is not touched; the new steps take
// effect at the next Startup.
void ScriptingSystem::SetAPISteps(std::vector<APIStep> steps)
{
    APISteps() = std::move(steps);
}

bool ScriptingSystem::Startup()
{
    Shutdown(); // a second start begins with a fresh state
    FileSources().clear();
    ReportedErrors().clear();
    luaState = luaL_newstate();
    if (!luaState)
    {
        LogError("Scripting System: could not create the Lua state.");
        return false;
    }
    luaL_openlibs(luaState);
    // Adapt replaces functions inside the library tables, so the libraries have to be open by now.
    StandardLibrary::Adapt(luaState);
    luabridge::InstallPanicHandler(luaState);
    // What the time limit cannot stop is at least reported, and bounded at shutdown.
    luabridge::Watchdog::Start();
    // Class metatables stay visible to scripts: the binder never hides them.

    for (APIStep step : APISteps())
        step();

    // Shared script values; a failure here is not reported.
    if (luaL_loadstring(luaState, "Globals = {}") == LUA_OK)
        lua_pcall(luaState, 0, 0, 0);
    // A failed load or call leaves its error message on the stack. Emptying the stack drops that,
    // along with whatever the steps left there.
    lua_settop(luaState, 0);

    // One listener for the whole run, however often the state is made anew.
    static bool subscribed = false;
    // The flag is set only after a subscription. If the message does not exist yet, the next
    // Startup tries again.
    if (auto* message = Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage); message && !subscribed)
    {
        message->Subscribe(Messaging::Bind(&ScriptingSystem::OnSceneSwitch, this));
        subscribed = true;
    }
    return true;
}

// Can be called without a state, as Startup does the first time. The watchdog is stopped last
// because it has to guard the close.
void ScriptingSystem::Shutdown()
{
    if (luaState)
    {
        // Closing runs every finalizer left, with hooks off, so one that never ends cannot be
        // stopped: the watchdog ends such a close, having the save documents written first.
        const luabridge::Watchdog::Watch watch("Closing the Lua state (its finalizers)", true);
        lua_close(luaState);
    }
    // The other functions test this pointer to learn whether scripting is available, so it must
    // not keep the address of the closed state.
    luaState = nullptr;
    luabridge::Watchdog::Stop();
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
    // Level 0 is the function running now and higher levels are its callers. When a script calls a
    // bound C++ function, level 0 is that C function and level 1 gives the script's line.
    for (int level = 0; lua_getstack(L, level, &info); ++level)
    {
        if (!lua_getinfo(L, "Sl", &info) || info.currentline < 0)
            continue; // a C function
        line = info.currentline;
        // Chunks loaded from strings carry their text as source; file chunks only their name.
        if (info.source && info.source[0] == '@')
        {
            // Lua reports the source with its leading '@', and LoadChunk stores the text under
            // that same full name, so the key needs no change.
            const auto file = FileSources().find(info.source);
            if (file != FileSources().end())
                text = SourceLine(file->second, line);
        }
        else if (info.source && info.source[0] != '=')
        {
            text = SourceLine(info.source, line);
        }
        // Stops at the first Lua function found. The line is set even when the text stays empty,
        // as for a chunk name that begins with '=' or a file whose text was not kept.
        return;
    }
}

// Only notes the switch; Update makes the callbacks. Several switches before an Update therefore
// give one onSceneChanged per script, with the scene that is active by then.
void ScriptingSystem::OnSceneSwitch(const std::string&)
{
    sceneChanged = true;
    ReportedErrors().clear();
}

// Does nothing, and logs nothing, when the component, its instance or the callback is absent: this
// is what makes callbacks such as onPreUpdate optional.
void ScriptingSystem::Call(EntityID entity, const char* callback, const LuaRef& argument)
{
    ECS::ScriptComponent* component = Fetch(entity);
    if (component == nullptr || component->instance == nullptr)
        return;
    const Script* script = component->instance; // the asset outlives the component
    const LuaRef function = script->GetFunction(callback);
    if (function.IsNil())
        return;
    // Declared outside the try block, so the limit still exists when the handler reports the error
    // and ClaimReport is asked about it. The handler uses the script and not the component, which
    // the callback may have destroyed.
    const luabridge::CallTimeLimit limit(luaState, script->name.c_str(), callback);
    try
    {
        if (argument.IsNil())
            function(component->Data.table);
        else
            function(component->Data.table, argument);
    }
    catch (const luabridge::LuaException& error)
    {
        ReportLuaError(error, script);
    }
}

// In the pass that starts a component it gets onStart in place of onPreUpdate; onUpdate can follow
// in the same frame. A component that is not loaded is passed over and looked at again in the next
// pass.
void ScriptingSystem::PreUpdate()
{
    for (EntityID entity : ECS::View<ECS::ScriptComponent>(EntityManager::Active()))
    {
        ECS::ScriptComponent* component = Fetch(entity);
        if (component == nullptr || !IsLoaded(*component))
            continue;
        if (component->started)
            Call(entity, "onPreUpdate");
        else if (!luaState)
            LogError("Failed to find script: %s\n", component->instance->name.c_str());
        else
            StartScript(*component);
    }
}

void ScriptingSystem::Update()
{
    // Read once, so that the whole walk goes by one answer even if a callback switches the scene
    // meanwhile.
    const bool switched = sceneChanged;
    const LuaRef scene = switched && luaState ? LuaRef::From(luaState, SceneSystem::Get().ActiveScene()) : LuaRef();
    for (EntityID entity : ECS::View<ECS::ScriptComponent>(EntityManager::Active()))
    {
        // Asked again before each of the two callbacks, because onSceneChanged may destroy the
        // entity or remove its script before onUpdate is due.
        const auto runs = [entity] {
            const ECS::ScriptComponent* component = Fetch(entity);
            return component && component->started && IsLoaded(*component);
        };
        if (switched && runs())
            Call(entity, "onSceneChanged", scene);
        if (runs())
            Call(entity, "onUpdate");
    }
    // Comes after the walk, so that the onUpdate callbacks run before the input's frame is ended.
    Input::EndFrame();
    sceneChanged = false;
}

void ScriptingSystem::CallStarted(const char* callback)
{
    for (EntityID entity : ECS::View<ECS::ScriptComponent>(EntityManager::Active()))
    {
        ECS::ScriptComponent* component = Fetch(entity);
        if (component == nullptr || !component->started)
            continue;
        // IsLoaded is also false for a null instance, so this test has to come first for the null
        // to be reported. An instance with an empty name is skipped silently.
        if (component->instance == nullptr)
            ReportNullInstance(entity);
        else if (IsLoaded(*component))
            Call(entity, callback);
    }
}

void ScriptingSystem::PostUpdate()
{
    CallStarted("onPostUpdate");
    if (luaState)
    {
        // Finalizers written in Lua run here.
        const luabridge::CallTimeLimit limit(luaState, "Lua garbage collection");
        // Runs a full collection cycle on each PostUpdate, after the callbacks, so its cost grows
        // with the amount of live script data.
        lua_gc(luaState, LUA_GCCOLLECT);
    }
}

// The fixed phases start nothing: a component gets these callbacks only once StartScript has set
// its started flag.
void ScriptingSystem::PreFixedUpdate() { CallStarted("onPreFixedUpdate"); }
void ScriptingSystem::FixedUpdate() { CallStarted("onFixedUpdate"); }
void ScriptingSystem::PostFixedUpdate() { CallStarted("onPostFixedUpdate"); }

void ScriptingSystem::StartScript(ECS::ScriptComponent& component)
{
    // The id is all that is taken from the reference. Building the instance runs the script file,
    // after which the reference may no longer be valid.
    const EntityID owner = component.owner;
    BuildScriptInstance(owner);
    ECS::ScriptComponent* current = Fetch(owner);
    if (current == nullptr)
        return;
    if (current->instance == nullptr)
    {
        ReportNullInstance(owner);
        return;
    }
    const Script& script = *current->instance;
    const bool hasStart = !script.GetFunction("onStart").IsNil();
    const bool hasUpdate = !script.GetFunction("onUpdate").IsNil();
    if (!hasStart)
        LogError("Cannot find start function for script %s. This is REQUIRED, even if it is not being used.",
                 script.name.c_str());
    if (!hasUpdate)
        LogError("Cannot find update function for script %s. This is REQUIRED, even if it is not being used.",
                 script.name.c_str());
    // One missing callback is enough to skip onStart. A script with onStart but no onUpdate logs
    // one error, its onStart is not run, and it still counts as started, so its other callbacks
    // are called from then on.
    if (hasStart && hasUpdate)
        Call(owner, "onStart");
    // Started in every case, and never retried.
    if ((current = Fetch(owner)) != nullptr)
        current->started = true;
}

void ScriptingSystem::BuildScriptInstance(EntityID owner)
{
    ECS::ScriptComponent* component = Fetch(owner);
    if (component == nullptr || !luaState)
        return;
    // Without a loaded script there are no defaults to copy; the component gets a new empty table,
    // and any earlier one is replaced.
    if (!IsLoaded(*component))
    {
        component->Data.table = LuaRef::NewTable(luaState);
        return;
    }
    // An existing table is kept, because values already set in it take precedence over the
    // defaults merged below.
    if (component->Data.table.IsNil())
        component->Data.table = LuaRef::NewTable(luaState);
    const LuaRef raw = ScriptParser::GetRawTable(component->Data.path);
    // Running the file again may have changed the world: look the component up anew.
    if ((component = Fetch(owner)) == nullptr)
        return;
    const LuaRef instance = component->Data.table;
    try
    {
        if (raw.IsTable())
            for (const auto& [key, value] : raw)
            {
                const std::string name = key.ToString();
                // Only absent fields are filled. With defaults health = 100 and speed = 5 and a
                // table that holds health = 40, the result is health = 40 and speed = 5.
                if (instance[name].IsNil())
                    instance.Set(name.c_str(), value);
            }
        // Set last and without a test, so a script's own field named entity is overwritten by the
        // real owner.
        instance.Set("entity", luabridge::ToRef(luaState, owner));
    }
    catch (const luabridge::LuaException& error)
    {
        // The fields copied before the error stay in the table.
        ReportLuaError(error, component->instance);
    }
}

void ScriptingSystem::ReportLuaError(const luabridge::LuaException& error, const Script* script)
{
    // Chunk names of this form carry no information: the first 60 characters are dropped.
    static const std::string pattern = "[string \"" + std::string(44, '-') + " - ...\"]:";
    std::string text = error.what();
    if (text.size() >= pattern.size() && text.find(pattern) != std::string::npos)
        text.erase(0, 60);
    ReportLuaError(script ? script->name : std::string(), text);
}

void ScriptingSystem::ReportLuaError(const std::string& owner, const std::string& text)
{
    if (!luabridge::CallTimeLimit::ClaimReport())
        return; // the stop of a call that ran too long, already logged further in
    const std::string line = "Lua Error: " + owner + " " + text + " ";
    auto& reported = ReportedErrors();
    // The whole line is the key, so the same message from two scripts is counted separately. If
    // Repeat returns false, the error is logged anew below and the new entry replaces the old one.
    if (const auto found = reported.find(line);
        found != reported.end() && LogSystem::Get().impl->Repeat(found->second, line.c_str(), 2))
        return;
    // Forgets the whole table, not just the oldest error; a known error that comes again
    // afterwards gets a new log entry.
    if (reported.size() >= MostReportedErrors)
        reported.clear();
    reported[line] = LogSystem::Get().impl->Log(line.c_str(), 2);
}

// Leaves one value on the stack in either case: the compiled function on LUA_OK, otherwise the
// error message.
int ScriptingSystem::LoadChunk(lua_State* L, std::string_view text, const std::string& chunkName)
{
    // The text is stored before compiling and replaces an earlier one, so after a reload line
    // lookups use the newest text of that file.
    if (chunkName.starts_with('@'))
        FileSources()[chunkName] = text;
    return luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t");
}

LuaRef ScriptingSystem::RunChunk(const std::string& code, const std::string& chunkName)
{
    lua_State* L = luaState;
    if (!L)
        throw luabridge::LuaException("there is no Lua state");
    int status = LoadChunk(L, code, chunkName.empty() ? code : chunkName);
    if (status != LUA_OK)
        throw luabridge::LuaException(L, status);
    const luabridge::CallTimeLimit limit(L);
    // Asks for exactly one result: a chunk that returns nothing yields nil, and further values are
    // dropped.
    status = lua_pcall(L, 0, 1, 0);
    if (status != LUA_OK)
        throw luabridge::LuaException(L, status);
    return LuaRef::FromTop(L);
}

LuaRef ScriptingSystem::EvaluateLua(const std::string& code)
{
    // RunChunk's own limit is gone once its exception arrives here. This outer one is still in
    // force when the handler asks ClaimReport whether the error was already logged.
    const luabridge::CallTimeLimit limit(luaState);
    try
    {
        return RunChunk(code);
    }
    catch (const luabridge::LuaException& error)
    {
        if (luabridge::CallTimeLimit::ClaimReport())
            LogError("%s", error.what());
        return LuaRef(luaState);
    }
}

bool ScriptingSystem::HasGlobal(const char* name)
{
    lua_State* L = luaState;
    if (!L)
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    const bool set = lua_rawget(L, -2) != LUA_TNIL;
    // Two values are left: the globals table, and the value that lua_rawget put in place of the
    // name.
    lua_pop(L, 2);
    return set;
}

// Does nothing, without a message, unless the entity has both a script component and a tag and
// there is a Lua state.
void ScriptingSystem::RunLuaCode(EntityID entity, const std::string& code)
{
    EntityManager& world = EntityManager::Active();
    auto* component = EntityGetComponent<ECS::ScriptComponent>(world, entity);
    const auto* tag = EntityGetComponent<ECS::Tag>(world, entity);
    if (component == nullptr || tag == nullptr || !luaState)
        return;
    // Copied before the code runs, since the code may destroy the entity and its tag with it.
    const std::string tagText = tag->text;
    component->Data.table.Push(luaState);
    // The global is not cleared afterwards: e keeps this table until something sets it again.
    lua_setglobal(luaState, "e");
    const luabridge::CallTimeLimit limit(luaState);
    try
    {
        RunChunk(code);
        LogMessage("Ran Lua Code: %s on Entity: %s", code.c_str(), tagText.c_str());
    }
    catch (const luabridge::LuaException& error)
    {
        if (luabridge::CallTimeLimit::ClaimReport())
            LogError("%s", error.what());
    }
}
