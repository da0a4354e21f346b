/*
 * Tests the conversions between world and window coordinates, the camera queries and the lifetime
 * of the main camera. The fixture puts the shared graphics and camera state back to known values,
 * and a helper builds camera entities in the active world. The expected points follow one rule:
 * take the world position relative to the view, divide it by the zoom, and measure from the
 * window's centre, (960, 540), with y turned over.
 */
#include <gtest/gtest.h>

#include "assets/SceneSystem.h"
#include "engine/Messaging.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/render/GraphicsSystem.h"

namespace CameraTestsLocal
{
    // A 1920 x 1080 output, no main camera and the game's fallback view; entities made here are
    // destroyed again.
    class Cameras : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            GraphicsSystem::Get().SetWindowSize(1920, 1080);
            GraphicsSystem::fallbackViewOffset = {0.0f, 0.0f};
            GraphicsSystem::fallbackZoom = 1.0f;
            CameraSystem::Get().mainCamera = EntityID::Invalid();
        }
        void TearDown() override
        {
            // Some tests have already destroyed one of these entities, so DestroyEntity is also
            // called here with ids that are no longer alive.
            for (EntityID id : made)
                EntityManager::Active().DestroyEntity(id);
            CameraSystem::Get().mainCamera = EntityID::Invalid();
        }

        // Builds an entity with a Camera and, unless told otherwise, a Transform, and notes its id
        // for TearDown.
        EntityID MakeCamera(glm::vec3 position, float zoom, bool withTransform = true)
        {
            EntityManager& world = EntityManager::Active();
            const EntityID id = world.CreateEntity();
            made.push_back(id);
            EntityManager::AddComponent<ECS::Camera>(world, id)->Zoom = zoom;
            if (withTransform)
            {
                auto* t = EntityManager::AddComponent<ECS::Transform>(world, id);
                t->position = position;
                // No frame runs in these tests, so the transform is marked dirty and updated by
                // hand to bring it in line with the new position at once.
                t->dirty = true;
                TransformSystem::UpdateTransform(t);
            }
            return id;
        }

        std::vector<EntityID> made;
    };

    void ExpectVec2(glm::vec2 actual, glm::vec2 expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    }
}
using namespace CameraTestsLocal;

TEST_F(Cameras, FallbackViewCentresTheWorldOrigin)
{
    ExpectVec2(ECS::Camera::WorldToScreen({0, 0, 0}), {960, 540});
    ExpectVec2(ECS::Camera::WorldToScreen({100, 50, 0}), {1060, 490}); // window y grows downwards
    ExpectVec2(ECS::Camera::ScreenToWorld({1060, 490}), {100, 50});

    // The editor's offset moves the world; its zoom scales it.
    GraphicsSystem::fallbackViewOffset = {10.0f, -20.0f};
    // The offset is added to the world position and the sum divided by the zoom. World x 90 gives
    // (90 + 10) / 2 = 50, so 960 + 50 = 1010. Going back, window y 640 lies 100 below the centre,
    // so the world y is -100 * 2 + 20 = -180.
    GraphicsSystem::fallbackZoom = 2.0f;
    ExpectVec2(ECS::Camera::WorldToScreen({-10, 20, 0}), {960, 540});
    ExpectVec2(ECS::Camera::WorldToScreen({90, 20, 0}), {1010, 540});
    ExpectVec2(ECS::Camera::ScreenToWorld({1010, 640}), {90, -180});
}

TEST_F(Cameras, MainCameraPlacesAndZoomsTheConversions)
{
    CameraSystem::SetMainCamera(MakeCamera({100, 50, 0}, 2.0f));
    // The camera's position is subtracted, where the fallback offset was added. World x 300 gives
    // (300 - 100) / 2 = 100, so 1060; world y 150 gives (150 - 50) / 2 = 50 upwards, so 490. Each
    // pair is checked in both directions.
    const struct
    {
        glm::vec3 world;
        glm::vec2 screen;
    } cases[] = {{{100, 50, 0}, {960, 540}}, {{300, 50, 0}, {1060, 540}}, {{100, 150, 0}, {960, 490}}};
    for (const auto& c : cases)
    {
        ExpectVec2(ECS::Camera::WorldToScreen(c.world), c.screen);
        ExpectVec2(ECS::Camera::ScreenToWorld(c.screen), glm::vec2(c.world));
    }
}

TEST_F(Cameras, PositionAndZoomOfLiveAndMissingCameras)
{
    const EntityID full = MakeCamera({7, 8, 0}, 3.0f);
    EntityGetComponent<ECS::Camera>(EntityManager::Active(), full)->Depth = 40.0f;
    const EntityID bare = MakeCamera({0, 0, 0}, 3.0f, false);

    // x and y come from the Transform and z is the negated Depth. Without a Transform x and y are
    // 0, and the Depth left untouched gives -1. An invalid id gives the origin and a zoom of 1,
    // and so does an entity that has been destroyed.
    EXPECT_EQ(CameraSystem::GetCameraPosition(full), glm::vec3(7, 8, -40));
    EXPECT_EQ(CameraSystem::GetCameraPosition(bare), glm::vec3(0, 0, -1));
    EXPECT_EQ(CameraSystem::GetCameraPosition(EntityID::Invalid()), glm::vec3(0, 0, 0));
    EXPECT_EQ(CameraSystem::GetZoom(bare), 3.0f);
    EXPECT_EQ(CameraSystem::GetZoom(EntityID::Invalid()), 1.0f);

    EntityManager::Active().DestroyEntity(full);
    EXPECT_EQ(CameraSystem::GetCameraPosition(full), glm::vec3(0, 0, 0)); // dead
    EXPECT_EQ(CameraSystem::GetZoom(full), 1.0f);

    // A dead main camera or a zoom of 0 gives finite conversions.
    EntityGetComponent<ECS::Camera>(EntityManager::Active(), bare)->Zoom = 0.0f;
    CameraSystem::SetMainCamera(bare);
    // The zoom of 0 acts as 1 here: 960 + 10 / 1 = 970, with no division by zero.
    ExpectVec2(ECS::Camera::WorldToScreen({10, 0, 0}), {970, 540});
}

TEST_F(Cameras, MainCameraIsForgottenOnSceneSwitchAndDestruction)
{
    // Registered before Startup, and sent after it with a scene name; the send is what must clear
    // the main camera.
    Messaging::RegisterMessage<const std::string&>(SceneSystem::SwitchMessage);
    ASSERT_TRUE(CameraSystem::Get().Startup());
    const EntityID id = MakeCamera({0, 0, 0}, 1.0f);
    CameraSystem::SetMainCamera(id);
    Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage)->Send("mainscene.json");
    EXPECT_FALSE(CameraSystem::Get().mainCamera.IsValid());

    // A copy of the camera in another world does not clear the running scene's camera.
    CameraSystem::SetMainCamera(id);
    {
        // The block ends this world's life before the check after it. Its camera carries the same
        // owner id as the main one, so comparing ids alone would clear the main camera wrongly.
        EntityManager scene;
        const EntityID copy = scene.CreateEntity();
        EntityManager::AddComponent<ECS::Camera>(scene, copy)->owner = id; // as if it were the same id
    } // the scene's world releases its camera here
    EXPECT_EQ(CameraSystem::Get().mainCamera, id);

    // Destroying the entity in the active world does clear the main camera, so no dead id is left
    // behind.
    EntityManager::Active().DestroyEntity(id);
    EXPECT_FALSE(CameraSystem::Get().mainCamera.IsValid());
}
