/*
 * Implements the fixture that gives each physics test an empty world, known settings and a record
 * of the collision messages sent. The systems and two message listeners are set up once per
 * process, and the listeners forward to file-level callbacks that SetUp points at the current
 * fixture and TearDown clears. The helpers build and move entities with their global transforms
 * already up to date, and Step runs the two systems in the order the tests depend on.
 */
#include "PhysicsWorld.h"

#include <algorithm>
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
    // What the running test records; the listeners are subscribed once per process.
    std::function<void(const ECS::CollisionInfo&)> onCollisionRecord;
    // Empty between tests, so the listeners test it before calling.
    std::function<void(ECS::Physics*)> onNoCollisionRecord;

    void StartOnce()
    {
        // The static initialiser runs on the first call alone. Subscribing again for each test
        // would record every message several times.
        static const bool started = [] {
            CollisionSystem::Get().Startup();
            PhysicsSystem::Get().Startup();
            Messaging::GetMessage<ECS::CollisionInfo>(CollisionSystem::Message)->Subscribe([](ECS::CollisionInfo info) {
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
        // The ids are copied first because destroying entities while walking the view would change
        // what is being walked.
        for (EntityID id : ECS::View<>(world))
            live.push_back(id);
        for (EntityID id : live)
            world.DestroyEntity(id);
    }

    // Empties the world so that new entities take indices 0, 1, 2... whatever ran before: the
    // step visits entities in index order, and tests compare orders and runs.
    void ClearWithFreshIndices(EntityManager& world)
    {
        ClearActiveWorld(world);
        // One entity per existing slot uses up all free slots. Creation may return them in any
        // order, say 2, 0, 1; after sorting they are released as 0, 1, 2, and later creations
        // reuse them in that order.
        std::vector<EntityID> made(world.Records().size());
        for (EntityID& id : made)
            id = world.CreateEntity();
        std::sort(made.begin(), made.end(), [](EntityID x, EntityID y) { return x.Index() < y.Index(); });
        for (EntityID id : made)
            world.DestroyEntity(id);
    }
}

void PhysicsWorld::SetUp()
{
    StartOnce();
    ClearWithFreshIndices(world);
    // Tests change the time scale and gravity of shared objects, so both are put back here.
    Time::SetTimeScale(1.0f);
    PhysicsSystem::Get().gravity = -2600.0f;
    onCollisionRecord = [this](const ECS::CollisionInfo& info) {
        // Recording comes first, so onSend already finds the new contact in the list.
        collisions.push_back(info);
        if (onSend)
            onSend();
    };
    onNoCollisionRecord = [this](ECS::Physics* body) { unsupported.push_back(body); };
}

void PhysicsWorld::ClearWorld() { ClearWithFreshIndices(world); }

void PhysicsWorld::TearDown()
{
    // The callbacks hold this and must go before the fixture is destroyed.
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
    // Collision and PositionOf work on global values, so the transform is brought up to date at
    // once instead of waiting for a transform pass that Step does not run.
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

// The entity must still exist and have this component, since the result is dereferenced unchecked.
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
        // Contacts are found and answered before physics integrates, so a resting body ends a step
        // one gravity step below its corrected height.
        CollisionSystem::Get().FixedUpdate();
        PhysicsSystem::Get().FixedUpdate();
    }
}
