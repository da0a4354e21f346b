#include "scripting/ScriptReload.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "assets/Archetype.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/IAssetStream.h"
#include "assets/PresetLoader.h"
#include "assets/ScenePreset.h"
#include "engine/JsonLayout.h"
#include "engine/JsonReader.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "engine/reflection/Database.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace
{
    // Ticks between 1601-01-01 and 1970-01-01.
    constexpr std::int64_t EpochOffset = 116444736000000000;
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

    struct AssetEntry
    {
        std::string key;
        void* object;
    };

    struct Lists
    {
        std::vector<AssetEntry> scenes, archetypes, components;
    };

    // Every scene preset, archetype and script-component asset of the database that loads.
    Lists CollectAssets()
    {
        Lists lists;
        AssetDatabase& db = AssetDatabase::Get();
        const std::uint64_t sceneId = Reflection::Hashing::TypeHash<ECS::ScenePreset>();
        const std::uint64_t archetypeId = Reflection::Hashing::TypeHash<ECS::Archetype>();
        const std::uint64_t componentId = Reflection::Hashing::TypeHash<ECS::ScriptComponent>();
        for (const std::string& key : db.GetAllPaths())
        {
            const std::string typeName = db.GetTypeString(key);
            if (typeName == "Raw" || typeName == "raw")
                continue;
            std::uint64_t id = 0;
            try
            {
                id = Reflection::Database::GetTypeByName(typeName).id;
            }
            catch (const std::exception&)
            {
                continue;
            }
            std::vector<AssetEntry>* list = id == sceneId       ? &lists.scenes
                                            : id == archetypeId ? &lists.archetypes
                                            : id == componentId ? &lists.components
                                                                : nullptr;
            if (list == nullptr)
                continue;
            if (void* object = AssetManager::Get().GetAsset(key))
                list->push_back(AssetEntry{key, object});
        }
        return lists;
    }

    // The assets a document names ("Embedded" false, a non-empty "Data"), by key, with counts.
    void CollectReferences(const json& value, std::map<std::string, int>& references)
    {
        if (value.is_object())
        {
            auto embedded = value.find("Embedded");
            auto data = value.find("Data");
            if (embedded != value.end() && embedded->is_boolean() && !embedded->get<bool>() && data != value.end() &&
                data->is_string() && !data->get<std::string>().empty())
            {
                const std::string name = data->get<std::string>();
                const std::string key = AssetDatabase::Get().ResolveShorthand(name);
                ++references[key.empty() ? Platform::ToLowerAscii(name) : key];
            }
        }
        if (value.is_structured())
            for (const json& child : value)
                CollectReferences(child, references);
    }

    // Whether each script's file could be read in this refresh: a script that cannot be read is
    // told of once (its import or the write-time lookup names its file), not by every asset using it.
    using ScriptReadability = std::map<const Script*, bool>;

    // A component whose data can be rebuilt: its saved values all loaded (each one that did not
    // was named when its file loaded) and, when it names a script, the script's file is there.
    bool CanRebuild(const ECS::ScriptComponent& component, ScriptReadability& readable)
    {
        if (component.Data.incomplete)
            return false;
        const Script* script = component.instance;
        if (script == nullptr)
            return true;
        auto known = readable.find(script);
        if (known == readable.end())
            // A script whose import failed has no name; its import said why.
            known = readable
                        .emplace(script, !script->scriptFile.empty() && !script->name.empty() &&
                                             ScriptReload::FileWriteTime(script->scriptFile))
                        .first;
        return known->second;
    }

    bool Rebuild(ECS::ScriptComponent* component, const std::string& key, ScriptReadability& readable)
    {
        if (component == nullptr)
            return true;
        if (!CanRebuild(*component, readable))
            return false;
        try
        {
            ECS::ScriptComponent::ReloadScript(component);
            return true;
        }
        catch (const std::exception& e)
        {
            LogWarning("Script refresh: %s left as it was: %s", key.c_str(), e.what());
            return false;
        }
    }

    // The document the asset's object would be written as; none (logged) when it cannot be made.
    std::optional<json> DocumentOf(const char* typeName, const AssetEntry& entry)
    {
        IAssetStream* loader = AssetManager::Get().GetLoader(AssetDatabase::StringToType(typeName));
        if (loader == nullptr)
        {
            LogError("Save Failed: %s: no loader for its kind", entry.key.c_str());
            return std::nullopt;
        }
        try
        {
            json document = {{"Type", typeName}};
            loader->Save(entry.key, document, entry.object);
            return document;
        }
        catch (const std::exception& e)
        {
            LogError("Save Failed: %s: %s", entry.key.c_str(), e.what());
            return std::nullopt;
        }
    }

    // Writes the asset back when it is sound to and what its file holds would change: never over a
    // file that names an asset which failed to load (the name would be lost). An unsound asset was
    // told of already (why its data could not be rebuilt). A file whose object is the document already
    // keeps its bytes; one that changes keeps its layout (its indentation, a byte-order mark).
    void SaveAsset(const char* typeName, const AssetEntry& entry, bool sound)
    {
        if (!sound)
            return;
        auto native = Platform::ContentPath(AssetDatabase::GetRelativePath(entry.key));
        if (!native)
        {
            LogError("Save Failed: %s: not a path inside the working folder", entry.key.c_str());
            return;
        }
        const std::optional<json> document = DocumentOf(typeName, entry);
        if (!document)
            return;
        try
        {
            std::error_code readError;
            const auto old = Platform::ReadTextFile(*native, Platform::FileKind::Document, readError);
            if (!old && !Platform::IsMissing(readError))
            {
                // What it holds was never read: it may be more than this copy.
                LogWarning("Script refresh: %s left as it was: it cannot be read (%s)", entry.key.c_str(),
                           Platform::ReasonNotRead(*native, readError).c_str());
                return;
            }
            if (old)
            {
                json oldDocument;
                try
                {
                    oldDocument = JsonReader::Parse(*old);
                }
                catch (const std::exception&)
                {
                    // A file that no longer reads names nothing that could be lost.
                }
                // Compared as objects: the file's own indentation and key order are no change.
                if (oldDocument == *document)
                    return;
                std::map<std::string, int> before, after;
                CollectReferences(oldDocument, before);
                CollectReferences(*document, after);
                for (const auto& [name, count] : before)
                    if (after[name] < count)
                    {
                        LogWarning("Script refresh: %s left as it was: %s did not load", entry.key.c_str(),
                                   name.c_str());
                        return;
                    }
            }
            const std::string text = JsonLayout::Write(*document, old ? JsonLayout::Of(*old) : JsonLayout::Layout{});
            if (const auto written = Platform::WriteFileAtomic(*native, text); !written)
            {
                LogError("Save Failed: %s: %s", entry.key.c_str(), written.error.c_str());
                return;
            }
            AssetDatabase::Get().AddFile(entry.key, typeName);
        }
        catch (const std::exception& e)
        {
            LogError("Save Failed: %s: %s", entry.key.c_str(), e.what());
        }
    }

    // The start-up refresh spares a file that its object does not hold whole: writing it back
    // would drop what the load skipped (a value of the wrong kind, a member it does not know).
    // False when the asset's last load missed something of its file, which is then left alone;
    // its load named the file and the member already, and said the file is left as it was.
    bool SaveUnlessPartlyLoaded(const char* typeName, const AssetEntry& entry, bool sound)
    {
        if (!AssetManager::Get().GetLoadLoss(entry.key).empty())
            return false;
        SaveAsset(typeName, entry, sound);
        return true;
    }

    // The documents of the script components as a save writes them: what the refresh may change of an asset.
    std::vector<json> ScriptDocuments(const std::string& key, const std::vector<ECS::ScriptComponent*>& components)
    {
        const Reflection::TypeInfo& type = Reflection::Database::GetType<ECS::ScriptComponent>();
        std::vector<json> documents;
        documents.reserve(components.size());
        for (const ECS::ScriptComponent* component : components)
        {
            json& document = documents.emplace_back(json{{"Type", type.name}});
            PresetLoader::SaveValue(key, document, component, type);
        }
        return documents;
    }

    // The refresh of one asset at the start: the data of its script components rebuilt from the current
    // scripts, then the asset written where that changed them and what its file holds. A file that its
    // load did not take whole is not written (its data is rebuilt all the same).
    void RefreshAtStartup(const char* typeName, const AssetEntry& entry,
                          const std::vector<ECS::ScriptComponent*>& components, ScriptReadability& readable)
    {
        const bool whole = AssetManager::Get().GetLoadLoss(entry.key).empty();
        std::vector<json> before;
        if (whole)
            try
            {
                before = ScriptDocuments(entry.key, components);
            }
            catch (const std::exception& e)
            {
                LogError("Save Failed: %s: %s", entry.key.c_str(), e.what());
                return;
            }
        bool sound = true;
        for (ECS::ScriptComponent* component : components)
            sound = Rebuild(component, entry.key, readable) && sound;
        if (!whole)
            return;
        try
        {
            // Most starts change nothing: the whole asset is written out only where a component changed.
            if (ScriptDocuments(entry.key, components) == before)
                return;
        }
        catch (const std::exception& e)
        {
            LogError("Save Failed: %s: %s", entry.key.c_str(), e.what());
            return;
        }
        SaveAsset(typeName, entry, sound);
    }

    std::vector<ECS::ScriptComponent*> ScriptsOf(ECS::Archetype& archetype)
    {
        ECS::ScriptComponent* component = archetype.GetComponent<ECS::ScriptComponent>();
        return component != nullptr ? std::vector<ECS::ScriptComponent*>{component}
                                    : std::vector<ECS::ScriptComponent*>{};
    }
}

namespace ScriptReload
{
    std::optional<std::int64_t> FileWriteTime(const std::string& path)
    {
        std::error_code ec;
        auto native = Platform::ContentPath(AssetDatabase::GetRelativePath(path));
        if (!native)
        {
            LogError("%s", ("cannot use the path " + path).c_str());
            return std::nullopt;
        }
        const auto time = fs::last_write_time(*native, ec);
        if (ec)
        {
            LogError("%s", (ec.message() + ": " + path).c_str());
            return std::nullopt;
        }
        const auto system = std::chrono::file_clock::to_sys(time);
        return std::chrono::duration_cast<Ticks>(system.time_since_epoch()).count() + EpochOffset;
    }

    std::int64_t Now()
    {
        return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count() +
               EpochOffset;
    }

    std::vector<Script*> GetModifiedScripts()
    {
        std::vector<Script*> modified;
        AssetDatabase& db = AssetDatabase::Get();
        for (const std::string& key : db.GetAllPaths())
        {
            if (db.GetTypeString(key) != "Script")
                continue;
            auto* script = static_cast<Script*>(AssetManager::Get().GetAsset(key));
            if (script == nullptr)
                continue;
            const auto time = FileWriteTime(script->scriptFile);
            if (time && script->writeTime < *time)
                modified.push_back(script);
        }
        return modified;
    }

    bool ReloadModifiedScripts()
    {
        const std::vector<Script*> modified = GetModifiedScripts();
        if (modified.empty())
            return true;
        RefreshScriptAssetsAtStartup();
        const std::int64_t now = Now();
        for (Script* script : modified)
            script->writeTime = now;
        return false;
    }

    void RefreshScriptAssetsAtStartup()
    {
        const Lists lists = CollectAssets();
        ScriptReadability readable;
        for (const AssetEntry& entry : lists.scenes)
        {
            std::vector<ECS::ScriptComponent*> components;
            for (ECS::Archetype& archetype : static_cast<ECS::ScenePreset*>(entry.object)->entities)
                if (ECS::ScriptComponent* component = archetype.GetComponent<ECS::ScriptComponent>())
                    components.push_back(component);
            RefreshAtStartup("ScenePreset", entry, components, readable);
        }
        for (const AssetEntry& entry : lists.archetypes)
            RefreshAtStartup("Archetype", entry, ScriptsOf(*static_cast<ECS::Archetype*>(entry.object)), readable);
        for (const AssetEntry& entry : lists.components)
            RefreshAtStartup("ScriptComponent", entry, {static_cast<ECS::ScriptComponent*>(entry.object)}, readable);
    }

    void RefreshScriptAssets()
    {
        const Lists lists = CollectAssets();
        const std::pair<const char*, const std::vector<AssetEntry>*> all[] = {
            {"ScenePreset", &lists.scenes}, {"Archetype", &lists.archetypes}, {"ScriptComponent", &lists.components}};
        for (const auto& [typeName, list] : all)
            for (const AssetEntry& entry : *list)
            {
                // Writing an asset whose reference failed to load would drop that reference from
                // its file; such an asset keeps its file and what it holds in memory.
                if (SaveUnlessPartlyLoaded(typeName, entry, true))
                    AssetManager::Get().ReloadAsset(entry.key);
            }
    }
}
