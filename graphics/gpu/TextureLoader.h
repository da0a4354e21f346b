#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "assets/IAssetStream.h"

// Loads texture assets: {"Type": "Texture", "Data": {"tex": {"Data": image path}}}. Decodes the image
// as 8-bit RGBA and uploads it with nearest filtering and clamped edges; needs the GL context.
class TextureLoader : public IAssetStream
{
public:
    void* Load(const std::string& name, const nlohmann::json& document, void* storage) override;
    void Unload(void* object) override;
    // The document that names the texture's image again.
    void Save(const std::string& name, nlohmann::json& document, void* object) override;
    // The texture asset document that names the image.
    void Import(const std::string& path, nlohmann::json& document) override;
    std::string GetFolderName() override;
};
