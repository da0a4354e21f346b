#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "scripting/ScriptData.h"
#include "scripting/bind/LuaRef.h"

namespace Reflection
{
    struct TypeInfo;
}

// Reads the annotations of script files (the "---@class" line, "---@serialize" marks) and
// converts script data between Lua tables and its JSON form.
class ScriptParser
{
public:
    // One field to write: its name, reflected type name, value and, from a parse, its position.
    struct FieldDescription
    {
        std::string name;
        std::string type;
        luabridge::LuaRef value;
        std::optional<int> order;
    };

    // The text of a script file named by a stored path, "\r\n" read as "\n"; empty when unreadable
    // (the system's reason in `error`, where given).
    static std::optional<std::string> ReadSource(const std::string& path);
    static std::optional<std::string> ReadSource(const std::string& path, std::error_code& error);

    // The Lua chunk name of a script file: "@" and the file's path under Content as it is on disk
    // ("@Scripts/Player.lua"), so that errors and tracebacks read "Scripts/Player.lua:12: ...".
    static std::string ChunkName(const std::string& path);

    static std::string GetScriptName(const std::string& path);
    // A file whose top level ran past the time limit is not run again while its text stays the
    // same: each run would hold the game for the whole limit once more.
    static void MarkStopped(const std::string& text);
    static bool WasStopped(const std::string& text);
    // The class table, built afresh by running the file; nil (logged) on any failure.
    static luabridge::LuaRef GetRawTable(const std::string& path);
    static luabridge::LuaRef CopyFunctions(const luabridge::LuaRef& table);

    // The marked fields of the file with their defaults and "Order", as a script-data object.
    static void ParseScript(const std::string& path, nlohmann::json& out);
    // A new table of the file's defaults; the marked fields are appended to `fields`.
    static luabridge::LuaRef LoadScriptData(const std::string& path, std::vector<ScriptData::Field>& fields);

    static std::vector<FieldDescription> DescribeInstanceFields(const luabridge::LuaRef& instance,
                                                               const ScriptData* only = nullptr);
    static void SerializeInstance(const ScriptData& data, nlohmann::json& out);
    static void SerializeFields(nlohmann::json& out, const std::vector<FieldDescription>& fields, bool withOrder);
    // Writes parent[name] as a value object; false (warned) when the value cannot be written.
    static bool SerializeValue(const std::string& name, const Reflection::TypeInfo& type,
                               const luabridge::LuaRef& value, nlohmann::json& parent);
    // Fills target from the value objects of `object`; false when some value could not be rebuilt
    // as it was saved (a value of another kind than its "Type", a number it cannot hold, no value).
    // Each such value is described in `problems` (the field's dotted name, what is wrong), when
    // given, else logged.
    static bool DeserializeValue(const nlohmann::json& object, const luabridge::LuaRef& target, int depth,
                                 std::vector<ScriptData::Field>& fields,
                                 std::vector<std::pair<std::string, std::string>>* problems = nullptr,
                                 const std::string& prefix = "");
    static bool IsSerializableLuaType(const std::string& name);
};
