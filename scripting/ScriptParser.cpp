/*
 * Reads Lua script files both as text and as code, and converts instance data between Lua and
 * JSON. The text gives the class name and the lines marked for saving; running the file gives the
 * class table. LoadScriptData joins the two directions: ParseScript writes the marked defaults as
 * JSON and DeserializeValue reads them into a new table, so defaults take the same path as saved
 * values. Saving goes from DescribeInstanceFields through SerializeFields to SerializeValue. Texts
 * that ran out of time are remembered for the life of the process, and GetRawTable does not run
 * them.
 */
#include "scripting/ScriptParser.h"

#include <cmath>
#include <limits>
#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <regex>
#include <unordered_set>

#include "assets/AssetDatabase.h"
#include "engine/FloatText.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "engine/reflection/Database.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/CallTimeLimit.h"
#include "scripting/bind/LuaException.h"

using json = nlohmann::json;
using luabridge::LuaRef;

namespace
{
    // Saved values nest as deep as reflected types do; anything deeper is not script data.
    constexpr int MaxDepth = 16;

    const std::string& StringTypeName()
    {
        // Writing and reading both compare against this one name, so a saved text is recognised by
        // the "Type" it was written with.
        static const std::string name(Reflection::Hashing::WrappedTypeName<std::string>());
        return name;
    }

    // The line without blanks, tabs and stray carriage returns: annotations are matched on it.
    std::string Strip(const std::string& line)
    {
        std::string stripped;
        // Blanks inside the line go too, even those within a string literal. The result is
        // therefore good for matching and for names, while values are evaluated from the raw line.
        for (char c : line)
            if (c != ' ' && c != '\t' && c != '\r')
                stripped += c;
        return stripped;
    }

    std::vector<std::string> SplitLines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::size_t start = 0;
        // A final line break adds no empty line: "a\nb\n" gives two lines, "a\n\nb" gives three,
        // and an empty text gives none.
        while (start < text.size())
        {
            const std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
            {
                lines.push_back(text.substr(start));
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    int Count(const std::string& text, char c) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

    // Searching backwards from position 0 can match at the start alone, so the rest of the text is
    // not scanned.
    bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

    // The class name of a stripped class line ("---@class Name:Script"), or empty.
    std::string ClassOf(const std::string& stripped)
    {
        // For "---@class Door : Script" the stripped line is "---@classDoor:Script": the first
        // colon after position 9 is at 13, which leaves the four characters "Door". With
        // "A:Base:Script" the name is "A", since the first colon ends it.
        static constexpr std::size_t prefix = 9; // "---@class"
        if (!StartsWith(stripped, "---@class") || stripped.find(":Script", prefix) == std::string::npos)
            return std::string();
        return stripped.substr(prefix, stripped.find(':', prefix) - prefix);
    }

    std::optional<std::vector<std::string>> ReadLines(const char* operation, const std::string& path)
    {
        // An unreadable file is logged under the caller's name and gives no value; an empty file
        // gives an empty list, so callers can tell the two apart.
        std::error_code error;
        auto text = ScriptParser::ReadSource(path, error);
        if (!text)
        {
            LogError("%s - Cannot open file at path %s: %s", operation, path.c_str(), error.message().c_str());
            return std::nullopt;
        }
        return SplitLines(*text);
    }

    bool IsInteger(const LuaRef& value)
    {
        lua_State* L = value.State();
        if (!L)
            return false;
        // The value is pushed just for the question and popped again to keep the stack level. Lua
        // tells 5 from 5.0 here: the first is an integer, the second is not.
        value.Push(L);
        const bool integer = lua_isinteger(L, -1) != 0;
        lua_pop(L, 1);
        return integer;
    }

    // Calls value:<member>() (`__type` or `__ctype`) under protection; empty when that fails.
    std::string CallTypeMember(const LuaRef& value, const char* member)
    {
        try
        {
            // Userdata and tables are let through as well as functions, because either can be
            // callable in Lua. A call that turns out to be impossible ends in the catch and gives
            // the same empty result.
            const LuaRef function = value[member];
            if (!function.IsFunction() && !function.IsUserdata() && !function.IsTable())
                return std::string();
            const LuaRef result = function(value);
            return result.IsNil() ? std::string() : result.ToString();
        }
        catch (const std::exception&)
        {
            return std::string();
        }
    }

    // A LuaType read from a file names a class by a dotted path of identifiers, nothing else.
    bool IsDottedIdentifier(const std::string& text)
    {
        static const std::regex pattern(R"([A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*)");
        // The length is tested first, so the pattern runs on at most 255 characters. "Math.Vector"
        // matches; "a..b", "a b" and an empty text do not.
        return text.size() < 256 && std::regex_match(text, pattern);
    }

    // A default instance of the Lua class at the dotted path, through its `__defaultCtor`.
    LuaRef DefaultInstanceOf(const std::string& luaType)
    {
        lua_State* L = ScriptingSystem::luaState;
        LuaRef current = LuaRef::Global(L, "_G");
        std::size_t start = 0;
        while (true)
        {
            // For "Math.Vector" the dot is at 4: the first turn looks up "Math" in the globals,
            // the second starts at 5 and looks up "Vector". A nil on the way ends the walk before
            // it would be indexed.
            const std::size_t dot = luaType.find('.', start);
            current = current[luaType.substr(start, dot == std::string::npos ? std::string::npos : dot - start)];
            if (current.IsNil() || dot == std::string::npos)
                break;
            start = dot + 1;
        }
        if (current.IsNil())
            return LuaRef(L);
        // A class without this entry gives nil, as an unknown path does. An error in the
        // constructor itself is not caught here; DeserializeValue turns it into a problem of the
        // field.
        const LuaRef constructor = current["__defaultCtor"];
        return constructor.IsNil() ? LuaRef(L) : constructor();
    }

    void SetField(const LuaRef& target, const std::string& key, const LuaRef& value) { target.Set(key.c_str(), value); }

    std::unordered_set<std::size_t>& StoppedTexts()
    {
        // Only hashes of the texts are kept. An edited file has another hash and so gets a new try
        // without any entry being removed.
        static std::unordered_set<std::size_t> texts;
        return texts;
    }
}

void ScriptParser::MarkStopped(const std::string& text)
{
    StoppedTexts().insert(std::hash<std::string>{}(text));
}

bool ScriptParser::WasStopped(const std::string& text)
{
    return StoppedTexts().count(std::hash<std::string>{}(text)) != 0;
}

std::optional<std::string> ScriptParser::ReadSource(const std::string& path)
{
    std::error_code ignored;
    return ReadSource(path, ignored);
}

std::optional<std::string> ScriptParser::ReadSource(const std::string& path, std::error_code& error)
{
    // This is the answer for an empty path and for one that has no native form; a file that is
    // actually tried has the reader report its own error.
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (path.empty())
        return std::nullopt;
    auto native = Platform::ContentPath(AssetDatabase::GetRelativePath(path));
    return native ? Platform::ReadTextFile(*native, Platform::FileKind::Text, error) : std::nullopt;
}

std::string ScriptParser::GetScriptName(const std::string& path)
{
    auto lines = ReadLines("GetScriptName", path);
    if (!lines)
        return std::string();
    for (const std::string& line : *lines)
    {
        // The first class line in the file decides. An empty result means either that there is
        // none or that the file could not be read, and only the second is logged here.
        std::string name = ClassOf(Strip(line));
        if (!name.empty())
            return name;
    }
    return std::string();
}

std::string ScriptParser::ChunkName(const std::string& path)
{
    const auto native = Platform::ContentPath(AssetDatabase::GetRelativePath(path));
    std::string name = native ? native->generic_string() : path;
    constexpr std::string_view content = "Content/";
    // Only a leading folder is cut: "Content/Scripts/Door.lua" becomes "@Scripts/Door.lua". The
    // "@" tells Lua that the chunk name is a file name, so its messages show the path.
    if (name.starts_with(content))
        name.erase(0, content.size());
    return "@" + name;
}

// Runs the file's whole top level on each call that gets past the checks, side effects included,
// and hands back the class table it ends with. A failure is turned into a nil reference, so
// callers test the result and need no catch.
LuaRef ScriptParser::GetRawTable(const std::string& path)
{
    lua_State* L = ScriptingSystem::luaState;
    if (path.empty() || !L)
        return LuaRef(L);
    const std::string name = GetScriptName(path);
    if (name.empty())
    {
        LogError("%s - %s doesn't contain a valid script table.", "GetRawTable", path.c_str());
        return LuaRef(L);
    }
    std::error_code error;
    const auto text = ReadSource(path, error);
    if (!text)
    {
        LogError("%s - Cannot open file at path %s: %s", "GetRawTable", path.c_str(), error.message().c_str());
        return LuaRef(L);
    }
    if (WasStopped(*text))
        return LuaRef(L);
    std::string chunk;
    // Ending each line anew puts the added return on a line of its own, even after a last line
    // that is a comment without a line break. The file's own lines keep their numbers in error
    // messages.
    for (const std::string& line : SplitLines(*text))
        chunk += line + "\n";
    // The return stands in the same chunk as the file, so it also reaches a class table that is a
    // top-level local.
    chunk += "return " + name + "\n";
    const unsigned stops = luabridge::CallTimeLimit::StopCount();
    try
    {
        return ScriptingSystem::RunChunk(chunk, ChunkName(path));
    }
    catch (const std::exception& e)
    {
        // The count has moved when a time limit stopped a run since it was taken; an ordinary
        // error leaves the text free to be run again.
        if (luabridge::CallTimeLimit::StopCount() != stops)
            MarkStopped(*text);
        if (luabridge::CallTimeLimit::ClaimReport())
            LogError("ScriptParser::GetRawTable: %s (file %s)", e.what(), path.c_str());
        return LuaRef(L);
    }
}

LuaRef ScriptParser::CopyFunctions(const LuaRef& table)
{
    // A nil or other non-table argument gives an empty table, so LoadScript can walk the result
    // without a test.
    LuaRef copy = LuaRef::NewTable(ScriptingSystem::luaState);
    if (table.IsTable())
        for (const auto& [key, value] : table)
            if (value.IsFunction())
                copy.Set(key, value);
    return copy;
}

void ScriptParser::ParseScript(const std::string& path, json& out)
{
    auto lines = ReadLines("ParseScript", path);
    if (!lines)
        return;

    std::vector<FieldDescription> fields;
    // The scan has three stages: look for the class line, then for a serialize mark, then for the
    // field that the mark belongs to. `pending` is set between a mark and its field.
    bool inClass = false, pending = false;
    int order = 0, braces = 0;
    for (const std::string& raw : *lines)
    {
        const std::string stripped = Strip(raw);
        // The count starts at the top of the file and takes in braces in comments and strings, so
        // an unpaired one there shifts where the class is taken to end.
        braces += Count(stripped, '{') - Count(stripped, '}');
        if (!inClass)
        {
            inClass = !ClassOf(stripped).empty();
            continue;
        }
        // The class ends at the line whose single closing brace brings the count back to 0. With
        // "Door = {" the count is 1, a field "list = {}," leaves it at 1, and the closing "}" ends
        // the scan. "Door = {}" ends it at once, with no fields.
        if (braces == 0 && Count(stripped, '}') == 1)
            break;
        if (!pending)
        {
            pending = stripped.find("---@serialize") != std::string::npos;
            continue;
        }
        // Comments and lines without an equals sign may stand between a mark and its field: the
        // mark stays pending over them.
        if (StartsWith(stripped, "--"))
            continue;
        const std::size_t equals = stripped.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string name = stripped.substr(0, equals);

        // The raw line alone is placed in a small table and evaluated: "speed = 5," gives
        // tbl.speed, which is 5. The value must therefore be complete on its line and cannot use
        // locals of the file.
        const LuaRef value = ScriptingSystem::EvaluateLua("local tbl={\n\t" + raw + "\n}\nreturn tbl." + name);
        // Numbers keep their kind (integer or float) so that saved data reads back as it was.
        std::string type = ScriptingSystem::EvaluateLua("local tbl={\n" + raw + "\n}\n" +
                                                        "local otype = type(tbl." + name + ")\n" +
                                                        "if otype == \"userdata\" and getmetatable(tbl." + name +
                                                        ").__ctype ~= nil then\n" + "\treturn tbl." + name +
                                                        ":__ctype()\n" + "end\n" + "if otype == \"number\" then\n" +
                                                        "\treturn math.type(tbl." + name + ")\n" + "end\n" +
                                                        "return otype\n")
                               .ToString();
        // Lua's names are turned into the names the reflection database knows: 5 is "integer" and
        // becomes "int", while 5.0 is "float" and becomes "double".
        if (type == "string")
            type = StringTypeName();
        else if (type == "number" || type == "float")
            type = "double";
        else if (type == "integer")
            type = "int";
        else if (type == "boolean")
            type = "bool";
        else if (value.IsTable())
            type = "table";
        else if (value.IsFunction())
            type = "function";
        else if (value.Type() == LUA_TTHREAD)
            type = "thread";
        else if (type == "userdata")
            LogWarning("Cannot serialize userdata type of %s. Did you define the __type metamethod with luabridge?",
                       name.c_str());

        if (IsSerializableLuaType(type))
        {
            // The order grows with accepted fields alone, so it runs 0, 1, 2 without gaps.
            fields.push_back(FieldDescription{name, type, value, order++});
            pending = false;
        }
        else
        {
            LogWarning("ScriptData Parser: cannot serialize %s. type: %s", name.c_str(), type.c_str());
        }
    }
    SerializeFields(out, fields, true);
}

LuaRef ScriptParser::LoadScriptData(const std::string& path, std::vector<ScriptData::Field>& fields)
{
    json parsed;
    ParseScript(path, parsed);
    LuaRef table = LuaRef::NewTable(ScriptingSystem::luaState);
    // An unreadable file leaves the document null and a class without saved fields has no "Data";
    // both give an empty table. The JSON object is sorted by key, so `fields` comes out by name
    // and Order holds the place in the class: with `speed` before `armor`, the list is armor (1),
    // speed (0).
    if (parsed.is_object() && parsed.contains("Data") && parsed["Data"].is_object())
        DeserializeValue(parsed["Data"], table, 0, fields);
    return table;
}

std::vector<ScriptParser::FieldDescription> ScriptParser::DescribeInstanceFields(const LuaRef& instance,
                                                                                 const ScriptData* only)
{
    std::vector<FieldDescription> fields;
    if (!instance.IsTable())
        return fields;
    for (const auto& [key, value] : instance)
    {
        const std::string name = key.ToString();
        // Entries that are not saved are not described (and not warned about).
        if (only != nullptr && !only->HasField(name))
            continue;
        std::string type;
        // Userdata names its reflected type through `__ctype`; the Lua-side name from `__type` is
        // fetched later, in SerializeValue. Kinds without a case leave the type empty and so end
        // in the warning.
        switch (value.Type())
        {
        case LUA_TUSERDATA: type = CallTypeMember(value, "__ctype"); break;
        case LUA_TSTRING: type = StringTypeName(); break;
        case LUA_TNUMBER: type = IsInteger(value) ? "int" : "double"; break;
        case LUA_TBOOLEAN: type = "bool"; break;
        case LUA_TTABLE: type = "table"; break;
        case LUA_TFUNCTION: type = "function"; break;
        case LUA_TTHREAD: type = "thread"; break;
        default: break;
        }
        if (IsSerializableLuaType(type))
            fields.push_back(FieldDescription{name, type, value, std::nullopt});
        else
            LogWarning("ScriptData Parser: cannot serialize %s. type: %s", name.c_str(), type.c_str());
    }
    return fields;
}

void ScriptParser::SerializeInstance(const ScriptData& data, json& out)
{
    // Passing the data as the filter keeps entries that scripts added to the table at run time out
    // of the file, unless they bear the name of a saved field. No order is written for instances.
    SerializeFields(out, DescribeInstanceFields(data.table, &data), false);
}

void ScriptParser::SerializeFields(json& out, const std::vector<FieldDescription>& fields, bool withOrder)
{
    json data = json::object();
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        const FieldDescription& field = fields[i];
        const Reflection::TypeInfo* type = nullptr;
        // An unregistered type name throws. The catch is inside the loop so that the loss is
        // limited to this field.
        try
        {
            type = &Reflection::Database::GetTypeByName(field.type);
        }
        catch (const std::exception&)
        {
            LogWarning("ScriptData Parser: cannot serialize %s. type: %s", field.name.c_str(), field.type.c_str());
            continue;
        }
        // The order is added only after the value was written; indexing the object for a failed
        // field would create an entry that holds nothing but its order.
        if (SerializeValue(field.name, *type, field.value, data) && withOrder)
            data[field.name]["Order"] = field.order.value_or(static_cast<int>(i));
    }
    // With nothing to write, whatever "Data" the document already holds is left alone;
    // ScriptDataLoader::Save sets it to null beforehand.
    if (!data.empty())
        out["Data"] = std::move(data);
    out["Type"] = "ScriptData";
}

bool ScriptParser::SerializeValue(const std::string& name, const Reflection::TypeInfo& type, const LuaRef& value,
                                  json& parent)
{
    if (value.IsNil())
    {
        LogWarning("Cannot serialize nil value '%s'. Type: '%s'. Did you expose it as '%s' with LuaBridge? If not, "
                   "there may be a desync with the Reflection System.",
                   name.c_str(), type.name.c_str(), name.c_str());
        return false;
    }
    // The value is built apart and moved into the parent at the very end, so a failure halfway
    // leaves no partial entry.
    json object = json::object();
    object["Type"] = type.name;
    try
    {
        if (value.Type() == LUA_TUSERDATA)
        {
            // DeserializeValue needs this name to construct the instance again, so userdata
            // without one is refused here and not saved in a form that cannot be loaded.
            const std::string luaType = CallTypeMember(value, "__type");
            if (luaType.empty())
                throw luabridge::LuaException("the value has no __type");
            object["LuaType"] = luaType;
        }
        if (!type.properties.empty())
        {
            json members = json::object();
            // A type with properties is written member by member through this same method. A
            // member that fails is warned about and left out, but the value around it still counts
            // as written.
            for (const Reflection::Property& property : type.properties)
                SerializeValue(property.name, Reflection::Database::GetType(property.typeId),
                               value[property.name.c_str()], members);
            object["Data"] = std::move(members);
        }
        else if (type.name == "int")
        {
            // A number that scripts have turned into a float, even 5.0, is refused here, because
            // its reflected type promises an integer.
            if (!IsInteger(value))
                throw luabridge::LuaException("number has no integer representation");
            object["Data"] = value.ToInteger(); // all 64 bits
        }
        else if (type.name == "float")
            object["Data"] = FloatText::AsDouble(static_cast<float>(value.ToNumber()));
        else if (type.name == "double")
            object["Data"] = value.ToNumber();
        else if (type.name == "bool")
            object["Data"] = value.ToBool();
        else
            object["Data"] = value.ToString();
    }
    catch (const std::exception& e)
    {
        LogWarning("ScriptData Parser: cannot serialize %s. type: %s", name.c_str(), type.name.c_str());
        Logging::LogWarning(e.what());
        return false;
    }
    parent[name] = std::move(object);
    return true;
}

bool ScriptParser::DeserializeValue(const json& object, const LuaRef& target, int depth,
                                    std::vector<ScriptData::Field>& fields,
                                    std::vector<std::pair<std::string, std::string>>* problems,
                                    const std::string& prefix)
{
    // Problems go to the caller's list when there is one, as in ScriptDataLoader, and to the log
    // otherwise, as for the defaults from LoadScriptData.
    const auto problem = [problems](const std::string& field, const std::string& text)
    {
        if (problems != nullptr)
            problems->emplace_back(field, text);
        else
            Logging::LogWarning("ScriptData: " + (field.empty() ? text : field + ": " + text) + "; skipped");
    };
    // The outermost values are depth 0, so depths 0 to 16 are read and 17 is refused.
    if (!object.is_object() || depth > MaxDepth)
    {
        // The prefix of a nested object ends in a dot, which is cut for the report: "offset." is
        // named as "offset".
        problem(prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1),
                "the saved values are not an object of value objects");
        return false;
    }
    // One bad value clears this flag and the loop goes on, so the remaining fields are still
    // loaded.
    bool complete = true;
    for (const auto& [key, member] : object.items())
    {
        // A field is listed before its value is examined, so one whose value cannot be read is
        // still known to HasField. Nested members are not listed, since they are saved as part of
        // their outermost field.
        if (depth == 0)
        {
            int order = 0;
            if (member.is_object() && member.contains("Order") && member["Order"].is_number_integer())
                order = member["Order"].get<int>();
            fields.push_back(ScriptData::Field{key, order});
        }
        const std::string field = prefix + key;
        if (!member.is_object() || !member.contains("Data") || member["Data"].is_null())
        {
            problem(field, member.is_object()
                               ? "it holds no value"
                               : "a value stands where an object with its \"Type\" and \"Data\" belongs");
            complete = false;
            continue;
        }
        const json& data = member["Data"];
        // An absent "Type" and one that is not a text both count as empty, which selects the
        // reading by the value's own kind further down.
        const std::string typeName =
            member.contains("Type") && member["Type"].is_string() ? member["Type"].get<std::string>() : "";
        // Constructors and setters can raise Lua errors; caught here, they cost this one field and
        // not the whole load.
        try
        {
            lua_State* L = ScriptingSystem::luaState;
            // An object stands for an instance of a Lua class: it is default-constructed first,
            // then its members are filled in.
            if (data.is_object())
            {
                const json luaType = member.contains("LuaType") ? member["LuaType"] : json();
                if (!luaType.is_string() || !IsDottedIdentifier(luaType.get<std::string>()))
                {
                    problem(field, "it has no valid \"LuaType\"");
                    complete = false;
                    continue;
                }
                const LuaRef instance = DefaultInstanceOf(luaType.get<std::string>());
                if (instance.IsNil())
                {
                    problem(field, "\"" + luaType.get<std::string>() + "\" is no class with a default constructor");
                    complete = false;
                    continue;
                }
                // The instance is stored first and read back from the target, so the nested values
                // are written through what the target really holds.
                SetField(target, key, instance);
                // The call stands before `complete` on purpose: the other way round, an earlier
                // failure would short-circuit and leave this instance unfilled.
                complete =
                    DeserializeValue(data, target[key.c_str()], depth + 1, fields, problems, field + ".") && complete;
                continue;
            }
            // The value must be of the kind its "Type" names, as the file was written; a whole
            // number is a floating one's value, and a whole floating number an integer's.
            std::optional<LuaRef> value;
            if (typeName == "int")
            {
                // Unsigned must be tested first, as the library counts unsigned numbers as
                // integers too. 9223372036854775807 is accepted; one more does not fit 64 signed
                // bits and leaves the value empty.
                if (data.is_number_unsigned())
                {
                    if (data.get<std::uint64_t>() <=
                        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        value = LuaRef::From(L, static_cast<long long>(data.get<std::uint64_t>()));
                }
                else if (data.is_number_integer())
                    value = LuaRef::From(L, static_cast<long long>(data.get<std::int64_t>()));
                else if (data.is_number_float() && std::trunc(data.get<double>()) == data.get<double>() &&
                         std::fabs(data.get<double>()) < 9.2233720368547758e18)
                    value = LuaRef::From(L, static_cast<long long>(data.get<double>()));
            }
            else if (typeName == "double" || typeName == "float")
            {
                // Whole numbers are accepted here, so 3 is read as 3.0. For "float" the size is
                // tested as well: 1e39 fits a double but is beyond a float's largest value, about
                // 3.4e38, and is refused.
                const double number = data.is_number() ? data.get<double>() : 0.0;
                if (data.is_number() && std::isfinite(number) &&
                    (typeName == "double" || std::fabs(number) <= std::numeric_limits<float>::max()))
                    value = LuaRef::From(L, number);
            }
            else if (typeName == "bool")
            {
                // There is no conversion from numbers or texts: 1 or "true" is reported as a
                // problem.
                if (data.is_boolean())
                    value = LuaRef::From(L, data.get<bool>());
            }
            else if (typeName == StringTypeName())
            {
                if (data.is_string())
                    value = LuaRef::From(L, data.get<std::string>());
            }
            else if (typeName.empty())
            {
                // A value without a "Type" is read by its own kind.
                if (data.is_string())
                    value = LuaRef::From(L, data.get<std::string>());
                else if (data.is_number_unsigned())
                    value = LuaRef::From(L, static_cast<long long>(data.get<std::uint64_t>()));
                else if (data.is_number_integer())
                    value = LuaRef::From(L, static_cast<long long>(data.get<std::int64_t>()));
                else if (data.is_boolean())
                    value = LuaRef::From(L, data.get<bool>());
                else if (data.is_number_float())
                    value = LuaRef::From(L, data.get<double>());
            }
            // This is reached by a value of the wrong kind, by one out of range, and by a "Type"
            // that none of the branches reads.
            if (!value)
            {
                // The report quotes texts of up to 24 bytes and gives just the length of longer
                // ones. An int saved as "fast" reads: an int cannot be read from the text "fast".
                const std::string shown =
                    data.is_string()  ? (data.get_ref<const std::string&>().size() <= 24
                                             ? "the text " + data.dump()
                                             : "a text of " + std::to_string(data.get_ref<const std::string&>().size()) +
                                                  " characters")
                    : data.is_array() ? std::string("an array")
                                      : data.dump();
                const std::string kind = typeName.empty()               ? "a value"
                                         : typeName == StringTypeName() ? "a text"
                                         : typeName == "int"            ? "an int"
                                                                        : "a " + typeName;
                problem(field, kind + " cannot be read from " + shown);
                complete = false;
                continue;
            }
            SetField(target, key, *value);
        }
        catch (const std::exception& e)
        {
            problem(field, std::string("it could not be set: ") + e.what());
            complete = false;
        }
    }
    return complete;
}

bool ScriptParser::IsSerializableLuaType(const std::string& name)
{
    // This rules out kinds that have no saved form and lets other names pass. Whether reflection
    // knows such a name is settled in SerializeFields.
    return !(name.empty() || name == "userdata" || name == "table" || name == "nil" || name == "function" ||
             name == "thread");
}
