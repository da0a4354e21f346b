/*
 * Converts points between world space and window pixels through the main camera that CameraSystem
 * holds, and clears that camera when its component is destroyed. Both conversions read the view
 * and the window size afresh on each call, so a result holds only until the camera moves or the
 * window is resized. For the same view, each undoes the other apart from rounding and the world z,
 * which is dropped.
 */
#include "graphics/camera/Camera.h"

#include <cmath>

#include "engine/ecs/EntityManager.h"
#include "engine/reflection/AutoTypeRegister.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/render/GraphicsSystem.h"

namespace ECS
{
    Camera::~Camera()
    {
        CameraSystem& cameras = CameraSystem::Get();
        if (!owner.IsValid() || cameras.mainCamera != owner)
            return;
        // A copy in a scene's own world must not clear the camera of the running scene.
        EntityManager& active = EntityManager::Active();
        if (EntityGetComponent<Camera>(active, owner) == this)
            cameras.mainCamera = EntityID::Invalid();
    }

    namespace
    {
        struct ViewPlacement
        {
            glm::vec2 centre; // the world point at the window centre
            float zoom;
        };

        ViewPlacement CurrentView()
        {
            const EntityID main = CameraSystem::Get().mainCamera;
            // The offset is negated to give the world point at the centre. It serves only while no
            // main camera is set: one that is set but dead gets its position from
            // GetCameraPosition, which is the origin.
            ViewPlacement view{-GraphicsSystem::fallbackViewOffset, GraphicsSystem::fallbackZoom};
            if (main.IsValid())
                view = {glm::vec2(CameraSystem::GetCameraPosition(main)), CameraSystem::GetZoom(main)};
            if (view.zoom == 0.0f || !std::isfinite(view.zoom)) // no finite answer: keep the unzoomed view
                view.zoom = 1.0f;
            return view;
        }

        glm::vec2 HalfOutput()
        {
            const GraphicsSystem& graphics = GraphicsSystem::Get();
            return {static_cast<float>(graphics.windowWidth) / 2.0f, static_cast<float>(graphics.windowHeight) / 2.0f};
        }
    }

    glm::vec2 Camera::WorldToScreen(const glm::vec3& world)
    {
        const ViewPlacement view = CurrentView();
        const glm::vec2 half = HalfOutput();
        // Zoom divides, so a larger one shows more of the world. In an 800 x 600 window with
        // centre (10, 20) and zoom 2, the point (30, 40) lands at x = 400 + 20 / 2 = 410, y = 300
        // - 20 / 2 = 290.
        return {half.x + (world.x - view.centre.x) / view.zoom, half.y - (world.y - view.centre.y) / view.zoom};
    }

    glm::vec2 Camera::ScreenToWorld(const glm::vec2& screen)
    {
        const ViewPlacement view = CurrentView();
        const glm::vec2 half = HalfOutput();
        return {view.centre.x + (screen.x - half.x) * view.zoom, view.centre.y - (screen.y - half.y) * view.zoom};
    }

    void RegisterCameraTypes()
    {
        Reflection::AutoTypeRegister<Camera>("Camera")
            .AddParent<Component>()
            .AddProperty("Depth", &Camera::Depth)
            .AddProperty("Zoom", &Camera::Zoom)
            .AddProperty("FOV", &Camera::FOV);
    }
}
