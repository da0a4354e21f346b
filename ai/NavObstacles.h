#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "physics/Collider.h"
#include "physics/Collision.h"

class EntityManager;

namespace ECS
{
    struct ScenePreset;
}

namespace AI
{
    // Copies of the colliders that block navigation (every layer but NoCheck) with their poses,
    // taken on the main thread so that bakes and searches on worker threads never touch the
    // scene's own colliders, whose world-vertex caches the narrow phase writes. One object per
    // thread: a test writes the caches of its own copies.
    class NavObstacles
    {
    public:
        // The live entities of a world that have a Transform and a Collider, in index order.
        static NavObstacles FromWorld(EntityManager& world);
        // Each archetype of a scene with a Collider and a Transform, its own or else its base
        // archetype's (as the entity is built in the game); the preset transforms' current global
        // values place them.
        static NavObstacles FromPreset(const ECS::ScenePreset& scene);

        void Add(const ECS::Collider& collider, const Collision::Pose& pose);
        // Whether the narrow phase separates the probe from any obstacle (a non-zero push).
        bool Overlaps(ECS::Collider& probe, const Collision::Pose& probePose);
        std::size_t Count() const { return entries.size(); }

        // A square probe (layer NoCheck, checking Ground and Wall) at a centre with half extents.
        static ECS::Collider SquareProbe();
        // A circle probe of the same kind; its radius is the pose's x scale.
        static ECS::Collider CircleProbe();

    private:
        struct Entry
        {
            ECS::Collider collider;
            Collision::Pose pose;
            glm::vec2 centre{0.0f, 0.0f};
            glm::vec2 reach{0.0f, 0.0f};
            bool bounded = false;
        };

        // Bounded obstacles are bucketed on a coarse grid; the rest are tested every time.
        void BuildBuckets();
        bool Test(std::uint32_t index, ECS::Collider& probe, const Collision::Pose& probePose, bool probeBounded,
                  const glm::vec2& centre, const glm::vec2& reach);

        std::vector<Entry> entries;
        std::vector<std::uint32_t> unbounded;
        std::vector<std::uint32_t> bounded;
        bool bucketsBuilt = false;
        glm::vec2 origin{0.0f, 0.0f};
        float cellSize = 1.0f;
        std::int32_t columns = 0;
        std::int32_t rows = 0;
        std::vector<std::uint32_t> bucketStart; // rows * columns + 1 offsets into bucketItems
        std::vector<std::uint32_t> bucketItems;
        std::vector<std::uint32_t> visitStamp; // per entry: the query that last tested it
        std::uint32_t query = 0;
    };
} // namespace AI
