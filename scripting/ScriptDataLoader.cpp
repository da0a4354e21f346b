#include "scripting/ScriptDataLoader.h"

#include <nlohmann/json.hpp>

#include "assets/PresetLoader.h"
#include "engine/LogSystem.h"
#include "scripting/ScriptData.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptingSystem.h"

using json = nlohmann::json;

void* ScriptDataLoader::Load(const std::string& name, const json& document, void* storage)
{
    if (!ScriptingSystem::luaState || storage == nullptr)
        return nullptr;
    // The storage always holds a built ScriptData (the asset manager or the owning component made it).
    auto* data = static_cast<ScriptData*>(storage);
    *data = ScriptData();
    data->table = luabridge::LuaRef::NewTable(ScriptingSystem::luaState);

    const json saved = document.is_object() && document.contains("Data") ? document["Data"] : json();
    if (saved.is_null() || (saved.is_string() && saved.get<std::string>().empty()))
        return data;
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
