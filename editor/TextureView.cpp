/*
 * Exposes the texture pointer to the reflection database under a property name.
 */
#include "editor/TextureView.h"

#include "engine/reflection/AutoTypeRegister.h"
#include "assets/Texture.h"

void RegisterTextureViewTypes()
{
    Reflection::AutoTypeRegister<TextureView>("TextureView").AddProperty("Texture", &TextureView::texture);
}
