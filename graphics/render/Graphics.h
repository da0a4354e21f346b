#pragma once
#include <cstdint>

#include <glm/vec4.hpp>

#include "engine/ecs/Component.h"
#include "scripting/bind/LuaRef.h"

struct Shader;
struct Texture;

namespace ECS
{
    // The pass that draws a sprite (docs/rendering.md): three world layers into the scene buffer,
    // then UI over the composite.
    enum class RenderLayer : std::int32_t
    {
        Background = 0,
        Objects = 1,
        Foreground = 2, // also the light occluders
        UI = 3,
    };

    // "Background", "Objects", "Foreground", "UI"; empty for any other value.
    const char* RenderLayerName(RenderLayer layer);

    // Makes an entity visible: the unit quad through its transform, drawn with a shader asset and
    // a texture asset (both owned by the asset manager) in one layer.
    struct Graphics : Component
    {
        Shader* shader = nullptr;
        Texture* texture = nullptr;
        glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f}; // "objColor"
        RenderLayer layer = RenderLayer::Background;
        // Extra uniforms set by scripts, uploaded by name before each draw. A new component gets a
        // new table in the scripting state (nil when there is none); copies share the table.
        luabridge::LuaRef shader_uniforms = NewUniformTable();
        float paletteTint = 0.0f; // the palette row, "paletteTint"
        bool visible = false;     // this frame's culling result; not saved

        static luabridge::LuaRef NewUniformTable();
    };

    void RegisterGraphicsTypes();
    void RegisterRenderLayerTypes();
}

// The asset records the component points to.
void RegisterShaderTextureTypes();

REFLECT_TYPE_NAME(struct, ECS::Graphics)
REFLECT_TYPE_NAME_PLAIN(ECS::RenderLayer)
