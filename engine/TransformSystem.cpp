/*
 * Turns local positions, scales and rotations into world matrices, parents before children. Update
 * marks each transform in the view dirty and resolves them through UpdateTransform, which queues a
 * chain of ancestors for ProcessUpdateQueue to drain from the back. PostUpdate then copies the
 * world matrices as the previous frame's, using the list Update filled. The queue is shared by the
 * static entry points and must be empty between calls.
 */
#include "engine/TransformSystem.h"

#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "engine/math/MathTypes.h"

TransformSystem::TransformSystem() : SystemSingleton("Transform System") {}

bool TransformSystem::Startup()
{
    updateQueue = {};
    return true;
}

void TransformSystem::Update()
{
    EntityManager& world = EntityManager::Active();
    frameList.clear();
    const ECS::View<ECS::Transform> view(world);
    for (EntityID id : view)
    {
        ECS::Transform* t = view.Get<ECS::Transform>(id);
        t->dirty = true;
        frameList.emplace_back(t, id);
    }
    for (auto it = frameList.rbegin(); it != frameList.rend(); ++it)
    {
        // A chain A > B > C met at C resolves all three, so B and A are clean when the loop
        // reaches them and are skipped.
        if (it->first->dirty)
            UpdateTransform(it->first);
    }
}

void TransformSystem::PostUpdate()
{
    // Entities destroyed since the update (a scene switch) are skipped.
    EntityManager& world = EntityManager::Active();
    const int transformId = ECS::ComponentId<ECS::Transform>();
    for (auto& [t, id] : frameList)
    {
        // The entity is checked before t is dereferenced: t may point to a component that was
        // removed or now sits elsewhere.
        if (world.HasComponent(id, transformId) && world.ElementAt(id.Index(), transformId) == t)
            t->previousWorldMatrix = t->worldMatrix;
    }
}

void TransformSystem::UpdateTransform(ECS::Transform* t)
{
    TransformSystem& system = Get();
    auto& queue = system.updateQueue;
    queue.push_back(t);
    EntityManager& world = EntityManager::Active();
    ECS::Transform* current = t;
    // An ancestor that is not dirty is current: its world matrix serves the chain below it, so the
    // walk ends there. A chain longer than a world can hold is a loop made outside SetParent.
    for (std::uint32_t steps = 0; world.IsLive(current->parent); ++steps)
    {
        ECS::Transform* parent = EntityGetComponent<ECS::Transform>(world, current->parent);
        if (parent == nullptr || steps >= EntityManager::MaxEntities)
        {
            if (parent != nullptr)
                LogWarning("Circular transform hierarchies are not allowed.");
            // Entries left here would be drained by the next call as if they were its ancestors.
            // The transforms of the abandoned chain stay dirty.
            queue.clear();
            return;
        }
        // A clean parent is queued too: it is not recomputed, but the drain needs it as p for the
        // child below.
        queue.push_back(parent);
        if (!parent->dirty)
            break;
        current = parent;
    }
    system.ProcessUpdateQueue();
}

void TransformSystem::UpdateChain(const std::vector<ECS::Transform*>& rootFirst)
{
    TransformSystem& system = Get();
    // The queue is drained from its back: the root goes there.
    for (auto it = rootFirst.rbegin(); it != rootFirst.rend(); ++it)
        system.updateQueue.push_back(*it);
    system.ProcessUpdateQueue();
}

void TransformSystem::ProcessUpdateQueue()
{
    ECS::Transform* p = nullptr;
    while (!updateQueue.empty())
    {
        ECS::Transform* q = updateQueue.back();
        // Only dirty entries are recomputed, so a caller of UpdateChain must have marked those it
        // changed.
        if (q->dirty)
        {
            q->localMatrix = MFMath::ComposeTransform(q->position, q->scale, q->rotation);
            if (p != nullptr)
            {
                q->worldMatrix = p->worldMatrix * q->localMatrix;
                // The 1.0f lets the parent's translation apply: under an unrotated, unscaled
                // parent at x = 10, a local x of 1 becomes 11.
                q->globalPosition = glm::vec3(p->worldMatrix * glm::vec4(q->position, 1.0f));
                q->globalScale = q->scale * p->globalScale;
                q->globalRotation = p->LocalRotationToWorld(q->rotation);
            }
            else
            {
                q->worldMatrix = q->localMatrix;
                q->globalPosition = q->position;
                q->globalScale = q->scale;
                q->globalRotation = q->rotation;
            }
        }
        q->dirty = false;
        updateQueue.pop_back();
        p = q;
    }
}
