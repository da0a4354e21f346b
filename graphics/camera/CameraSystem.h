#pragma once
#include <string>

#include <glm/vec3.hpp>

#include "engine/System.h"
#include "engine/ecs/EntityID.h"

// Holds the main camera, chosen by scripts and forgotten on every scene switch.
class CameraSystem : public SystemSingleton<CameraSystem>
{
public:
    CameraSystem() : SystemSingleton("Camera System") {}
    bool Startup() override;
    void Shutdown() override {}

    void OnSceneSwitch(const std::string& scene);
    static void SetMainCamera(EntityID id);

    // (global x, global y, -Depth) of a live camera entity with a transform; (0, 0, -1) for a live
    // entity missing either; (0, 0, 0) for the invalid id or a dead one.
    static glm::vec3 GetCameraPosition(EntityID id);
    // The camera's Zoom, or 1 when the entity is dead or has no camera.
    static float GetZoom(EntityID id);

    EntityID mainCamera;
};
