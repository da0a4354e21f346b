#pragma once
#include <cstdint>
#include <string>

#include "engine/reflection/TypeName.h"

// A linked shader program, as the shader loader builds it from its asset file.
struct Shader
{
    std::uint64_t vertex = 0;   // shader object names, kept after the objects are deleted
    std::uint64_t fragment = 0;
    std::uint64_t program = 0;  // what the renderer makes current
    // The GLSL files the asset names (not reflected: saving writes them back).
    std::string vertexSource;
    std::string fragmentSource;
};

REFLECT_TYPE_NAME(struct, Shader)
