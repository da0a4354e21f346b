#pragma once
#include <utility>
#include <vector>

#include "engine/System.h"
#include "engine/ecs/EntityID.h"

namespace ECS
{
    struct Transform;
}

// Recomputes every Transform of the active world once per frame, parents first, and keeps each
// world matrix as the previous frame's.
class TransformSystem : public SystemSingleton<TransformSystem>
{
public:
    TransformSystem();
    bool Startup() override;
    void Shutdown() override {}
    void Update() override;
    void PostUpdate() override;

    // Recomputes t and its ancestors, root first (only the dirty ones).
    static void UpdateTransform(ECS::Transform* t);
    // Recomputes a line of descent given root first, each with the one before it as its parent,
    // whatever world (or preset) the transforms live in.
    static void UpdateChain(const std::vector<ECS::Transform*>& rootFirst);

private:
    void ProcessUpdateQueue();

    // Ancestors are appended after the transform and taken from the back, root first.
    std::vector<ECS::Transform*> updateQueue;
    // The transforms met in this frame's update, with their entities, in view order.
    std::vector<std::pair<ECS::Transform*, EntityID>> frameList;
};
