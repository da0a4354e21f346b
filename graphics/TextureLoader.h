#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

// Loads texture assets: {"Type": "Texture", "Data": {"tex": {"Data": image path}}}. Decodes the image
// as 8-bit RGBA and uploads it with nearest filtering and clamped edges; needs the GL context.
class TextureLoader
{
public:
    void* Load(const std::string& name, const nlohmann::json& document, void* storage);
    void Unload(void* object);
    // The texture asset document that names the image.
    void Import(const std::string& path, nlohmann::json& document);
    std::string GetFolderName();
};
