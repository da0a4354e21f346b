#include "editor/EditorIcons.h"

#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/TypeName.h"

namespace EDITOR
{
    std::unordered_map<std::string, Texture*>& IconTable()
    {
        static std::unordered_map<std::string, Texture*> table;
        return table;
    }

    namespace
    {
        // The object is a texture the asset manager still holds: one freed since (the manager shut
        // down, the asset reloaded into new storage), or storage since reused by another kind of
        // asset, is not.
        bool IsLiveTexture(const void* object)
        {
            AssetManager& assets = AssetManager::Get();
            const std::string name = object != nullptr ? assets.GetAssetName(object) : std::string();
            const Asset* record = name.empty() ? nullptr : assets.FindRecord(Platform::ToLowerAscii(name));
            return record != nullptr && record->data == object &&
                   record->builtType == Reflection::Hashing::TypeHash<Texture>();
        }
    } // namespace

    Texture* LoadIcon(const std::string& path)
    {
        // An icon loaded once stays: an image file asked for again makes a new texture in place of
        // the one this frame's drawing may already use, which OpenGL would then be asked to bind.
        if (Texture* loaded = FindIcon(path))
            return loaded;
        // Only an object built as a texture: a tile's file indexed as one may hold, or have loaded as,
        // another kind of asset.
        void* asset = AssetManager::Get().GetAsset(path);
        Texture* texture = IsLiveTexture(asset) ? static_cast<Texture*>(asset) : nullptr;
        IconTable()[path] = texture;
        return texture;
    }

    Texture* FindIcon(const std::string& path)
    {
        const auto found = IconTable().find(path);
        if (found == IconTable().end() || found->second == nullptr)
            return nullptr;
        if (IsLiveTexture(found->second))
            return found->second;
        // Gone: looked up again when next asked for.
        IconTable().erase(found);
        return nullptr;
    }

    unsigned int IconTexture(const Texture* icon)
    {
        return icon == nullptr ? 0u : static_cast<unsigned int>(icon->tex);
    }
} // namespace EDITOR
