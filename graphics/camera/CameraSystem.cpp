/*
 * Keeps the id of the main camera and answers where a camera stands and how far it is zoomed. The
 * id is stored unchecked and can outlive its entity, so the lookups work from the active world on
 * each call instead of holding on to a component.
 */
#include "graphics/camera/CameraSystem.h"

#include "assets/SceneSystem.h"
#include "engine/Messaging.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"

bool CameraSystem::Startup()
{
    // Startup succeeds even when the message is not found; no subscription is made then.
    if (auto* message = Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage))
        message->Subscribe(Messaging::Bind(&CameraSystem::OnSceneSwitch, this));
    return true;
}

void CameraSystem::OnSceneSwitch(const std::string&)
{
    mainCamera = EntityID::Invalid();
}

void CameraSystem::SetMainCamera(EntityID id)
{
    Get().mainCamera = id;
}

glm::vec3 CameraSystem::GetCameraPosition(EntityID id)
{
    EntityManager& world = EntityManager::Active();
    if (!id.IsValid() || !world.IsLive(id))
        return {0.0f, 0.0f, 0.0f};
    auto* camera = EntityGetComponent<ECS::Camera>(world, id);
    auto* transform = EntityGetComponent<ECS::Transform>(world, id);
    if (camera == nullptr || transform == nullptr)
        return {0.0f, 0.0f, -1.0f};
    // The transform's own z plays no part: at (5, 7) with the default Depth of 100 the result is
    // (5, 7, -100).
    return {transform->globalPosition.x, transform->globalPosition.y, -camera->Depth};
}

float CameraSystem::GetZoom(EntityID id)
{
    EntityManager& world = EntityManager::Active();
    auto* camera = id.IsValid() ? EntityGetComponent<ECS::Camera>(world, id) : nullptr;
    return camera != nullptr ? camera->Zoom : 1.0f;
}
