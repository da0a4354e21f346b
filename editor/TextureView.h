#pragma once
#include "engine/reflection/TypeName.h"

struct Texture;

// One texture pointer, so the property inspector can offer a texture picker.
struct TextureView
{
    Texture* texture = nullptr;
};

// Registration body: "TextureView" with its "Texture" field.
void RegisterTextureViewTypes();

REFLECT_TYPE_NAME(struct, TextureView)
