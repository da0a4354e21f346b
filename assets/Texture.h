#pragma once
#include <cstdint>

#include "engine/reflection/TypeName.h"

// A 2D texture, as the texture loader uploads it from an image file. It is a content type, so that
// graphics draws it and a custom collision shape can name its backdrop without knowing graphics.
struct Texture
{
    std::uint64_t tex = 0; // the GL texture name, zero-extended
};

REFLECT_TYPE_NAME(struct, Texture)
