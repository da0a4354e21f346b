/*
 * Hands scripts the graphics system's own palette and the Graphics component class. The palette
 * values go through a getter and setter pair built from a member pointer, since a bare field
 * binding would change the number without flagging the palette. Texture and shader have special
 * setters for another reason: the component keeps the pointer it is given.
 */
#include "assets/Texture.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/render/Palette.h"
#include "graphics/gpu/Shader.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"
#include "scripting/bind/EngineOwned.h"

// Step 15: the active palette and the Graphics component class. Palette edits only mark the
// palette dirty: the graphics system rebuilds its texture in its next update.
namespace
{
    template <class V> auto PaletteSetter(V Palette::*member)
    {
        // The member pointer is captured by value, so the setter stays usable after this helper
        // has returned.
        return [member](Palette& palette, V value)
        {
            palette.*member = value;
            palette.dirty = true;
        };
    }

    template <class V> auto PaletteGetter(V Palette::*member)
    {
        return [member](const Palette& palette) { return palette.*member; };
    }
} // namespace

void ScriptingSystem::InitAPI_Graphics()
{
    using ECS::Graphics;
    // The lambda below captures this reference by reference, which binds to the system object and
    // not to the local name, so it remains usable after this function ends for as long as that
    // object lives.
    GraphicsSystem& graphics = GraphicsSystem::Get();
    luabridge::GetGlobalNamespace(luaState)
        .AddFunction("getActivePalette", [&graphics] { return &graphics.palette; })
        .BeginClass<Palette>("Palette")
        .AddProperty("lightExp", PaletteGetter(&Palette::lightExp), PaletteSetter(&Palette::lightExp))
        .AddProperty("hueExp", PaletteGetter(&Palette::hueExp), PaletteSetter(&Palette::hueExp))
        .AddProperty("start", PaletteGetter(&Palette::start), PaletteSetter(&Palette::start))
        .AddProperty("shiftX", PaletteGetter(&Palette::shiftX), PaletteSetter(&Palette::shiftX))
        .AddProperty("endY", PaletteGetter(&Palette::endY), PaletteSetter(&Palette::endY));

    // shader_uniforms has a getter and no setter, so a script cannot assign the property as a
    // whole.
    ScriptAPI::BeginComponentClass<Graphics>(luaState, "Graphics")
        .AddProperty(
            "texture", [](const Graphics& g) { return g.texture; },
            luabridge::EngineOwnedSetter(&Graphics::texture, "Graphics.texture"))
        .AddProperty(
            "shader", [](const Graphics& g) { return g.shader; },
            luabridge::EngineOwnedSetter(&Graphics::shader, "Graphics.shader"))
        .AddData("color", &Graphics::color)
        .AddData("paletteTint", &Graphics::paletteTint)
        .AddData("layer", &Graphics::layer)
        .AddProperty("shader_uniforms", [](const Graphics& g) { return g.shader_uniforms; });
}
