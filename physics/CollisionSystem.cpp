#include "physics/CollisionSystem.h"

#include "engine/Messaging.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/Collider.h"
#include "physics/Collision.h"
#include "physics/CollisionInfo.h"
#include "physics/Physics.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/PhysicsSystem.h"
#include "scripting/ScriptComponent.h"

CollisionSystem::CollisionSystem() : SystemSingleton("CollisionSystem")
{
    // Counter-clockwise with y up, so (edge.y, -edge.x) is an outward normal.
    unitShapes[ECS::Point][0] = {0.0f, 0.0f};
    unitShapes[ECS::Line][0] = {-1.0f, 0.0f};
    unitShapes[ECS::Line][1] = {1.0f, 0.0f};
    unitShapes[ECS::Triangle][0] = {-1.0f, -1.0f};
    unitShapes[ECS::Triangle][1] = {1.0f, -1.0f};
    unitShapes[ECS::Triangle][2] = {0.0f, 1.0f};
    unitShapes[ECS::Square][0] = {-1.0f, -1.0f};
    unitShapes[ECS::Square][1] = {1.0f, -1.0f};
    unitShapes[ECS::Square][2] = {1.0f, 1.0f};
    unitShapes[ECS::Square][3] = {-1.0f, 1.0f};
}

bool CollisionSystem::Startup()
{
    Messaging::RegisterMessage<ECS::CollisionInfo>("OnCollision");
    Messaging::RegisterMessage<ECS::Physics*>("NoCollision");
    return true;
}

void CollisionSystem::Refresh(Entry& entry, std::uint32_t epoch) const
{
    entry.epoch = epoch;
    entry.layer = entry.collider->colliderLayer;
    entry.detect = entry.collider->detect;
    entry.bounded = Collision::Bounds(*entry.collider, Collision::PoseOf(*entry.transform), entry.centre, entry.reach);
}

void CollisionSystem::FixedUpdate()
{
    EntityManager& world = EntityManager::Active();
    const std::uint32_t bothBits = EntityManager::MaskBit(ECS::ComponentId<ECS::Collider>()) |
                                   EntityManager::MaskBit(ECS::ComponentId<ECS::Transform>());
    // Listeners and scripts may destroy entities or remove components during the step: an entry is
    // used only while its entity still lives with both components (pools never move).
    const auto present = [&world, bothBits](const Entry& entry) {
        const auto& records = world.Records();
        const std::uint32_t index = entry.id.Index();
        return index < records.size() && records[index].id == entry.id && (records[index].mask & bothBits) == bothBits;
    };

    // An entry caches what the pair loop reads; a contact that may have changed more than its own
    // two colliders starts a new epoch, after which every entry is read again before its next use.
    std::uint32_t epoch = 1;
    entries.clear();
    for (EntityID id : ECS::View<ECS::Collider, ECS::Transform>(world))
        entries.push_back({id, EntityGetComponent<ECS::Collider>(world, id),
                           EntityGetComponent<ECS::Transform>(world, id), 0, 0, false, false, {}, {}});

    auto* onCollision = Messaging::GetMessage<ECS::CollisionInfo>("OnCollision");
    // When the physics response is the only listener, a contact moves just its two entities (and
    // a script, when the first has one, could change anything).
    const bool onlyPhysicsListens =
        onCollision == nullptr ||
        (onCollision->ListenerCount() == 1 && PhysicsSystem::Get().AnswersCollisions());
    const int scriptId = ECS::ComponentId<ECS::ScriptComponent>();
    for (Entry& a : entries)
    {
        if (!present(a) || !a.collider->detect)
            continue;
        const std::int32_t mask = a.collider->layersToCheck.layersToCheck;
        if (mask == 0)
            continue;
        if (a.epoch != epoch)
            Refresh(a, epoch);
        for (Entry& b : entries)
        {
            if (&b == &a)
                continue;
            if (!present(b))
            {
                a.collider->collisionInfo.MTV = {0.0f, 0.0f}; // destroyed during the step: apart
                continue;
            }
            if (b.epoch != epoch)
                Refresh(b, epoch);
            if (!b.detect || (mask & b.layer) != b.layer)
                continue;

            ECS::CollisionInfo& record = a.collider->collisionInfo;
            if (a.bounded && b.bounded && Collision::ClearlyApart(a.centre, a.reach, b.centre, b.reach))
            {
                record.MTV = {0.0f, 0.0f};
                continue;
            }
            const glm::vec2 mtv = Collision::TestShapes(*a.collider, *a.transform, *b.collider, *b.transform);
            record.MTV = mtv;
            if (mtv.x == 0.0f && mtv.y == 0.0f)
                continue;

            record.ID1 = a.id;
            record.ID2 = b.id;
            record.Layer = a.collider->colliderLayer + b.layer;
            if (mtv.y > 0.0f)
            {
                a.collider->supported = true;
                b.collider->supported = true;
            }
            const ECS::CollisionInfo contact = record;
            const bool scripted = world.HasComponent(a.id, scriptId);
            if (onCollision != nullptr)
                onCollision->Send(contact);
            PhysicsScriptCalls::CallOnCollision(contact);
            if (!onlyPhysicsListens || scripted)
                ++epoch;
            else if (present(b))
                Refresh(b, epoch);
            if (!present(a))
                break;
            Refresh(a, epoch);
        }
    }

    auto* noCollision = Messaging::GetMessage<ECS::Physics*>("NoCollision");
    for (EntityID id : ECS::View<ECS::Collider, ECS::Transform>(world))
    {
        auto* collider = EntityGetComponent<ECS::Collider>(world, id);
        if (collider->supported)
            collider->supported = false;
        else if (auto* body = EntityGetComponent<ECS::Physics>(world, id); body != nullptr && noCollision != nullptr)
            noCollision->Send(body);
    }
}
