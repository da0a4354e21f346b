#include "editor/EditorIcons.h"

#include "assets/AssetManager.h"
#include "assets/Texture.h"

namespace EDITOR
{
    std::unordered_map<std::string, Texture*>& IconTable()
    {
        static std::unordered_map<std::string, Texture*> table;
        return table;
    }

    Texture* LoadIcon(const std::string& path)
    {
        // An icon loaded once stays: an image file asked for again makes a new texture in place of
        // the one this frame's drawing may already use, which OpenGL would then be asked to bind.
        // (Still the asset manager's: one that was shut down since took its objects along.)
        if (Texture* loaded = FindIcon(path); loaded != nullptr && !AssetManager::Get().GetAssetName(loaded).empty())
            return loaded;
        auto* texture = static_cast<Texture*>(AssetManager::Get().GetAsset(path));
        IconTable()[path] = texture;
        return texture;
    }

    Texture* FindIcon(const std::string& path)
    {
        const auto found = IconTable().find(path);
        return found == IconTable().end() ? nullptr : found->second;
    }

    unsigned int IconTexture(const Texture* icon)
    {
        return icon == nullptr ? 0u : static_cast<unsigned int>(icon->tex);
    }
}
