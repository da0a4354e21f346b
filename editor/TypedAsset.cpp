#include "editor/TypedAsset.h"

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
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
