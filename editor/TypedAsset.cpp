#include "editor/TypedAsset.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"

namespace EDITOR
{
    void* FindAssetOfType(const std::string& path, std::uint64_t typeId)
    {
        try
        {
            if (Reflection::Database::GetTypeByName(AssetDatabase::Get().GetTypeString(path)).id != typeId)
                return nullptr;
        }
        catch (const Reflection::TypeNotFound&)
        {
            return nullptr;
        }
        return AssetManager::Get().GetAsset(path);
    }

    bool RevertAssetToFile(const std::string& path)
    {
        const std::string key = AssetDatabase::Get().ResolveShorthand(path);
        const auto file = key.empty() ? std::nullopt : Platform::ContentPath(key);
        // A reload that fails leaves no object where every user of the asset points: only a file
        // that reads as a typed document is loaded again.
        bool readable = false;
        if (file)
            if (std::ifstream in(*file, std::ios::binary); in)
            {
                const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
                readable = !document.is_discarded() && document.is_object() && document.contains("Type") &&
                           document["Type"].is_string();
            }
        if (!readable)
        {
            LogWarning("%s: its file could not be read again; the discarded edits stay in the loaded asset",
                       path.c_str());
            return false;
        }
        AssetManager& assets = AssetManager::Get();
        assets.ReloadAsset(key);
        return assets.GetAsset(key) != nullptr;
    }
}
