/*
 * Exercises how transforms derive their world placement from a parent, and what linking, copying
 * and destruction do to that link. A typical case creates entities in the shared active world
 * through Make, joins them with SetParent, runs Frame and compares the cached world values with
 * the local ones. Local fields are written directly, so checks on the resulting world values come
 * after an update. SetParent itself rewrites the local values to keep the world placement, which
 * is why several cases set position or scale again after linking.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "support/ActiveWorld.h"
#include "support/TestSupport.h"

namespace TransformTestsLocal
{
    constexpr float HalfPi = glm::half_pi<float>();

    class TransformTest : public ActiveWorldTest
    {
    protected:
        // Adds a live entity with a Transform and writes its local fields directly; the matrices
        // are left for a later update. The component belongs to the world, so the returned pointer
        // must not be used once its entity is destroyed. Tests hold earlier pointers while making
        // more entities, and so rely on components staying where they are.
        ECS::Transform* Make(glm::vec3 position = {0, 0, 0}, glm::vec2 scale = {1, 1}, float rotation = 0.0f)
        {
            const EntityID id = world.CreateEntity();
            ECS::Transform* t = EntityManager::AddComponent<ECS::Transform>(world, id);
            t->position = position;
            t->scale = scale;
            t->rotation = rotation;
            return t;
        }
        // Runs one whole frame. Update computes the world matrices and PostUpdate then stores them
        // as the previous ones; in the opposite order the stored matrix would lag a frame behind.
        void Frame()
        {
            TransformSystem::Get().Update();
            TransformSystem::Get().PostUpdate();
        }
    };

    // Compares by component with an absolute tolerance, because turned placements go through sine
    // and cosine: the cosine of the float nearest to half pi is about -4e-8, not 0.
    void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
    }

    // Rejects infinities as well as NaN. It reads the sixteen elements of both matrices, then the
    // local and global rotation and the x and y of position and scale.
    bool Finite(const ECS::Transform& t)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (!std::isfinite(t.worldMatrix[c][r]) || !std::isfinite(t.localMatrix[c][r]))
                    return false;
        return std::isfinite(t.globalRotation) && std::isfinite(t.rotation) && std::isfinite(t.position.x) &&
               std::isfinite(t.position.y) && std::isfinite(t.scale.x) && std::isfinite(t.scale.y);
    }
}
using namespace TransformTestsLocal;

// The previous matrix starts as zeros rather than identity, so a transform that has had no
// PostUpdate differs from one standing at the origin.
TEST_F(TransformTest, DefaultsAreIdentity)
{
    ECS::Transform t;
    EXPECT_EQ(t.localMatrix, glm::mat4(1.0f));
    EXPECT_EQ(t.worldMatrix, glm::mat4(1.0f));
    EXPECT_EQ(t.globalScale, glm::vec2(1, 1));
    EXPECT_EQ(t.previousWorldMatrix, glm::mat4(0.0f));
    EXPECT_TRUE(t.dirty);
    EXPECT_FALSE(t.parent.IsValid());
}

TEST_F(TransformTest, ChildPlacedThroughItsParentAndKeptWhenDetached)
{
    // The child is created first: world matrices are still computed parent first.
    ECS::Transform* child = Make();
    ECS::Transform* parent = Make({100, 50, 0}, {1, 1}, HalfPi);
    ECS::Transform::SetParent(child, parent->owner);
    // Set after linking, because SetParent has just rewritten these fields to hold the child's old
    // world placement. Under the parent's quarter turn the local (10, 0) becomes (0, 10), and
    // adding (100, 50) gives (100, 60).
    child->position = {10, 0, 0};
    child->rotation = 0.0f;
    EXPECT_EQ(child->parent, parent->owner);
    EXPECT_EQ(parent->children.count(child->owner), 1u);
    Frame();
    ExpectNear(child->globalPosition, {100, 60, 0});
    EXPECT_NEAR(child->globalRotation, HalfPi, 1e-5f);
    // Exact equality is intended: the world matrix is the parent's world matrix times the local
    // one, in that order.
    EXPECT_EQ(child->worldMatrix, parent->worldMatrix * child->localMatrix);

    // Detaching moves the world placement into the local fields at once, without a Frame: position
    // goes from (10, 0, 0) to (100, 60, 0) and rotation from 0 to a quarter turn. The link has to
    // disappear from both sides, the child's parent and the parent's set.
    ECS::Transform::SetParent(child, EntityID::Invalid());
    ExpectNear(child->position, {100, 60, 0});
    ExpectNear(child->globalPosition, {100, 60, 0});
    EXPECT_NEAR(child->rotation, HalfPi, 1e-5f);
    EXPECT_EQ(parent->children.count(child->owner), 0u);
    EXPECT_FALSE(child->parent.IsValid());
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPlacement)
{
    ECS::Transform* a = Make({5, 5, 0}, {2, 4}, 0.3f);
    ECS::Transform* b = Make({-3, 7, 0}, {1, 1}, 1.1f);
    Frame();
    // The new parent is turned and unevenly scaled, so the conversion to local values needs its
    // whole inverse and not just a subtraction. The result is checked right after linking and
    // again after a Frame, which rebuilds the world values from the converted local ones and would
    // expose a wrong conversion.
    ECS::Transform::SetParent(b, a->owner);
    ExpectNear(b->globalPosition, {-3, 7, 0});
    EXPECT_NEAR(b->globalRotation, 1.1f, 1e-4f);
    Frame();
    ExpectNear(b->globalPosition, {-3, 7, 0});
}

TEST_F(TransformTest, CircularHierarchiesAreRefused)
{
    ECS::Transform* root = Make();
    ECS::Transform* child = Make({1, 0, 0});
    ECS::Transform* grandchild = Make({2, 0, 0});
    ECS::Transform::SetParent(child, root->owner);
    ECS::Transform::SetParent(grandchild, child->owner);

    // Capturing starts after the two valid links, so the exact one-entry list below also shows
    // that parenting a transform to itself warns once.
    TestSupport::LogCapture log;
    ECS::Transform::SetParent(root, root->owner);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"[Warning]: Circular transform hierarchies are not allowed."}));
    TestSupport::LogCapture second;
    // This would close the loop root, child, grandchild, root. Refusal has to come before anything
    // is changed: root keeps no parent and its position stays at the origin.
    ECS::Transform::SetParent(root, grandchild->owner);
    EXPECT_TRUE(log.Contains("[Warning]: Circular transform hierarchies are not allowed."));
    EXPECT_FALSE(root->parent.IsValid());
    EXPECT_EQ(root->position, glm::vec3(0, 0, 0));
    EXPECT_TRUE(root->HasDescendant(grandchild->owner));
    EXPECT_FALSE(grandchild->HasDescendant(root->owner));
    // A null transform must be tolerated; the test passes here by simply returning.
    ECS::Transform::SetParent(nullptr, root->owner);
}

TEST_F(TransformTest, GlobalScaleMultipliesAndDepthStaysOutOfTheMatrix)
{
    ECS::Transform* parent = Make({0, 0, 0}, {2, 2});
    ECS::Transform* child = Make({0, 0, 0}, {3, 1});
    ECS::Transform::SetParent(child, parent->owner);
    // Written again so that the expected product does not depend on what linking did to the local
    // scale: 2 * 3 = 6 and 2 * 1 = 2.
    child->scale = {3, 1};
    Frame();
    EXPECT_EQ(child->globalScale, glm::vec2(6, 2));

    const glm::mat4 before = child->worldMatrix;
    // Depth travels in globalPosition.z alone. The matrix is compared exactly, so even a change in
    // its z translation would fail.
    child->position.z = 5.0f;
    Frame();
    EXPECT_EQ(child->worldMatrix, before);
    EXPECT_FLOAT_EQ(child->globalPosition.z, 5.0f);
}

TEST_F(TransformTest, DestroyingAParentDestroysItsSubtree)
{
    ECS::Transform* parent = Make();
    ECS::Transform* a = Make();
    ECS::Transform* b = Make();
    ECS::Transform* grandchild = Make();
    // The ids are copied out first, since the Transform pointers cannot be read after the entities
    // are gone. The grandchild hangs below a, so destruction has to go deeper than the direct
    // children.
    const EntityID ids[] = {parent->owner, a->owner, b->owner, grandchild->owner};
    ECS::Transform::SetParent(a, ids[0]);
    ECS::Transform::SetParent(b, ids[0]);
    ECS::Transform::SetParent(grandchild, ids[1]);
    // An unlinked entity, to show that destruction stops at the subtree.
    const EntityID bystander = Make()->owner;

    world.DestroyEntity(ids[0]);
    for (EntityID id : ids)
        EXPECT_FALSE(world.IsLive(id));
    EXPECT_TRUE(world.IsLive(bystander));
}

TEST_F(TransformTest, DestroyedChildrenAreSkipped)
{
    ECS::Transform* parent = Make();
    ECS::Transform* gone = Make();
    ECS::Transform* kept = Make();
    const EntityID goneId = gone->owner;
    ECS::Transform::SetParent(gone, parent->owner);
    ECS::Transform::SetParent(kept, parent->owner);
    world.DestroyEntity(goneId);
    // The slot is reused: the stale id stays listed but is never followed.
    EntityID reused;
    // Creates entities until one lands on the freed index. The loop ends because the world hands
    // freed indices out again; the new id shares the index but is not equal to the old one.
    do
        reused = Make()->owner;
    while (reused.Index() != goneId.Index());
    EXPECT_TRUE(parent->HasDescendant(kept->owner));
    // The old id is still found because it remains in the parent's set, while the entity now using
    // that index must not pass for a child. The Frame afterwards walks the same set and has to
    // step over the old id.
    EXPECT_TRUE(parent->HasDescendant(goneId));
    EXPECT_FALSE(parent->HasDescendant(reused));
    Frame();
}

TEST_F(TransformTest, PreviousFrameMatrix)
{
    ECS::Transform* t = Make({1, 2, 0});
    TransformSystem::Get().Update();
    EXPECT_EQ(t->previousWorldMatrix, glm::mat4(0.0f));
    TransformSystem::Get().PostUpdate();
    const glm::mat4 first = t->worldMatrix;
    EXPECT_EQ(t->previousWorldMatrix, first);
    // Between the second Update and its PostUpdate the two matrices span the move from x = 1 to x
    // = 4; this is the interval in which both placements can be read.
    t->position.x = 4.0f;
    TransformSystem::Get().Update();
    EXPECT_EQ(t->previousWorldMatrix, first);
    EXPECT_NE(t->worldMatrix, first);
}

TEST_F(TransformTest, ZeroScaleNeverGivesNaN)
{
    // A zero x scale leaves this matrix without an inverse, so turning a world placement into one
    // local to it would divide by zero. Linking under it must log something and still leave finite
    // values.
    ECS::Transform* flat = Make({4, 4, 0}, {0, 1});
    ECS::Transform* child = Make({1, 1, 0}, {1, 1}, 0.5f);
    Frame();
    TestSupport::LogCapture log;
    ECS::Transform::SetParent(child, flat->owner);
    EXPECT_TRUE(Finite(*child));
    EXPECT_FALSE(log.Texts().empty());
    child->SetGlobalPosition({7, 7, 0});
    Frame();
    EXPECT_TRUE(Finite(*child));
    // A collapsed matrix can yield an axis of zero length, and plain normalising of that would
    // give NaN.
    for (const glm::vec3& v : {child->up(), child->right(), child->localLeft(), flat->up()})
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));

    // A zero-scale transform under a regular parent converts through the parent alone.
    ECS::Transform* parent = Make({10, 0, 0});
    ECS::Transform* zero = Make({0, 0, 0}, {0, 0});
    ECS::Transform::SetParent(zero, parent->owner);
    // The parent sits at (10, 0), so the local position is (12 - 10, 3 - 0) = (2, 3). The
    // transform's own zero scale must not enter the conversion.
    zero->SetGlobalPosition({12, 3, 0});
    ExpectNear(zero->position, {2, 3, 0});
    EXPECT_TRUE(Finite(*zero));
}

// A root skips the identity matrix: its position must still be the identity product's, bit for bit
// (-0 becomes +0; an infinite component makes the others NaN through 0 * inf).
TEST_F(TransformTest, RootGlobalPositionIsTheIdentityProductBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity();
    ECS::Transform* root = Make({1, 2, 0});
    for (const glm::vec3& p : std::vector<glm::vec3>{{-0.0f, 5.0f, -0.0f}, {3.5f, -0.0f, 0.0f}, {-1e-40f, 2e30f, -7.0f},
                                                    {inf, 1.0f, 0.0f}, {2.0f, -inf, 0.0f}})
    {
        root->SetGlobalPosition(p);
        const glm::vec3 expected(glm::mat4(1.0f) * glm::vec4(p, 1.0f));
        // Bytes are compared because == treats -0 and +0 as equal. NaN is matched by kind instead,
        // since it never equals itself and its bits may differ.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE((std::isnan(expected[i]) && std::isnan(root->position[i])) ||
                        std::memcmp(&expected[i], &root->position[i], sizeof(float)) == 0)
                << p.x << "," << p.y << "," << p.z << " component " << i;
        EXPECT_TRUE(std::signbit(root->globalPosition.x) == std::signbit(root->position.x));
    }
}

// A copied Transform keeps its source's parent and starts without children; a copy of a whole world
// then links each copy to the copy of its parent, so the world keeps its hierarchy.
TEST_F(TransformTest, CopiesKeepTheParentWithoutChildren)
{
    ECS::Transform* parent = Make({3, 0, 0});
    ECS::Transform* child = Make();
    ECS::Transform::SetParent(child, parent->owner);
    child->position = {1, 0, 0};
    Frame();

    // Copying one component does not register it with the parent: it names the parent but is
    // nobody's listed child.
    const ECS::Transform single(*child);
    EXPECT_EQ(single.parent, parent->owner);
    EXPECT_TRUE(single.children.empty());

    EntityManager copy(world);
    // A fresh world: record i holds index i, version 0.
    const EntityID copiedParentId = EntityID::Make(parent->owner.Index(), 0);
    const EntityID copiedChildId = EntityID::Make(child->owner.Index(), 0);
    const ECS::Transform* copiedParent = EntityGetComponent<ECS::Transform>(copy, copiedParentId);
    const ECS::Transform* copiedChild = EntityGetComponent<ECS::Transform>(copy, copiedChildId);
    ASSERT_NE(copiedChild, nullptr);
    EXPECT_EQ(copiedChild->parent, copiedParentId);
    // The copied set must hold the copy's id alone, with nothing carried over from the source
    // world's set. The position expected below is the parent's 3 plus the child's 1.
    EXPECT_EQ(copiedParent->children, std::set<EntityID>{copiedChildId});
    // Brought up to date at once, through the parent in the active world.
    ExpectNear(copiedChild->globalPosition, {4, 0, 0});
    EXPECT_FALSE(copiedChild->dirty);
}

TEST_F(TransformTest, RemovingATransformLeavesItsChildrenAsRoots)
{
    ECS::Transform* parent = Make({100, 0, 0});
    ECS::Transform* child = Make({5, 0, 0});
    const EntityID childId = child->owner, parentId = parent->owner;
    Frame();
    // Linking turns the child's local x into 5 - 100 = -95. Removing the parent's Transform must
    // undo that, or the child would jump to -95 as a root. The ids were saved earlier because
    // parent is not readable after the removal.
    ECS::Transform::SetParent(child, parentId);
    world.RemoveComponent(parentId, ECS::ComponentId<ECS::Transform>());
    EXPECT_TRUE(world.IsLive(childId));
    EXPECT_FALSE(child->parent.IsValid());
    ExpectNear(child->globalPosition, {5, 0, 0});
    Frame();
}

TEST_F(TransformTest, ALiveAncestorWithoutTransformAbandonsTheChain)
{
    ECS::Transform* child = Make({1, 0, 0});
    const EntityID bare = world.CreateEntity();
    // The field is written directly to build a link to a live entity that has no Transform. The
    // update cannot finish such a chain and leaves the child dirty, so its cached values are not
    // marked as current.
    child->parent = bare;
    child->dirty = true;
    TransformSystem::UpdateTransform(child);
    EXPECT_TRUE(child->dirty);
}
