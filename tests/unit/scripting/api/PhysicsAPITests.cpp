/*
 * Checks how Lua scripts read and write the physics component of an entity. The fixture gives one
 * entity a transform and a physics component and publishes it as the global body; Lua chunks then
 * change it, and the tests read the same component from C++. The main concern is what is shared
 * and what is copied: vectors are read as references, assigned vectors are copied in, and
 * oldTransform is a pointer into the engine's data.
 */
#include <gtest/gtest.h>

#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "physics/Physics.h"
#include "unit/scripting/LuaTestRunner.h"

// The Physics component class, driven from Lua against the active world.
namespace PhysicsAPITestsLocal
{
    class PhysicsAPITest : public LuaTest::ScriptingTest
    {
    protected:
        // The base SetUp runs first because the push below needs its Lua state. The entity already
        // exists, as the member body is initialised on construction.
        void SetUp() override
        {
            ScriptingTest::SetUp();
            EntityManager& world = EntityManager::Active();
            EntityManager::AddComponent<ECS::Transform>(world, body);
            EntityManager::AddComponent<ECS::Physics>(world, body);
            luabridge::Push(L(), body);
            lua_setglobal(L(), "body");
        }
        // The entity is removed from the active world before the base fixture is torn down.
        void TearDown() override
        {
            EntityManager::Active().DestroyEntity(body);
            ScriptingTest::TearDown();
        }

        // Looks the component up on each call instead of keeping a pointer between script runs.
        ECS::Physics& Body() const { return *EntityGetComponent<ECS::Physics>(EntityManager::Active(), body); }

        EntityID body = EntityManager::Active().CreateEntity();
    };
} // namespace
using namespace PhysicsAPITestsLocal;

TEST_F(PhysicsAPITest, ConstructedValuesHoldTheDefaults)
{
    Cases({
        {"local p = Physics()\n"
         "assert(p.mass == 1 and p.gravity == true and p.isGrounded == false and p.oldTransform == nil)\n"
         "assert(p.velocity.x == 0 and p.acceleration.y == 0 and p.groundNormal.x == 0 and p.xDir == 0 and p.yDir == "
         "0)"},
        {"assert(ComponentID.Physics == 5 and Physics.__ctype() == 'Physics' and Physics():__type() == 'Physics')"},
        // The friction coefficients are not reachable.
        {"assert(Physics().staticFriction == nil and Physics().kineticFriction == nil)"},
        {"Physics().staticFriction = 1", "No writable member 'staticFriction'"},
    });
}

TEST_F(PhysicsAPITest, VectorsAreReferencesAndAssignmentsCopy)
{
    // Writing through v reaches the component because v refers to its velocity. The change to n
    // comes after the assignment and must not arrive, so groundNormal stays (0, 1) and not (0, 5).
    Cases({
        {"local p = GetPhysics(body); local v = p.velocity; v.x = 3; v.y = -2\n"
         "p.acceleration = vec2(1, 2); p.mass = 0; p.gravity = false; p.isGrounded = true; p.xDir = -1; p.yDir = 1\n"
         "local n = vec2(0, 1); p.groundNormal = n; n.y = 5"},
    });
    const ECS::Physics& p = Body();
    EXPECT_EQ(p.velocity, glm::vec2(3, -2));
    EXPECT_EQ(p.acceleration, glm::vec2(1, 2));
    EXPECT_EQ(p.groundNormal, glm::vec2(0, 1)) << "the assigned vector was copied in";
    EXPECT_EQ(p.mass, 0.0f);
    EXPECT_FALSE(p.gravity);
    EXPECT_TRUE(p.isGrounded);
    EXPECT_EQ(p.xDir, -1.0f);
    EXPECT_EQ(p.yDir, 1.0f);
}

TEST_F(PhysicsAPITest, OldTransformTakesOnlyAnEntitysTransformOrNil)
{
    Cases({{"body:GetPhysics().oldTransform = body:GetTransform()"}});
    // Compares addresses: the pointer must be the entity's own transform, not a copy with equal
    // values.
    EXPECT_EQ(Body().oldTransform, EntityGetComponent<ECS::Transform>(EntityManager::Active(), body));
    Cases({
        {"local t = body:GetPhysics().oldTransform; t.position.x = 7; assert(body:GetTransform().position.x == 7)"},
        // A script's own value would be collected under the engine's pointer.
        {"body:GetPhysics().oldTransform = Transform()",
         "Physics.oldTransform: only nil or an object owned by the engine can be assigned"},
        {"body:GetPhysics().oldTransform = body:GetPhysics()", "Transform expected, got Physics"},
        {"body:GetPhysics().oldTransform = 5", "Transform expected, got number"},
    });
    // Checked after three refused writes, while the pointer set at the start is still in place.
    // Only the explicit nil below may clear it.
    EXPECT_NE(Body().oldTransform, nullptr) << "a refused value changes nothing";
    Cases({{"body:GetPhysics().oldTransform = nil; assert(body:GetPhysics().oldTransform == nil)"}});
    EXPECT_EQ(Body().oldTransform, nullptr);
}
