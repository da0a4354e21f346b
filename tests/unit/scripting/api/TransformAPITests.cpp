/*
 * Checks the Transform binding on a small hierarchy whose world values can be worked out by hand.
 * Local members are handed to Lua as references into the component, while global values and
 * directions are computed copies. Writes to local members reach the globals only through
 * TransformSystem::Update, whereas the global setters and parenting changes show at once. The
 * cases of a test share the Lua globals p, c and r and run in order, so later numbers depend on
 * earlier writes.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "unit/scripting/api/ComponentAPIFixture.h"

// The Transform class from Lua: a parent P at (10, 0) turned a quarter turn and scaled by 2, with
// a child C at local (1, 0) (world (10, 2)), and a separate root R.
namespace TransformAPITestsLocal
{
    using ECS::Transform;

    class TransformAPITest : public LuaTest::ComponentAPITest
    {
    protected:
        void SetUp() override
        {
            ComponentAPITest::SetUp();
            parent = Make<Transform>("P");
            child = Make<Transform>("C");
            root = Make<Transform>("R");
            Get<Transform>(parent)->position = {10.0f, 0.0f, 0.0f};
            Get<Transform>(parent)->rotation = std::numbers::pi_v<float> / 2.0f;
            Get<Transform>(parent)->scale = {2.0f, 2.0f};
            Get<Transform>(child)->position = {1.0f, 0.0f, 0.0f};
            Transform::SetParent(Get<Transform>(child), parent);
            Get<Transform>(child)->position = {1.0f, 0.0f, 0.0f}; // placed after the parenting kept it
            // Scale and rotation are reset for the same reason as the position: parenting may have
            // changed them to keep the child's place in the world.
            Get<Transform>(child)->scale = {1.0f, 1.0f};
            Get<Transform>(child)->rotation = 0.0f;
            // Computes the globals the tests start from. For C, local (1, 0) scaled by 2 is (2,
            // 0), a quarter turn makes it (0, 2), and adding P's (10, 0) gives (10, 2).
            TransformSystem::Get().Update();
            // Run returns the error text, so an empty string means the setup worked. The helpers
            // allow 1e-4 because the quarter turn is inexact in floats, and nearv skips z when
            // none is given, so it serves vec2 as well.
            ASSERT_EQ(LuaTest::Run(L(), R"(
                p, c, r = GetTransform(P), C:GetTransform(), GetTransform(R)
                function near(a, b) return math.abs(a - b) < 1e-4 end
                function nearv(v, x, y, z) return near(v.x, x) and near(v.y, y) and (z == nil or near(v.z, z)) end
            )"),
                      "");
        }

        EntityID parent, child, root;
    };
} // namespace
using namespace TransformAPITestsLocal;

TEST_F(TransformAPITest, LocalMembersAreReferencesAndGlobalsAndDirectionsAreCopies)
{
    // Changing s.y alters the component because r.scale is a reference, but assigning v to
    // r.position copies it, so the later v.x = 9 has no effect there. Nil and vectors of the wrong
    // size raise errors.
    Cases({
        {"assert(nearv(c.GlobalPosition, 10, 2, 0) and nearv(c.GlobalScale, 2, 2) and near(c.GlobalRotation, math.pi / 2))"},
        {"local s = r.scale; s.y = 3; r.rotation = 0.5; assert(r.scale.y == 3 and near(GetTransform(R).rotation, 0.5))"},
        {"local v = vec3(1, 2, 0); r.position = v; v.x = 9; assert(r.position.x == 1)"},
        {"local g = c.GlobalPosition; g.x = 100; assert(near(c.GlobalPosition.x, 10))"},
        {"local u = c.up; u.x = 5; assert(c.up.x ~= 5)"},
        {"c.up = vec3(0, 0, 0)", "No writable member 'up'"},
        {"c.localRight = vec3(0, 0, 0)", "No writable member 'localRight'"},
        {"r.position = nil", "nil passed to reference"},
        {"r.scale = vec3(1, 1, 1)", "vec2 expected, got vec3"},
        {"c.GlobalScale = nil", "nil passed to reference"},
        {"c.GlobalPosition = nil", "nil passed to reference"},
        {"c:WorldPositionToLocal(nil)", "nil passed to reference"},
    });
    // Only y was written through the reference; the refused vec3 assignment changed nothing.
    EXPECT_EQ(Get<Transform>(root)->scale, glm::vec2(1.0f, 3.0f));
    EXPECT_EQ(Get<Transform>(root)->position, glm::vec3(1.0f, 2.0f, 0.0f));

    // A written position is stored as it is: the globals follow in the next transform update.
    Cases({{"local q = r.position; q.x = 7; assert(r.GlobalPosition.x == 0)"}});
    EXPECT_FLOAT_EQ(Get<Transform>(root)->position.x, 7.0f);
    TransformSystem::Get().Update();
    // y is 2 from the vec3(1, 2, 0) assigned in the first batch, which had not reached the globals
    // until this update.
    Cases({{"assert(r.GlobalPosition.x == 7 and r.GlobalPosition.y == 2)"}});
}

TEST_F(TransformAPITest, GlobalSettersPlaceTheTransformAtOnce)
{
    // The setters undo the parent's transform. World (4, 6) less (10, 0) is (-6, 6), turned back a
    // quarter it is (6, 6), and divided by 2 it is (3, 3). In the same way scale (4, 1) over (2,
    // 2) gives (2, 0.5), and rotation 0 less a quarter turn gives -pi / 2.
    Cases({
        {"c.GlobalPosition = vec3(4, 6, 0); assert(nearv(c.GlobalPosition, 4, 6, 0) and nearv(c.position, 3, 3, 0))"},
        {"c.GlobalScale = vec2(4, 1); assert(nearv(c.scale, 2, 0.5) and nearv(c.GlobalScale, 4, 1))"},
        {"c.GlobalRotation = 0; assert(near(c.rotation, -math.pi / 2) and near(c.GlobalRotation, 0))"},
        {"r.GlobalScale = vec2(2, 2); assert(nearv(r.scale, 2, 2))"},
        // A zero scale cannot be divided by: the parent's part is used instead of giving NaN.
        {"r.scale = vec2(0, 1); r.GlobalScale = r.GlobalScale; r.GlobalScale = vec2(3, 3); assert(nearv(r.scale, 3, 3))"},
    });
}

TEST_F(TransformAPITest, HierarchiesAreBuiltAndCircularLinksRefused)
{
    // The parent member must yield the stored component itself, not a copy, so the pointers are
    // compared.
    EXPECT_EQ(luabridge::GetObject<Transform>(Eval("c.parent")), Get<Transform>(parent));
    // Linking and unlinking keep the place in the world and rewrite the local values: without a
    // parent C has local (10, 2), and back under P it has (1, 0) again. Removing something that is
    // no child, or passing nil, does nothing, and a refused circular link leaves the old parent in
    // place.
    Cases({
        {"assert(p.parent == nil and r.parent == nil)"},
        {"c.parent = nil; assert(c.parent == nil and nearv(c.GlobalPosition, 10, 2) and nearv(c.position, 10, 2))"},
        {"p:AddChild(c); assert(c.parent.position.x == 10 and nearv(c.GlobalPosition, 10, 2) and nearv(c.position, 1, 0))"},
        {"p:RemoveChild(r); assert(r.parent == nil and c.parent ~= nil)"},
        {"p:AddChild(nil); p:RemoveChild(nil)"},
        {"c:AddChild(p); assert(p.parent == nil and c.parent ~= nil)", "", "[Warning]: Circular transform hierarchies are not allowed."},
        {"c.parent = c; assert(c.parent.position.x == 10)", "", "[Warning]: Circular transform hierarchies are not allowed."},
        {"p:AddChild(vec3(0, 0, 0))", "Transform expected, got vec3"},
        {"r.parent = c; assert(r.parent ~= nil and nearv(r.GlobalPosition, 0, 0))"},
    });
    // The cases end with R under C under P. The child sets are checked here because the parent
    // link and the set on the other side must agree.
    EXPECT_EQ(Get<Transform>(parent)->children.count(child), 1u);
    EXPECT_EQ(Get<Transform>(child)->children.count(root), 1u);
    Cases({{"p:RemoveChild(c); assert(c.parent == nil and nearv(c.GlobalPosition, 10, 2))"}});
    EXPECT_TRUE(Get<Transform>(parent)->children.empty());
}

TEST_F(TransformAPITest, ConversionsLeaveTheTransformAlone)
{
    // Conversions go through the parent's space, not the transform's own: C's world position (10,
    // 2) converts to (1, 0), which is its local position. R has no parent, so its values pass
    // through unchanged.
    Cases({
        {"assert(nearv(c:WorldPositionToLocal(c.GlobalPosition), 1, 0, 0))"},
        {"assert(nearv(r:WorldPositionToLocal(vec3(5, -3, 1)), 5, -3, 1))"},
        {"assert(nearv(c:LocalPositionToWorld(vec3(1, 0, 0)), 10, 2, 0))"},
        {"assert(nearv(c:WorldScaleToLocal(vec2(4, 1)), 2, 0.5) and nearv(c:LocalScaleToWorld(vec2(2, 0.5)), 4, 1))"},
        {"assert(near(c:WorldRotationToLocal(0), -math.pi / 2) and near(c:LocalRotationToWorld(0), math.pi / 2))"},
        {"assert(nearv(c.position, 1, 0, 0) and nearv(c.scale, 1, 1) and c.rotation == 0)"},
        {"c:WorldScaleToLocal(vec3(1, 1, 1))", "vec2 expected, got vec3"},
    });
}

TEST_F(TransformAPITest, DirectionsInTheWorldIncludeTheAncestors)
{
    // The local directions use only C's own rotation, which is 0. The others add P's quarter turn,
    // so up (0, 1) becomes (-1, 0) and right (1, 0) becomes (0, 1).
    Cases({
        {"assert(nearv(c.localUp, 0, 1, 0) and nearv(c.localRight, 1, 0, 0))"},
        {"assert(nearv(c.localDown, 0, -1, 0) and nearv(c.localLeft, -1, 0, 0))"},
        {"assert(nearv(c.up, -1, 0, 0) and nearv(c.right, 0, 1, 0) and nearv(c.down, 1, 0, 0) and nearv(c.left, 0, -1, 0))"},
    });
}

TEST_F(TransformAPITest, AReferenceOutlivesNothing)
{
    // Kept in a Lua global so that the cases after the destruction can still use the reference.
    Cases({{"held = c.position"}});
    EntityManager::Active().DestroyEntity(child);
    // Both the member reference and the component object raise an error once the entity is gone,
    // while a fresh lookup by id gives nil.
    Cases({
        {"local x = held.x", "component no longer exists"},
        {"local x = c.scale", "component no longer exists"},
        {"assert(GetTransform(C) == nil)"},
    });
}
