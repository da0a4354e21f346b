#include "scripting/ScriptDataLoader.h"

#include <nlohmann/json.hpp>

#include "assets/PresetLoader.h"
#include "engine/LogSystem.h"
#include "scripting/ScriptData.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptingSystem.h"

using json = nlohmann::json;

namespace
{
    // The keys of the saved values that their reader takes and their writer writes ("Order" is read
    // from the outermost values); each other key is named once and kept by every write of the file.
    void CheckValueKeys(const std::string& asset, const json& values, const std::string& prefix, bool outermost)
    {
        if (!values.is_object())
            return;
        for (const auto& [field, value] : values.items())
        {
            if (!value.is_object())
                continue;
            if (outermost)
                PresetLoader::CheckKeys(asset, value, {"Type", "Data", "LuaType", "Order"}, prefix + field);
            else
                PresetLoader::CheckKeys(asset, value, {"Type", "Data", "LuaType"}, prefix + field);
            if (const auto data = value.find("Data"); data != value.end() && data->is_object())
                CheckValueKeys(asset, *data, prefix + field + ".", false);
        }
    }
}

void* ScriptDataLoader::Load(const std::string& name, const json& document, void* storage)
{
    if (!ScriptingSystem::luaState || storage == nullptr)
        return nullptr;
    // The storage always holds a built ScriptData (the asset manager or the owning component made it).
    auto* data = static_cast<ScriptData*>(storage);
    *data = ScriptData();
    data->table = luabridge::LuaRef::NewTable(ScriptingSystem::luaState);

    // A reference into the document: the keys no loader reads are found in it again by where they are.
    static const json none;
    const auto found = document.is_object() ? document.find("Data") : document.end();
    const json& saved = document.is_object() && found != document.end() ? *found : none;
    if (saved.is_null() || (saved.is_string() && saved.get<std::string>().empty()))
        return data;
    CheckValueKeys(name, saved, "", true);
    data->fields.clear();
    // Each saved value that cannot be rebuilt as the file holds it is the file's loss: the data
    // is marked incomplete and the asset's file is not written back without it.
    std::vector<std::pair<std::string, std::string>> problems;
    data->incomplete = !ScriptParser::DeserializeValue(saved, data->table, 0, data->fields, &problems);
    for (const auto& [field, problem] : problems)
        PresetLoader::ReportLoss(name, field, problem);
    return data;
}

void ScriptDataLoader::Save(const std::string&, json& document, void* object)
{
    document["Data"] = nullptr;
    const auto* data = static_cast<const ScriptData*>(object);
    if (data != nullptr && !data->table.IsNil())
        ScriptParser::SerializeInstance(*data, document);
}

std::string ScriptDataLoader::GetFolderName() { return "ScriptData"; }
