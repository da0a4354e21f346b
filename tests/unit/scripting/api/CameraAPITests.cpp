/*
 * Checks the camera bindings: component members, the choice of main camera and the conversion from
 * screen to world. Entities made by the fixture are published to Lua by name, scripts act on them,
 * and the outcome is read from the C++ side. The main camera is state of the one CameraSystem that
 * all the tests share, so it is cleared after each test.
 */
#include <gtest/gtest.h>

#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraSystem.h"
#include "unit/scripting/api/ComponentAPIFixture.h"

namespace CameraAPITestsLocal
{
    class CameraAPITest : public LuaTest::ComponentAPITest
    {
    protected:
        // Cleared while the entities still exist, so that the next test does not start with the id
        // of an entity from this one.
        void TearDown() override
        {
            CameraSystem::SetMainCamera(EntityID::Invalid());
            ComponentAPITest::TearDown();
        }
        static EntityID Main() { return CameraSystem::Get().mainCamera; }
    };
} // namespace
using namespace CameraAPITestsLocal;

TEST_F(CameraAPITest, DepthAndFieldOfViewAreReadAndWrittenInPlace)
{
    const EntityID cam = Make<ECS::Transform, ECS::Camera>("cam");
    // 'far' is refused by the conversion, so the 40 written by the case before it must still stand
    // below.
    Cases({
        {"local c = cam:GetCamera(); assert(c.Depth == 100 and c.FOV == 90 and c.Zoom == nil)"},
        {"local c = cam:GetCamera(); c.Depth = 40; c.FOV = 60"},
        {"cam:GetCamera().Depth = 'far'", "number expected"},
    });
    EXPECT_FLOAT_EQ(Get<ECS::Camera>(cam)->Depth, 40.0f);
    EXPECT_FLOAT_EQ(Get<ECS::Camera>(cam)->FOV, 60.0f);
}

TEST_F(CameraAPITest, TheMainCameraIsSetByComponentOrByEntity)
{
    const EntityID cam = Make<ECS::Transform, ECS::Camera>("cam");
    const EntityID bare = Make<>("bare");
    // Starts from no main camera, so the nil in the first case does not depend on what Make did.
    CameraSystem::SetMainCamera(EntityID::Invalid());
    Cases({{"assert(Camera.GetMainCamera() == nil)"}, {"cam:GetCamera():SetMainCamera()"}});
    EXPECT_EQ(Main(), cam);
    // Lua integers are signed, so the id is cast back to unsigned before the comparison.
    EXPECT_EQ(static_cast<std::uint64_t>(Eval("Camera.GetMainCamera().ID").ToInteger()), cam.Id);

    // Any entity is accepted, camera or not, living or not.
    Cases({{"Camera.SetMainCamera(bare)"}});
    EXPECT_EQ(Main(), bare);
    EntityManager::Active().DestroyEntity(bare);
    // The system keeps only the id: it still answers with it after the entity is destroyed.
    EXPECT_EQ(static_cast<std::uint64_t>(Eval("Camera.GetMainCamera().ID").ToInteger()), bare.Id);

    // A camera that belongs to no entity clears the main camera.
    Cases({{"Camera():SetMainCamera(); assert(Camera.GetMainCamera() == nil)"},
           {"Camera.SetMainCamera(nil)", "nil passed to reference"}});
    EXPECT_FALSE(Main().IsValid());

    // A scene switch forgets it until a script sets it again.
    CameraSystem::SetMainCamera(cam);
    // Calls the handler directly; no scene is loaded, so the name has no effect on the check.
    CameraSystem::Get().OnSceneSwitch("Cellar");
    EXPECT_TRUE(Eval("Camera.GetMainCamera() == nil").ToBool());
}

TEST_F(CameraAPITest, ScreenToWorldGoesThroughTheMainCamera)
{
    const EntityID cam = Make<ECS::Transform, ECS::Camera>("cam");
    // Writes the global position itself, as the test runs no transform update. An offset position
    // and a zoom of 2 make the result differ from that without a camera.
    Get<ECS::Transform>(cam)->globalPosition = {300.0f, -40.0f, 0.0f};
    Get<ECS::Camera>(cam)->Zoom = 2.0f;
    CameraSystem::SetMainCamera(cam);
    // The expected value comes from the engine's own function, so this tests that the binding
    // passes its argument and result through, not the formula.
    const glm::vec2 expected = ECS::Camera::ScreenToWorld({100.0f, 20.0f});
    const auto* world = luabridge::GetObject<glm::vec2>(Eval("Camera.ScreenToWorld(vec2(100, 20))"));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(*world, expected);
    CameraSystem::SetMainCamera(EntityID::Invalid());
    EXPECT_NE(*luabridge::GetObject<glm::vec2>(Eval("Camera.ScreenToWorld(vec2(100, 20))")), expected);
    Cases({{"Camera.ScreenToWorld(vec3(1, 2, 3))", "vec2 expected, got vec3"}});
}
