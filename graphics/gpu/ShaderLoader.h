#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "assets/IAssetStream.h"

// Loads shader assets: {"Type": "Shader", "Data": {"vertex": {"Data": path}, "fragment": {"Data": path}}}.
// Compiles both GLSL sources and links a program; needs the current GL context.
class ShaderLoader : public IAssetStream
{
public:
    // Fills the `Shader` in storage; null when a source path is empty or the program does not link.
    void* Load(const std::string& name, const nlohmann::json& document, void* storage) override;
    void Unload(void* object) override;
    // The document that names the two sources again.
    void Save(const std::string& name, nlohmann::json& document, void* object) override;
    std::string GetFolderName() override;

    // A compiled shader object of the stage type (GL_VERTEX_SHADER, GL_FRAGMENT_SHADER); 0 on failure.
    static std::uint32_t CompileStage(const std::string& path, std::uint32_t stage);
};
