#include <optional>
#include <string>

#include "engine/reflection/Database.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/render/Graphics.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 16: the Camera component class with the main camera, and the render layers as values.
namespace
{
    // nil when there is no main camera; whether its entity lives plays no part.
    int GetMainCamera(lua_State* L)
    {
        const EntityID main = CameraSystem::Get().mainCamera;
        if (main.IsValid())
            luabridge::Push(L, main);
        else
            lua_pushnil(L);
        return 1;
    }
} // namespace

void ScriptingSystem::InitAPI_Camera()
{
    using ECS::Camera;
    ScriptAPI::BeginComponentClass<Camera>(luaState, "Camera", {.getterForms = ScriptAPI::EntityMethod})
        .AddData("Depth", &Camera::Depth)
        .AddData("FOV", &Camera::FOV)
        .AddStaticFunction("ScreenToWorld", [](const glm::vec2& p) { return Camera::ScreenToWorld(p); })
        .AddStaticFunction("GetMainCamera", &GetMainCamera, luabridge::Forms<std::optional<EntityID>()>())
        // The same name twice: `camera:SetMainCamera()` takes the component's owner (the invalid
        // id for a camera made by `Camera()`, which clears the main camera), and
        // `Camera.SetMainCamera(entity)` takes any entity.
        .AddFunction("SetMainCamera", [](const Camera& camera) { CameraSystem::SetMainCamera(camera.owner); })
        .AddStaticFunction("SetMainCamera", [](const EntityID& entity) { CameraSystem::SetMainCamera(entity); });

    // Layers are opaque values: scripts assign them but cannot read their number (no members,
    // no equality), and only the class table carries the special members.
    using ECS::RenderLayer;
    const std::string reflectedName = Reflection::Database::GetType<RenderLayer>().name;
    luabridge::GetGlobalNamespace(luaState)
        .BeginClass<RenderLayer>("RenderLayerClass")
        .AddConstructor<>()
        .AddStaticFunction("__ctype", [reflectedName] { return reflectedName; })
        .AddStaticFunction("__type", [] { return std::string("RenderLayerClass"); })
        .AddStaticFunction("__defaultCtor", [] { return RenderLayer::Background; })
        .EndClass()
        .BeginNamespace("RenderLayer")
        .AddConstant("Background", RenderLayer::Background)
        .AddConstant("Object", RenderLayer::Objects)
        .AddConstant("Foreground", RenderLayer::Foreground)
        .AddConstant("UI", RenderLayer::UI)
        .EndNamespace();
}
