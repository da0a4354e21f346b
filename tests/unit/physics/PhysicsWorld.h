#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ecs/EntityManager.h"
#include "physics/Collider.h"
#include "physics/CollisionInfo.h"
#include "physics/Physics.h"

namespace ECS
{
    struct Transform;
}

// An emptied active world with the collision and physics systems started once for the whole run,
// and every "OnCollision" and "NoCollision" of the test recorded.
class PhysicsWorld : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    EntityID Body(ECS::Shape shape, glm::vec2 position, glm::vec2 scale, ECS::ColliderLayer layer,
                  std::int32_t mask);
    ECS::Physics& AddPhysics(EntityID entity, float mass = 1.0f);
    ECS::Collider& ColliderOf(EntityID entity);
    ECS::Transform& TransformOf(EntityID entity);
    glm::vec2 PositionOf(EntityID entity);
    void MoveTo(EntityID entity, glm::vec2 position);
    // Destroys every entity; the next ones take indices 0, 1, 2...
    void ClearWorld();
    // One fixed step of the collision system, then the physics system.
    void Step(int count = 1);

    EntityManager& world = EntityManager::Active();
    std::vector<ECS::CollisionInfo> collisions;
    std::vector<ECS::Physics*> unsupported;
    // Run by the recorder on every "OnCollision", after recording it.
    std::function<void()> onSend;
};
