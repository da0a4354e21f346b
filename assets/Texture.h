#pragma once
#include <cstdint>
#include <string>

#include "engine/reflection/TypeName.h"

// A 2D texture, as the texture loader uploads it from an image file. It is a content type, so that
// graphics draws it and a custom collision shape can name its backdrop without knowing graphics.
struct Texture
{
    std::uint64_t tex = 0; // the GL texture name, zero-extended
    // What the asset file names and what was decoded from it (not reflected: the file keeps the
    // path, and saving writes it back).
    std::string source;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

REFLECT_TYPE_NAME(struct, Texture)
