#include "physics/CollisionSystem.h"

#include <algorithm>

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
    Messaging::RegisterMessage<ECS::CollisionInfo>(Message);
    Messaging::RegisterMessage<ECS::Physics*>("NoCollision");
    return true;
}

namespace
{
    std::uint32_t ColliderAndTransformBits()
    {
        return EntityManager::MaskBit(ECS::ComponentId<ECS::Collider>()) |
               EntityManager::MaskBit(ECS::ComponentId<ECS::Transform>());
    }

    // Listeners and scripts may destroy entities or remove components during the step: an entry is
    // used only while its entity still lives with both components (pools never move).
    bool Present(const EntityManager& world, EntityID id, std::uint32_t bothBits)
    {
        const auto& records = world.Records();
        const std::uint32_t index = id.Index();
        return index < records.size() && records[index].id == id && (records[index].mask & bothBits) == bothBits;
    }
}

void CollisionSystem::Refresh(Entry& entry, std::uint32_t epoch)
{
    entry.epoch = epoch;
    entry.layer = entry.collider->colliderLayer;
    entry.detect = entry.collider->detect;
    entry.bounded = Collision::Bounds(*entry.collider, Collision::PoseOf(*entry.transform), entry.centre, entry.reach);
    entry.polygon = Collision::IsPolygon(entry.collider->colliderShape);
    entry.prepared = false;
    if (gridLive)
        grid.Place(static_cast<std::uint32_t>(&entry - entries.data()), entry.bounded, entry.centre, entry.reach);
}

void CollisionSystem::RefreshAll(std::uint32_t epoch)
{
    const EntityManager& world = EntityManager::Active();
    const std::uint32_t bothBits = ColliderAndTransformBits();
    for (Entry& entry : entries)
        if (Present(world, entry.id, bothBits))
            Refresh(entry, epoch);
}

void CollisionSystem::BuildGrid(std::uint32_t epoch)
{
    gridLive = false;
    widths.clear();
    for (Entry& entry : entries)
    {
        Refresh(entry, epoch);
        if (entry.bounded)
            widths.push_back(2.0f * std::max(entry.reach.x, entry.reach.y));
    }
    const auto count = static_cast<std::uint32_t>(entries.size());
    const float cellSize = BroadPhase::TypicalWidth(widths);
    // The last grid serves again while it holds the same colliders in the same order, in cells of
    // the same size: placing each box again moves only those that changed cells.
    const bool same = cellSize == gridCellSize && gridIds.size() == entries.size() &&
                      std::equal(entries.begin(), entries.end(), gridIds.begin(),
                                 [](const Entry& entry, EntityID id) { return entry.id == id; });
    if (!same)
    {
        grid.Reset(count, cellSize);
        gridCellSize = cellSize;
        gridIds.clear();
        for (const Entry& entry : entries)
            gridIds.push_back(entry.id);
    }
    for (std::uint32_t i = 0; i < count; ++i)
        grid.Place(i, entries[i].bounded, entries[i].centre, entries[i].reach);
    gridLive = true;
}

void CollisionSystem::Prepare(Entry& entry)
{
    if (entry.prepared)
        return;
    // Built-in polygons have at most four edges, custom ones up to the vertex limit.
    const auto room = static_cast<std::uint32_t>(entry.collider->shapeData ? Collision::MaxAxisQuads : 1);
    if (room > entry.axesRoom)
    {
        entry.axesAt = static_cast<std::uint32_t>(axes.size());
        entry.axesRoom = room;
        axes.resize(axes.size() + room);
    }
    entry.axisCount = Collision::PrepareAxes(*entry.collider, Collision::PoseOf(*entry.transform),
                                             axes.data() + entry.axesAt);
    entry.prepared = true;
}

Collision::PreparedPolygon CollisionSystem::PreparedOf(const Entry& entry) const
{
    return {entry.collider->worldVertices, entry.collider->vertexCount, axes.data() + entry.axesAt, entry.axisCount};
}

void CollisionSystem::FixedUpdate()
{
    EntityManager& world = EntityManager::Active();
    const std::uint32_t bothBits = ColliderAndTransformBits();
    // Until a contact runs anything besides the physics response (which destroys nothing), every
    // entry is still present.
    bool othersRan = false;
    const auto present = [&world, bothBits, &othersRan](const Entry& entry) {
        return !othersRan || Present(world, entry.id, bothBits);
    };

    // An entry caches what the pair loop reads; a contact that may have changed more than its own
    // two colliders starts a new epoch, after which every entry is read again before its next use
    // (at once while the grid is in use, since the grid must know every box).
    std::uint32_t epoch = 1;
    gridLive = false;
    entries.clear();
    axes.clear();
    {
        const ECS::View<ECS::Collider, ECS::Transform> view(world);
        for (EntityID id : view)
            entries.push_back({id, view.Get<ECS::Collider>(id), view.Get<ECS::Transform>(id),
                               EntityGetComponent<ECS::Physics>(world, id), 0, 0, false, false, {}, {}});
    }
    const auto count = static_cast<std::uint32_t>(entries.size());
    if (useGrid)
        BuildGrid(epoch);

    auto* onCollision = Messaging::GetMessage<ECS::CollisionInfo>(Message);
    // When the physics response is the only listener, a contact moves just its two entities (and
    // a script, when the first has one, could change anything); it is then called directly, as
    // the message would call it, with the components the entries hold until anything else has
    // run. Looked at again whenever anything else has run.
    const PhysicsSystem::CollisionAnswer* physicsAlone = nullptr;
    bool onlyPhysicsListens = true;
    const auto lookAtListeners = [&] {
        physicsAlone = onCollision != nullptr ? onCollision->SoleHandler<PhysicsSystem::CollisionAnswer>() : nullptr;
        onlyPhysicsListens = onCollision == nullptr || physicsAlone != nullptr;
    };
    lookAtListeners();
    const int scriptId = ECS::ComponentId<ECS::ScriptComponent>();

    // One ordered pair, as the plain double loop over every pair would treat it.
    const auto visit = [&](Entry& a, std::int32_t mask, Entry& b) {
        ECS::CollisionInfo& record = a.collider->collisionInfo;
        if (!present(b))
        {
            record.MTV = {0.0f, 0.0f}; // destroyed during the step: apart
            return Visit::Written;
        }
        if (b.epoch != epoch)
            Refresh(b, epoch);
        if (!b.detect || (mask & b.layer) != b.layer)
            return Visit::Skipped;
        if (a.bounded && b.bounded && Collision::ClearlyApart(a.centre, a.reach, b.centre, b.reach))
        {
            record.MTV = {0.0f, 0.0f};
            return Visit::Written;
        }
        // The grid path tests polygon pairs from their prepared forms; the every-pair path tests each
        // pair from scratch, the reference that the two are compared against.
        glm::vec2 mtv;
        if (useGrid && a.polygon && b.polygon)
        {
            Prepare(a);
            Prepare(b);
            mtv = Collision::PolygonVsPolygon(*a.collider, PreparedOf(a), PreparedOf(b));
        }
        else
        {
            mtv = Collision::TestShapes(*a.collider, *a.transform, *b.collider, *b.transform);
        }
        record.MTV = mtv;
        if (mtv.x == 0.0f && mtv.y == 0.0f)
            return Visit::Written;

        // Put together from its parts rather than read back from the record just written piecemeal.
        const ECS::CollisionInfo contact{a.id, b.id, a.collider->colliderLayer + b.layer, mtv, record.normal};
        record.ID1 = contact.ID1;
        record.ID2 = contact.ID2;
        record.Layer = contact.Layer;
        if (mtv.y > 0.0f)
        {
            a.collider->supported = true;
            b.collider->supported = true;
        }
        const bool scripted = world.HasComponent(a.id, scriptId);
        if (physicsAlone != nullptr && !othersRan)
            physicsAlone->system->OnCollisionHeld(contact, {a.body, b.body, a.transform, b.transform});
        else if (physicsAlone != nullptr)
            (*physicsAlone)(contact);
        else if (onCollision != nullptr)
            onCollision->Send(contact);
        PhysicsScriptCalls::CallOnCollision(contact);
        if (!onlyPhysicsListens || scripted)
        {
            othersRan = true;
            lookAtListeners();
            ++epoch;
            if (gridLive)
                RefreshAll(epoch);
        }
        else if (present(b))
        {
            Refresh(b, epoch);
        }
        if (!present(a))
            return Visit::FirstGone;
        Refresh(a, epoch);
        return Visit::Contact;
    };

    for (std::uint32_t ai = 0; ai < count; ++ai)
    {
        Entry& a = entries[ai];
        if (!present(a) || !a.collider->detect)
            continue;
        const std::int32_t mask = a.collider->layersToCheck.layersToCheck;
        if (mask == 0)
            continue;
        if (a.epoch != epoch)
            Refresh(a, epoch);

        // The second colliders in index order: the grid's candidates while a's box narrows the
        // search, else every entry. A contact may move anything, so the search resumes after it.
        constexpr std::uint32_t none = ~0u;
        std::uint32_t lastWritten = none;
        std::uint32_t from = 0;
        bool narrowed = false;
        bool gone = false;
        while (from < count && !gone)
        {
            narrowed = gridLive && grid.Query(ai, from, candidates);
            const std::uint32_t queryEpoch = epoch;
            const std::uint32_t visits = narrowed ? static_cast<std::uint32_t>(candidates.size()) : count - from;
            std::uint32_t next = count;
            for (std::uint32_t k = 0; k < visits; ++k)
            {
                const std::uint32_t bi = narrowed ? candidates[k] : from + k;
                if (bi == ai)
                    continue;
                const Visit result = visit(a, mask, entries[bi]);
                if (result == Visit::Skipped)
                    continue;
                lastWritten = bi;
                if (result == Visit::Written)
                    continue;
                if (result == Visit::FirstGone)
                    gone = true;
                // Only a and b were read again, and b comes before the rest of the answer: while a
                // stays within the cells searched, the rest holds.
                else if (narrowed && epoch == queryEpoch && grid.WithinLastQuery(ai))
                    continue;
                next = bi + 1;
                break;
            }
            from = next;
        }
        if (gone || !narrowed)
            continue;
        // The full loop's last write to the record decides its vector: when that pair was not a
        // candidate (its boxes clearly apart, or its entity gone), the vector is zero.
        for (std::uint32_t j = count; j-- > 0 && (lastWritten == none || j > lastWritten);)
        {
            Entry& b = entries[j];
            if (j == ai)
                continue;
            if (present(b))
            {
                if (b.epoch != epoch)
                    Refresh(b, epoch);
                if (!b.detect || (mask & b.layer) != b.layer)
                    continue;
            }
            a.collider->collisionInfo.MTV = {0.0f, 0.0f};
            break;
        }
    }
    gridLive = false;

    auto* noCollision = Messaging::GetMessage<ECS::Physics*>("NoCollision");
    const ECS::View<ECS::Collider, ECS::Transform> supportView(world);
    for (EntityID id : supportView)
    {
        auto* collider = supportView.Get<ECS::Collider>(id);
        if (collider->supported)
            collider->supported = false;
        else if (auto* body = EntityGetComponent<ECS::Physics>(world, id); body != nullptr && noCollision != nullptr)
            noCollision->Send(body);
    }
}
