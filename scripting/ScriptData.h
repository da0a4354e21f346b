#pragma once
#include <string>
#include <vector>

#include "engine/reflection/TypeName.h"
#include "scripting/bind/LuaRef.h"

// One script instance's data: its Lua table and the fields that are saved with it.
struct ScriptData
{
    struct Field
    {
        std::string name;
        int Order = 0;
    };

    luabridge::LuaRef table;   // the instance table; nil after construction
    std::vector<Field> fields; // the saved fields, in the class's order
    std::string path;          // the ".lua" file these fields come from (set by the script refresh)
    std::string scriptClass;   // its class name (set by the script refresh)
    // Set when a saved field could not be rebuilt on loading: such data is never written back.
    bool incomplete = false;

    ScriptData();
    // A fresh class table of `path` holding the source's entries; scriptClass starts empty.
    ScriptData(const ScriptData& other);
    ScriptData& operator=(const ScriptData& other);
    ScriptData(ScriptData&&) noexcept = default;
    ScriptData& operator=(ScriptData&&) noexcept = default;
    ~ScriptData() = default;

    bool HasField(const std::string& name) const;
};

REFLECT_TYPE_NAME(struct, ScriptData)
