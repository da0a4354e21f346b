#include "editor/TypedAsset.h"

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "engine/LogSystem.h"
#include "engine/reflection/Database.h"

namespace EDITOR
{
    namespace
    {
        struct AssetDocumentText : DocumentCopy
        {
            std::string text;
        };
    } // namespace

    std::shared_ptr<DocumentCopy> CopyAssetDocument(const std::string& typeName, const std::string& path, void* asset)
    {
        if (asset == nullptr)
            return nullptr;
        auto copy = std::make_shared<AssetDocumentText>();
        copy->text = AssetManager::Get().DocumentText(typeName, path, asset);
        return copy->text.empty() ? nullptr : copy;
    }

    bool PutAssetBack(const std::string& path, const DocumentCopy& copy)
    {
        const auto* text = dynamic_cast<const AssetDocumentText*>(&copy);
        return text != nullptr && AssetManager::Get().ReloadAssetFromText(path, text->text);
    }

    void* FindAssetOfType(const std::string& path, std::uint64_t typeId)
    {
        AssetDatabase& database = AssetDatabase::Get();
        try
        {
            if (Reflection::Database::GetTypeByName(database.GetTypeString(path)).id != typeId)
                return nullptr;
        }
        catch (const Reflection::TypeNotFound&)
        {
            return nullptr;
        }
        AssetManager& assets = AssetManager::Get();
        void* asset = assets.GetAsset(path);
        // The index follows the file when it is scanned again, while an object loaded before keeps the
        // type it was built as: that object is not one of the type asked for.
        const Asset* record = asset != nullptr ? assets.FindRecord(database.ResolveShorthand(path)) : nullptr;
        if (record == nullptr || record->builtType == typeId)
            return record != nullptr ? asset : nullptr;
        const auto& types = Reflection::Database::Get();
        const auto built = types.find(record->builtType);
        LogWarning("%s is loaded as %s, from what its file held before it changed: Reload it to load it as the %s "
                   "it holds now",
                   path.c_str(), built != types.end() ? built->second.name.c_str() : "another type",
                   Reflection::Database::GetType(typeId).name.c_str());
        return nullptr;
    }

    void TakeFileAsItIsNow(const std::string& path)
    {
        AssetManager::Get().RefreshAsset(path);
    }

    bool RevertAssetToFile(const std::string& path)
    {
        // A file that no longer reads as the asset's document is not loaded over it: the reload says so.
        return AssetManager::Get().ReloadAsset(path);
    }
}
