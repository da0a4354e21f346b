#pragma once
#include <string>
#include <unordered_map>

struct Texture;

// The editor icon table: texture assets by the path they were loaded from, filled by the windows
// that show icons (content browser, level editor) and read by the level tools. Main thread only.
namespace EDITOR
{
    std::unordered_map<std::string, Texture*>& IconTable();

    // Fetches the texture asset and keeps it in the table under `path` (null when it does not load,
    // which is kept too, so a missing icon is not looked up every frame). An icon in the table is
    // returned as it is, never loaded again.
    Texture* LoadIcon(const std::string& path);
    // The icon loaded under `path`; null when none was, or when its texture is no longer the asset
    // manager's (then it is forgotten, and loaded again when next asked for).
    Texture* FindIcon(const std::string& path);
    // The OpenGL name of an icon's texture for an image button; 0 for a missing icon.
    unsigned int IconTexture(const Texture* icon);
}
