/*
 * Tests collision from Lua: the shape and layer values, the collider's members, ray casts and the
 * onCollision callback of a script. The first fixture builds bare bodies in the active world and
 * compares what Lua reads and writes with the C++ components. The second attaches a script to its
 * entities and runs one collision step, so that the contact travels from the collision system
 * through the installed hooks into Lua. Layers are bit flags throughout, which is why the expected
 * numbers are sums such as 2 + 8 = 10.
 */
#include <gmock/gmock.h>

#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "physics/Collider.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsScriptHooks.h"
#include "scripting/ScriptingSystem.h"
#include "unit/scripting/LuaTestRunner.h"
#include "unit/scripting/ScriptFixture.h"

// The collision step of the Lua API: shapes and layers, the collider's members, the records and
// the ray cast, driven from Lua against the active world.
namespace ColliderAPITestsLocal
{
    // Bodies go into the active world, which outlives the fixture, so each id is noted in `made`
    // for removal.
    class ColliderAPITest : public LuaTest::ScriptingTest
    {
    protected:
        // The ray cast and member tests destroy some bodies themselves, so this loop also passes
        // ids that are already gone.
        void TearDown() override
        {
            for (EntityID id : made)
                EntityManager::Active().DestroyEntity(id);
            ScriptingTest::TearDown();
        }

        // An entity with a transform at `position` (scale 20 x 20) and a collider, published to Lua as `name`.
        EntityID Body(const char* name, glm::vec2 position, ECS::Shape shape, ECS::ColliderLayer layer)
        {
            EntityManager& world = EntityManager::Active();
            const EntityID id = world.CreateEntity();
            made.push_back(id);
            auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
            // The position is two-dimensional; z is fixed at 0.
            transform->position = {position, 0.0f};
            transform->scale = {20.0f, 20.0f};
            // No transform step runs in these tests, so the new position and scale have to be
            // applied by hand before anything uses them.
            TransformSystem::UpdateTransform(transform);
            auto* collider = EntityManager::AddComponent<ECS::Collider>(world, id);
            collider->colliderShape = shape;
            collider->colliderLayer = layer;
            luabridge::Push(L(), id);
            lua_setglobal(L(), name);
            return id;
        }

        // The entity must be alive and have a collider, since the pointer is dereferenced
        // unchecked. Tests hold on to the reference only while the entity exists.
        static ECS::Collider& ColliderOf(EntityID id)
        {
            return *EntityGetComponent<ECS::Collider>(EntityManager::Active(), id);
        }

        std::vector<EntityID> made;
    };

    // Records each contact as one string: whether ID1 is the script's own entity, the other
    // entity's name and the combined layer, for example "true wall 6". It then overwrites Layer
    // with -1, so that the test can tell whether the engine's record was shared or copied.
    const char* Bumper = R"(---@class Bumper : Script
Bumper = {}
function Bumper:onStart() end
function Bumper:onUpdate() end
function Bumper:onCollision(info)
    table.insert(Globals.calls, string.format("%s %s %d", tostring(info.ID1.ID == self.entity.ID), info.ID2.name, info.Layer))
    info.Layer = -1 -- the script's own copy
end
)";

    // Needs the script fixture because onCollision is called on a script instance attached to an
    // entity, not from a loose piece of Lua.
    class CollisionScriptTest : public ScriptTests::ScriptFixture
    {
    protected:
        void SetUp() override
        {
            ScriptFixture::SetUp();
            InstallPhysicsScriptHooks(); // other tests empty the seam
            // Written before Start() so that the script is on disk when scripting comes up.
            WriteScript("Bumper", Bumper);
            Start();
            CollisionSystem::Get().Startup();
        }

        // Unlike Body, this fits out an entity that already exists, since AddScripted has made it
        // and attached the script. It does not record the id.
        EntityID Box(EntityID id, const char* name, float x, ECS::ColliderLayer layer)
        {
            EntityManager& world = EntityManager::Active();
            auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
            transform->position = {x, 0.0f, 0.0f};
            transform->scale = {20.0f, 20.0f};
            // Applied by hand for the same reason as in Body: the test calls the collision step
            // alone.
            TransformSystem::UpdateTransform(transform);
            auto* collider = EntityManager::AddComponent<ECS::Collider>(world, id);
            collider->colliderShape = ECS::Square;
            collider->colliderLayer = layer;
            luabridge::Push(ScriptingSystem::luaState, id);
            lua_setglobal(ScriptingSystem::luaState, name);
            return id;
        }
    };
} // namespace
using namespace ColliderAPITestsLocal;

TEST_F(ColliderAPITest, EnumerationsHoldTheirExactNamesAndValues)
{
    // The layers are the powers of two from 1 to 64, so adding distinct ones gives a mask. Pickup
    // is checked to be nil because the name is spelled PickUp and a misspelt one reads as nil
    // instead of raising an error.
    Cases({
        {"assert(ShapeEnum.Circle == 0 and ShapeEnum.Line == 2 and ShapeEnum.Triangle == 3 and ShapeEnum.Square == 4)"},
        // Point and the custom shape are left out on purpose.
        {"assert(ShapeEnum.Point == nil and ShapeEnum.CustomShape == nil and ShapeEnum['Custom Shape'] == nil)"},
        {"assert(CollisionLayer.NoCheck == 0 and CollisionLayer.Ground == 1 and CollisionLayer.Wall == 2)\n"
         "assert(CollisionLayer.Player == 4 and CollisionLayer.Enemy == 8 and CollisionLayer.PickUp == 16)\n"
         "assert(CollisionLayer.Obstacle == 32 and CollisionLayer.Trigger == 64 and CollisionLayer.Pickup == nil)"},
        {"assert(math.type(ShapeEnum.Square) == 'integer' and math.type(CollisionLayer.Trigger) == 'integer')"},
        {"assert(Shape.__ctype() == 'Shape' and Shape():__type() == 'Shape')\n"
         "assert(ColliderLayer.__ctype() == 'ColliderLayer' and ColliderLayer.__defaultCtor():__type() == "
         "'ColliderLayer')"},
        // The value classes show no number.
        {"assert(Shape().value == nil and ColliderLayer().value == nil)"},
        {"assert(ComponentID.Collider == 4 and Collider.__ctype() == 'Collider' and Collider.__type() == 'Collider')"},
    });
}

TEST_F(ColliderAPITest, MembersReadAsReferencesAndWriteThrough)
{
    // Different shapes and layers on the two bodies, so that a copy from one to the other is
    // visible.
    const EntityID wall = Body("wall", {0, 0}, ECS::Square, ECS::Wall);
    const EntityID other = Body("other", {100, 0}, ECS::Triangle, ECS::Ground);
    // `o` is a reference into the collider, so setting o.x alone must change the component. A
    // default Shape() is a circle, which turns the square wall into one. Wall 2 + Enemy 8 gives
    // the layer 10, and Player 4 + Ground 1 gives the mask 5: a layer may be a sum and not just
    // one of the named values.
    Cases({
        {"local c = wall:GetCollider(); local o = c.offset; o.x = 4; c.length = 2; c.height = 3; c.detect = false"},
        {"wall:GetCollider().colliderShape = Shape()"},
        {"GetCollider(other).colliderLayer = CollisionLayer.Wall + CollisionLayer.Enemy"},
        {"GetCollider(other).layersToCheck = CollisionLayer.Player + CollisionLayer.Ground\n"
         "assert(GetCollider(other).layersToCheck == 5)"},
    });
    const ECS::Collider& w = ColliderOf(wall);
    // Only x was written, so y keeps its 0.
    EXPECT_EQ(w.offset, glm::vec2(4, 0));
    EXPECT_EQ(w.length, 2.0f);
    EXPECT_EQ(w.height, 3.0f);
    EXPECT_FALSE(w.detect);
    EXPECT_EQ(w.colliderShape, ECS::Circle);
    EXPECT_EQ(ColliderOf(other).colliderLayer, 10);
    EXPECT_EQ(ColliderOf(other).layersToCheck.layersToCheck, 5);

    // A shape or layer read from one collider is copied into another by assignment.
    Cases({{"local c = GetCollider(other); wall:GetCollider().colliderShape = c.colliderShape\n"
            "wall:GetCollider().colliderLayer = c.colliderLayer; c.colliderShape = ShapeEnum.Square"}});
    // The source was changed to a square after the assignment, yet the wall keeps the triangle: it
    // took the value, not a reference to the other collider's member.
    EXPECT_EQ(ColliderOf(wall).colliderShape, ECS::Triangle);
    EXPECT_EQ(ColliderOf(wall).colliderLayer, 10);
    EXPECT_EQ(ColliderOf(other).colliderShape, ECS::Square);

    // The contact record is the live one, and cannot be replaced.
    Cases({{"info = wall:GetCollider().collisionInfo"}});
    // Written from C++ after Lua took `info`; the next case must see the new values through the
    // reference it already holds.
    ColliderOf(wall).collisionInfo.Layer = 6;
    ColliderOf(wall).collisionInfo.ID2 = other;
    // The known layers add up to 127, so 128 is the first number with an unknown bit and is
    // refused. A shape must match a listed value, which 7 does not, and neither its name as a
    // string nor an object of the wrong class is converted.
    Cases({
        {"assert(info.Layer == 6 and info.ID2.ID == other.ID and info.MTV.x == 0)"},
        {"wall:GetCollider().collisionInfo = CollisionInfo.__defaultCtor()", "No writable member 'collisionInfo'"},
        {"wall:GetCollider().colliderShape = 7",
         "Collider.colliderShape: a Shape or a ShapeEnum value expected, got 7"},
        {"wall:GetCollider().colliderShape = 'Square'", "a Shape or a ShapeEnum value expected, got string"},
        {"wall:GetCollider().colliderLayer = 128", "Collider.colliderLayer"},
        {"wall:GetCollider().colliderLayer = Shape()", "expected, got userdata"},
        {"wall:GetCollider().layersToCheck = 1.5", "number has no integer representation"},
    });
    EXPECT_EQ(ColliderOf(wall).colliderShape, ECS::Triangle) << "a refused value changes nothing";

    // A reference outlives nothing: the entity's end ends it, members included.
    Cases({{"c, offset = wall:GetCollider(), wall:GetCollider().offset; EntityManager.Destroy(wall)"},
           {"local x = c.length", "component no longer exists"},
           {"offset.x = 1", "component no longer exists"}});
}

TEST_F(ColliderAPITest, ConstructedValuesHoldTheDefaults)
{
    // Entity().ID stands for "no entity" in these checks: a fresh record must name none on either
    // side. Unlike Collider, HitResult cannot be called as a constructor and is made through
    // __defaultCtor instead.
    Cases({
        {"local c = Collider()\n"
         "assert(c.length == 1 and c.height == 1 and c.detect == true and c.layersToCheck == 0)\n"
         "assert(c.offset.x == 0 and c.offset.y == 0 and c.collisionInfo.Layer == 0)\n"
         "assert(c.collisionInfo.ID1.ID == Entity().ID and c.collisionInfo.ID2.ID == Entity().ID)"},
        // A member reference keeps its Lua-owned collider alive.
        {"local o = Collider().offset; collectgarbage(); collectgarbage(); o.x = 3; assert(o.x == 3)"},
        {"local r = HitResult.__defaultCtor()\n"
         "assert(r.hit == false and r.hitEntity.ID == Entity().ID and r.hitNormal.x == 0 and r.hitLineEnd.y == 0)\n"
         "r.hitPosition.x = 5; r.hit = true; assert(r.hitPosition.x == 5 and r.hit)"},
        {"assert(HitResult.__type() == 'HitResult' and HitResult.__defaultCtor():__type() == 'HitResult')"},
        {"HitResult()", "attempt to call"},
        // Neither record is reflected: each names itself, and script data, finding no such type,
        // does not store it.
        {"assert(HitResult.__ctype() == 'HitResult')"},
        {"local c = CollisionInfo.__defaultCtor(); assert(c.normal == nil and c.Layer == 0)"},
    });
}

TEST_F(ColliderAPITest, RayCastsFromLuaMatchTheEngineAndCheckTheirArguments)
{
    // Both bodies lie on the x axis in the path of a ray from 0 to 300, the wall at 60 in front of
    // the ground at 200, so the mask alone decides which one is hit.
    const EntityID wall = Body("wall", {60, 0}, ECS::Square, ECS::Wall);
    const EntityID ground = Body("ground", {200, 0}, ECS::Square, ECS::Ground);
    // Taken from the engine first, so the Lua result is compared with it and not with a number
    // worked out by hand.
    const ECS::HitResult expected = CollisionSystem::Get().RayCast({0, 0}, {300, 0}, ECS::Wall);
    ASSERT_TRUE(expected.hit);
    ASSERT_EQ(expected.hitEntity, wall);
    // A float converts to a Lua number without loss, so the scripts can compare the two positions
    // with == and no tolerance.
    lua_pushnumber(L(), expected.hitPosition.x);
    lua_setglobal(L(), "expectedX");

    // With the Ground mask the ray passes through the wall and reports the body behind it. With
    // the Player mask nothing matches, and the result holds the ray's end point, x = 300, with the
    // default entity.
    Cases({
        {"local r = CollisionSystem.RayCast(vec2(0, 0), vec2(300, 0), CollisionLayer.Wall)\n"
         "assert(r.hit and r.hitEntity.ID == wall.ID and r.hitPosition.x == expectedX and r.hitPosition.y == 0)"},
        // The mask must hold the whole layer of what it hits.
        {"local r = CollisionSystem.RayCast(vec2(0, 0), vec2(300, 0), CollisionLayer.Ground)\n"
         "assert(r.hit and r.hitEntity.ID == ground.ID)"},
        {"local r = CollisionSystem.RayCast(vec2(0, 0), vec2(300, 0), CollisionLayer.Player)\n"
         "assert(not r.hit and r.hitPosition.x == 300 and r.hitEntity.ID == Entity().ID)"},
        {"local r = CollisionSystem.RayCastDebug(vec2(0, 0), vec2(300, 0), CollisionLayer.Wall, true, 0.5)\n"
         "assert(r.hit and r.hitEntity.ID == wall.ID and r.hitPosition.x == expectedX)"},
        {"CollisionSystem.RayCast(nil, vec2(1, 0), 2)", "nil passed to reference"},
        {"CollisionSystem.RayCast(vec2(0, 0), vec3(1, 0, 0), 2)", "vec2 expected, got vec3"},
        {"CollisionSystem.RayCast(vec2(0, 0), vec2(1, 0))", "number expected"},
    });
    // Removed before the end of the test so that the next ray, still with the Wall mask, finds
    // nothing and ends at its own end point, x = 100.
    EntityManager::Active().DestroyEntity(wall);
    EntityManager::Active().DestroyEntity(ground);
    Cases({{"local r = CollisionSystem.RayCast(vec2(0, 0), vec2(100, 0), CollisionLayer.Wall)\n"
            "assert(not r.hit and r.hitPosition.x == 100 and r.hitPosition.y == 0)"}});
}

TEST_F(CollisionScriptTest, OnCollisionReceivesACopyOfTheFirstCollidersContact)
{
    // The centres are 10 apart at a scale of 20, so the two squares overlap from the start and a
    // single step is enough for a contact.
    const EntityID hero = Box(AddScripted("hero", "Bumper"), "hero", 0, ECS::Player);
    const EntityID wall = Box(AddScripted("wall", "Bumper"), "wall", 10, ECS::Wall);
    ScriptingSystem::Get().PreUpdate(); // starts the scripts
    // Only the hero looks for walls, so only its script hears of the contact.
    Run("GetCollider(hero).layersToCheck = CollisionLayer.Wall");
    // Exactly one step, which is why exactly one call is expected.
    CollisionSystem::Get().FixedUpdate();
    // ID1 is the hero itself, ID2 the wall, and 6 is Player 4 + Wall 2. The wall runs the same
    // script but keeps its default mask of 0, so it adds no second entry.
    EXPECT_THAT(Calls(), ::testing::ElementsAre("true wall 6"));
    const ECS::CollisionInfo& record = EntityGetComponent<ECS::Collider>(EntityManager::Active(), hero)->collisionInfo;
    // The script set Layer to -1 on what it received. The component still holds 6, so the callback
    // was given a copy.
    EXPECT_EQ(record.Layer, 6);
    EXPECT_EQ(record.ID2, wall);
}
