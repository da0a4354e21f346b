#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/reflection/TypeName.h"
#include "scripting/bind/LuaRef.h"

// One Lua class written in one ".lua" file, as the asset manager holds it.
struct Script
{
    struct Function
    {
        std::string name;
        luabridge::LuaRef function;
    };

    std::string name;             // the class name from the "---@class" line
    const char* source = nullptr; // the file's text, owned by the asset manager (a Raw record)
    std::string scriptFile;       // the ".lua" path as the asset document writes it
    std::vector<Function> functions;
    std::int64_t writeTime = 0; // file-time ticks stamped by the script refresh; 0 after loading
    std::unordered_map<std::string, luabridge::LuaRef> globalTables;

    // The class's function of that name, or a nil reference.
    luabridge::LuaRef GetFunction(const std::string& functionName) const;
};

REFLECT_TYPE_NAME(struct, Script)

// The reflection of "Script", "Script*", "ScriptData" and "VoidPointer".
void RegisterScriptTypes();
