#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/System.h"
#include "engine/ecs/EntityID.h"
#include "physics/BroadPhase.h"
#include "physics/Collision.h"
#include "physics/HitResult.h"
#include "physics/Shape.h"

namespace ECS
{
    struct Collider;
    struct Physics;
    struct Transform;
}

// Finds contacts between colliders once per fixed step, stores the last one in each collider and
// announces them: "OnCollision" for every ordered pair in contact (the physics system answers at
// once), the first entity's `onCollision`, and "NoCollision" for bodies left without upward support.
class CollisionSystem : public SystemSingleton<CollisionSystem>
{
public:
    // The message sent for every ordered pair in contact, with its `ECS::CollisionInfo`.
    static constexpr const char* Message = "OnCollision";

    CollisionSystem();

    bool Startup() override;
    void Shutdown() override {}
    void FixedUpdate() override;

    // The first collider of the active world that the segment crosses, among those whose layer the
    // mask holds entirely (NoCheck colliders for every mask); circles are never hit. Reads the world
    // at once and refreshes the world vertices of every collider it tests.
    ECS::HitResult RayCast(const glm::vec2& start, const glm::vec2& end, std::int32_t layerMask);
    // The same; with draw, queues a debug line from start to the hit (or the end) and, on a hit,
    // a 20 x 20 square around it, both for `duration` seconds of game time.
    ECS::HitResult RayCastDebug(const glm::vec2& start, const glm::vec2& end, std::int32_t layerMask, bool draw,
                                float duration);

    // With the grid off, every ordered pair is visited; the results are the same either way (the
    // grid only skips pairs whose boxes are clearly apart). On by default.
    void UseGrid(bool on) { useGrid = on; }

    // Row n holds the unit vertices of the built-in shape with value n, unused slots zero.
    const glm::vec2* UnitShape(int row) const { return unitShapes[row]; }

private:
    // One collider of the step with what the pair loop reads most, refreshed whenever a contact
    // may have changed the world (listeners and scripts run only at contacts).
    struct Entry
    {
        EntityID id;
        ECS::Collider* collider;
        ECS::Transform* transform;
        ECS::Physics* body; // as the step found it: used only until anything but physics has run
        std::uint32_t epoch;
        std::int32_t layer;
        bool detect;
        bool bounded;
        glm::vec2 reach;
        glm::vec2 centre;
        bool polygon = false;  // tested against other polygons from its prepared form
        bool prepared = false; // world vertices and axes current (quads in `axes` from axesAt)
        std::int32_t axisCount = 0;
        std::uint32_t axesAt = 0;
        std::uint32_t axesRoom = 0;
    };

    // What visiting one pair did.
    enum class Visit
    {
        Skipped,   // filtered out: a's record untouched
        Written,   // a's record holds this pair's vector, no contact
        Contact,   // a contact was announced: anything may have moved
        FirstGone, // a contact was announced and the first collider is gone
    };

    // Reads the entry afresh and, while the grid is in use, moves it there.
    void Refresh(Entry& entry, std::uint32_t epoch);
    // The same for every entry whose entity still has both components.
    void RefreshAll(std::uint32_t epoch);
    // Fills the grid with every entry, read afresh, cells sized after the typical box.
    void BuildGrid(std::uint32_t epoch);
    // Works out the entry's world vertices and axes unless they are current.
    void Prepare(Entry& entry);
    Collision::PreparedPolygon PreparedOf(const Entry& entry) const;

    glm::vec2 unitShapes[ECS::UnitShapeRows][ECS::MaxShapeVertices]{};
    // The step's colliders, kept between steps to avoid allocating.
    std::vector<Entry> entries;
    BroadPhase grid;
    // The colliders the grid was last reset for, and its cell size then.
    std::vector<EntityID> gridIds;
    float gridCellSize = 0.0f;
    std::vector<std::uint32_t> candidates;
    // The prepared axes of every entry, each entry's run of quads reused while it fits.
    std::vector<Collision::AxisQuad> axes;
    std::vector<float> widths;
    bool useGrid = true;
    bool gridLive = false; // the grid holds every entry's current box
};
