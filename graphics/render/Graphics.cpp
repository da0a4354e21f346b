/*
 * Gives render layers their names, describes the drawing component, its layer enum and the shader
 * and texture records to the reflection system, and creates the Lua table a new Graphics component
 * starts with. The Register functions need to run before anything looks these types up by
 * reflection.
 */
#include "graphics/render/Graphics.h"

#include "engine/reflection/AutoTypeRegister.h"
#include "graphics/gpu/Shader.h"
#include "assets/Texture.h"
#include "scripting/ScriptingSystem.h"

namespace ECS
{
    const char* RenderLayerName(RenderLayer layer)
    {
        switch (layer)
        {
        case RenderLayer::Background: return "Background";
        case RenderLayer::Objects: return "Objects";
        case RenderLayer::Foreground: return "Foreground";
        case RenderLayer::UI: return "UI";
        }
        // Reached when the integer behind the enum matches no enumerator, for example a layer of
        // 7.
        return "";
    }

    luabridge::LuaRef Graphics::NewUniformTable()
    {
        lua_State* L = ScriptingSystem::luaState;
        return L != nullptr ? luabridge::LuaRef::NewTable(L) : luabridge::LuaRef();
    }

    void RegisterGraphicsTypes()
    {
        Reflection::AutoTypeRegister<Graphics>("Graphics")
            .AddParent<Component>()
            .AddProperty("shader", &Graphics::shader)
            .AddProperty("texture", &Graphics::texture)
            .AddProperty("color", &Graphics::color)
            .AddProperty("layer", &Graphics::layer)
            .AddProperty("paletteTint", &Graphics::paletteTint);
    }

    void RegisterRenderLayerTypes()
    {
        // These numbers repeat the enumerators' values by hand, so a changed or added layer must
        // be updated here and in RenderLayerName too.
        Reflection::AutoTypeRegister<RenderLayer>("RenderLayer")
            .AddEnumValue("Background", 0)
            .AddEnumValue("Objects", 1)
            .AddEnumValue("Foreground", 2)
            .AddEnumValue("UI", 3);
    }
}

void RegisterShaderTextureTypes()
{
    Reflection::AutoTypeRegister<Shader>("Shader")
        .AddProperty("vertex", &Shader::vertex)
        .AddProperty("fragment", &Shader::fragment);
    Reflection::AutoTypeRegister<Texture>("Texture").AddProperty("tex", &Texture::tex);
}
