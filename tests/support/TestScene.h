#pragma once
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "assets/ScenePreset.h"
#include "engine/ecs/EntityID.h"
#include "engine/ecs/Transform.h"
#include "physics/Collider.h"

// The scenes that the AI, perception and physics tests and benchmarks build: the active world emptied,
// and walls, floors and boxes as square colliders, in the active world or in a scene preset. The
// benchmarks compile this file too and link no test framework: nothing here may use one.
namespace TestSupport
{
    // Destroys every entity of the active world and lines its free slots up in index order, so that
    // the entities made next take the lowest indices in the order they are made, as in a new world
    // (slots are reused oldest freed first, and earlier tests free them in any order).
    void EmptyActiveWorld();

    // An entity of the active world with a transform at `position`, scaled by `scale` and turned by
    // `rotation` radians, its global values current.
    EntityID AddEntity(glm::vec2 position, glm::vec2 scale, float rotation = 0.0f);

    // Gives an entity of the active world a square collider on `layer`.
    ECS::Collider& AddSquareCollider(EntityID id, ECS::ColliderLayer layer);

    // A box of the active world by its centre and half extents (the unit square spans [-1, 1], so the
    // scale is the half extents).
    EntityID AddBox(glm::vec2 centre, glm::vec2 half, ECS::ColliderLayer layer);

    // A transform placed at a position with a scale, its global values current (a preset's).
    std::unique_ptr<ECS::Transform> MakeTransform(glm::vec2 position, glm::vec2 scale);

    // A scene preset of box colliders, as the editor bakes a level; the object owns the components.
    class PresetScene
    {
    public:
        PresetScene() = default;
        PresetScene(const PresetScene&) = delete;
        PresetScene& operator=(const PresetScene&) = delete;
        ~PresetScene();

        // A box by its centre and half extents, as AddBox above.
        void AddBox(glm::vec2 centre, glm::vec2 half, ECS::ColliderLayer layer);

        ECS::ScenePreset preset;

    private:
        // Shared pointers keep each component's own deleter: components have no virtual destructor.
        std::vector<std::shared_ptr<ECS::Component>> owned;
    };
} // namespace TestSupport
