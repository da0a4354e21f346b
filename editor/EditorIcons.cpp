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
