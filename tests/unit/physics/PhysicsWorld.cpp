#include "PhysicsWorld.h"

#include <functional>

#include "engine/Engine.h"
#include "engine/Messaging.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/PhysicsSystem.h"

namespace
{
    // The recorder of the running test; the listeners are subscribed once per process.
    PhysicsWorld* recording = nullptr;
    std::function<void(const ECS::CollisionInfo&)> onCollisionRecord;
    std::function<void(ECS::Physics*)> onNoCollisionRecord;

    void StartOnce()
    {
        static const bool started = [] {
            CollisionSystem::Get().Startup();
            PhysicsSystem::Get().Startup();
            Messaging::GetMessage<ECS::CollisionInfo>("OnCollision")->Subscribe([](ECS::CollisionInfo info) {
                if (onCollisionRecord)
                    onCollisionRecord(info);
            });
            Messaging::GetMessage<ECS::Physics*>("NoCollision")->Subscribe([](ECS::Physics* body) {
                if (onNoCollisionRecord)
                    onNoCollisionRecord(body);
            });
            return true;
        }();
        (void)started;
    }

    void ClearActiveWorld(EntityManager& world)
    {
        std::vector<EntityID> live;
        for (EntityID id : ECS::View<>(world))
            live.push_back(id);
        for (EntityID id : live)
            world.DestroyEntity(id);
    }
}

void PhysicsWorld::SetUp()
{
    StartOnce();
    ClearActiveWorld(world);
    Time::SetTimeScale(1.0f);
    PhysicsSystem::Get().gravity = -2600.0f;
    onCollisionRecord = [this](const ECS::CollisionInfo& info) {
        collisions.push_back(info);
        if (onSend)
            onSend();
    };
    onNoCollisionRecord = [this](ECS::Physics* body) { unsupported.push_back(body); };
}

void PhysicsWorld::TearDown()
{
    onCollisionRecord = nullptr;
    onNoCollisionRecord = nullptr;
    PhysicsScriptCalls::Get() = {};
    ClearActiveWorld(world);
}

EntityID PhysicsWorld::Body(ECS::Shape shape, glm::vec2 position, glm::vec2 scale, ECS::ColliderLayer layer,
                            std::int32_t mask)
{
    const EntityID entity = world.CreateEntity();
    auto* transform = EntityManager::AddComponent<ECS::Transform>(world, entity);
    transform->position = {position, 0.0f};
    transform->scale = scale;
    transform->dirty = true;
    TransformSystem::UpdateTransform(transform);
    auto* collider = EntityManager::AddComponent<ECS::Collider>(world, entity);
    collider->colliderShape = shape;
    collider->colliderLayer = layer;
    collider->layersToCheck.layersToCheck = mask;
    return entity;
}

ECS::Physics& PhysicsWorld::AddPhysics(EntityID entity, float mass)
{
    auto* body = EntityManager::AddComponent<ECS::Physics>(world, entity);
    body->mass = mass;
    return *body;
}

ECS::Collider& PhysicsWorld::ColliderOf(EntityID entity) { return *EntityGetComponent<ECS::Collider>(world, entity); }

ECS::Transform& PhysicsWorld::TransformOf(EntityID entity)
{
    return *EntityGetComponent<ECS::Transform>(world, entity);
}

glm::vec2 PhysicsWorld::PositionOf(EntityID entity)
{
    const auto& transform = TransformOf(entity);
    return {transform.globalPosition.x, transform.globalPosition.y};
}

void PhysicsWorld::MoveTo(EntityID entity, glm::vec2 position)
{
    auto& transform = TransformOf(entity);
    transform.position = {position, 0.0f};
    transform.dirty = true;
    TransformSystem::UpdateTransform(&transform);
}

void PhysicsWorld::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        CollisionSystem::Get().FixedUpdate();
        PhysicsSystem::Get().FixedUpdate();
    }
}
