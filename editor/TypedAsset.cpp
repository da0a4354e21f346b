#include "editor/TypedAsset.h"

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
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
        // A file that no longer reads as the asset's document is not loaded over it: the reload says so.
        return AssetManager::Get().ReloadAsset(path);
    }
}
