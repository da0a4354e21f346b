/*
 * Turns a script asset's document into a filled Script. LoadScript reads the file's text, runs it
 * once in the scripting state as a check, then has ScriptParser run it again to collect the
 * functions of its class table. A third run in an empty scratch state tells which global tables
 * the file defines. The check must come first: it marks a text that ran out of time, and the later
 * steps are skipped for it.
 */
#include "scripting/ScriptLoader.h"

#include <cstring>
#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/UnreadKeys.h"
#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "scripting/Script.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/CallTimeLimit.h"

using json = nlohmann::json;
using luabridge::LuaRef;

namespace
{
    // The names of the tables that the file defines as globals, found by running it where
    // nothing else is defined (no standard libraries).
    std::vector<std::string> GlobalTableNames(const std::string& name, const char* source)
    {
        std::vector<std::string> names;
        lua_State* scratch = luaL_newstate();
        if (!scratch)
            return names;
        bool ran = false;
        // The mode "t" refuses compiled chunks. A file that needs a library function at its top
        // level fails here and then yields no names.
        if (luaL_loadbufferx(scratch, source, std::strlen(source), source, "t") == LUA_OK)
        {
            const luabridge::CallTimeLimit limit(scratch, name.c_str());
            ran = lua_pcall(scratch, 0, LUA_MULTRET, 0) == LUA_OK;
        }
        if (ran)
        {
            // Dropping the chunk's results puts the global table at index 1, with the walk's key
            // and value above it.
            lua_settop(scratch, 0);
            lua_pushglobaltable(scratch);
            lua_pushnil(scratch);
            while (lua_next(scratch, -2) != 0)
            {
                // Script files define string-named globals; other keys are passed over.
                if (lua_type(scratch, -2) == LUA_TSTRING && lua_type(scratch, -1) == LUA_TTABLE)
                    names.emplace_back(lua_tostring(scratch, -2));
                // Popping just the value leaves the key, from which lua_next finds the following
                // entry.
                lua_pop(scratch, 1);
            }
        }
        lua_close(scratch);
        return names;
    }
} // namespace

void* ScriptLoader::Load(const std::string& name, const json& document, void* storage)
{
    if (!document.is_object() || !document.contains("Data"))
        return storage;
    UnreadKeys::CheckPlain(name, document, {"name", "scriptFile"});
    return LoadScript(name, document, *static_cast<Script*>(storage));
}

Script* ScriptLoader::LoadScript(const std::string& name, const json& document, Script& script)
{
    // The storage may hold an earlier load: push_back and emplace below would add to its functions
    // and keep its old globals.
    script = Script();
    // A script asset is the name of its file: without it there is nothing to load.
    std::string problem;
    const std::optional<std::string> file = JsonReader::TextAt(document, {"Data", "scriptFile", "Data"}, problem);
    if (!file)
        throw std::runtime_error(problem);
    const std::string& path = *file;
    script.name = ScriptParser::GetScriptName(path);
    script.source = ReadScriptFile(path);
    script.scriptFile = path;
    // This is also true when there is no text to run, hence the separate tests of `source` below.
    const bool runs = CheckScript(name, script.source, path);

    lua_State* L = ScriptingSystem::luaState;
    if (!L)
        return nullptr;
    // A top level that never ends is run no more: the script stays without functions.
    if (script.source != nullptr && ScriptParser::WasStopped(script.source))
        return &script;
    // A file that does not run (a compiled chunk, a syntax error) was named once by its check:
    // it has no class table to look for.
    if (script.source != nullptr && !runs)
        return &script;
    const LuaRef functions = ScriptParser::CopyFunctions(ScriptParser::GetRawTable(path));
    for (const auto& [key, value] : functions)
        script.functions.push_back(Script::Function{key.ToString(), value});

    // The scratch state gives the names; the values come from the scripting state, where the check
    // has run the file.
    if (script.source != nullptr)
        for (const std::string& global : GlobalTableNames(name, script.source))
            script.globalTables.emplace(global, LuaRef::Global(L, global.c_str()));
    return &script;
}

const char* ScriptLoader::ReadScriptFile(const std::string& path)
{
    auto text = ScriptParser::ReadSource(path);
    if (!text)
        return nullptr;
    // One byte more than the text makes room for the terminator that c_str() supplies: 10
    // characters take 11 bytes.
    void* buffer = AssetManager::Get().Allocate(path, text->size() + 1, 1, AssetType::Raw, false);
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    return static_cast<const char*>(buffer);
}

bool ScriptLoader::CheckScript(const std::string& name, const char* text, const std::string& path)
{
    lua_State* L = ScriptingSystem::luaState;
    if (text == nullptr || !L)
        return true;
    const int top = lua_gettop(L);
    const luabridge::CallTimeLimit limit(L, name.c_str());
    // A count that has changed after a failure tells a run cut off by the limit from an ordinary
    // Lua error. The text is then marked, and GetRawTable refuses to run it.
    const unsigned stops = luabridge::CallTimeLimit::StopCount();
    const std::string chunkName = path.empty() ? std::string(text) : ScriptParser::ChunkName(path);
    if (ScriptingSystem::LoadChunk(L, text, chunkName) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
    {
        if (luabridge::CallTimeLimit::StopCount() != stops)
            ScriptParser::MarkStopped(text);
        // Lua owns these characters, so the message is copied before the stack is reset.
        const char* text = lua_tostring(L, -1);
        std::string message = text != nullptr ? text : "";
        // Lua refuses a compiled chunk without naming its file: the error names it.
        if (const std::string file = chunkName.starts_with('@') ? chunkName.substr(1) : std::string();
            !file.empty() && !message.starts_with(file))
            message.insert(0, file + ": ");
        if (luabridge::CallTimeLimit::ClaimReport())
            Logging::LogError("Failed to Import Script: " + name + "\n\t" + message);
        lua_settop(L, top);
        return false;
    }
    lua_settop(L, top);
    return true;
}

void ScriptLoader::Import(const std::string& path, json& document)
{
    const std::string resolved = AssetDatabase::Get().ResolveShorthand(path);
    std::string name = ScriptParser::GetScriptName(resolved);
    // The name is cut at its last dot: `Enemy.Boss` is stored as `Enemy`. LoadScript does not
    // depend on it, as it reads the class name from the file again.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos)
        name = name.substr(0, dot);
    document["Type"] = "Script";
    document["Data"]["name"]["Data"] = name;
    document["Data"]["scriptFile"]["Data"] = resolved;
}

void ScriptLoader::Save(const std::string&, json& document, void* object)
{
    const auto* script = static_cast<const Script*>(object);
    if (script == nullptr)
    {
        LogError("Cannot save a NULL script");
        return;
    }
    // Functions and globals are left out; loading collects them from the file again.
    document["Type"] = "Script";
    document["Data"]["name"]["Data"] = script->name;
    document["Data"]["scriptFile"]["Data"] = script->scriptFile;
}

std::string ScriptLoader::GetFolderName() { return "Scripts"; }
