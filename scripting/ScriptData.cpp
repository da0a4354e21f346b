/*
 * Builds and copies the Lua table of one script instance together with its saved fields. A copy
 * starts from the class table of its path, then lays the source's entries over it.
 */
#include "scripting/ScriptData.h"

#include <utility>

#include "scripting/ScriptParser.h"
#include "scripting/ScriptingSystem.h"

using luabridge::LuaRef;

ScriptData::ScriptData() : table(ScriptingSystem::luaState ? LuaRef(ScriptingSystem::luaState) : LuaRef()), fields(32)
{
}

ScriptData::ScriptData(const ScriptData& other)
    : table(), fields(other.fields), path(other.path), incomplete(other.incomplete)
{
    lua_State* L = ScriptingSystem::luaState;
    if (!L)
        return;
    table = ScriptParser::GetRawTable(path);
    if (!table.IsTable())
        table = LuaRef::NewTable(L);
    if (other.table.IsTable())
        for (const auto& [key, value] : other.table)
            table.Set(key.ToString().c_str(), value);
}

ScriptData& ScriptData::operator=(const ScriptData& other)
{
    if (this != &other)
    {
        // Going through a temporary means that a throw while the new table is built leaves this
        // object as it was.
        ScriptData copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool ScriptData::HasField(const std::string& name) const
{
    for (const Field& field : fields)
        if (field.name == name)
            return true;
    return false;
}
