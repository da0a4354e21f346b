/*
 * Finds the nearest point where a segment crosses the outline of a polygon collider. RayCast
 * filters the entities by shape and layer, brings each remaining collider into world space,
 * rejects distant ones by bounding box and leaves the rest to LineVsPolygon, which tests every
 * edge. Both keep the smallest squared distance from the start, which orders hits without square
 * roots. RayCastDebug runs the same query and can draw its result.
 */
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/DebugShapes.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/Collider.h"
#include "physics/Collision.h"
#include "physics/CollisionSystem.h"

namespace Collision
{
    // Solves start + d * r = p + f * u for each edge. From (0,0) to (10,0) against the edge (4,-2)
    // to (4,2), den is 40, r is 16/40 = 0.4 and u is 20/40 = 0.5, so the crossing is (4,0). Only
    // edges count: a segment lying wholly inside the polygon hits nothing.
    ECS::HitResult LineVsPolygon(const glm::vec2& start, const glm::vec2& end, const glm::vec2* vertices,
                                 int vertexCount)
    {
        ECS::HitResult result;
        const glm::vec2 d = end - start;
        // A crossing must be strictly nearer to the start than the end is.
        float best = glm::dot(d, d);
        for (int i = 0; i < vertexCount; ++i)
        {
            const glm::vec2 p = vertices[i];
            // The modulo closes the outline, joining the last vertex to the first.
            const glm::vec2 q = vertices[(i + 1) % vertexCount];
            const glm::vec2 f = q - p;
            const float den = f.y * d.x - f.x * d.y;
            // A zero-length segment also gives 0 here for every edge, so it never hits.
            if (den == 0.0f)
                continue; // parallel, or a zero-length edge
            const glm::vec2 sp = start - p;
            const float r = (sp.y * f.x - sp.x * f.y) / den; // along the segment
            if (r < 0.0f || r > 1.0f)
                continue;
            const float u = (sp.y * d.x - sp.x * d.y) / den; // along the edge
            if (u < 0.0f || u > 1.0f)
                continue;
            const glm::vec2 crossing = start + d * r;
            const glm::vec2 offset = crossing - start;
            const float distance2 = glm::dot(offset, offset);
            if (distance2 < best)
            {
                best = distance2;
                result.hit = true;
                result.hitPosition = crossing;
                // Not normalised: it is as long as the edge and points to the right of the
                // direction from p to q, which is outward when the vertices run counter-clockwise
                // with y up.
                result.hitNormal = {f.y, -f.x};
                result.hitLineStart = p;
                result.hitLineEnd = q;
            }
        }
        return result;
    }
}

namespace
{
    // Whether the box of the vertices lies clearly beside the segment's box: then no edge can cross
    // the segment. The margin covers any rounding of the crossing test, so no hit is ever skipped.
    bool ClearlyBeside(const glm::vec2& low, const glm::vec2& high, const glm::vec2* vertices, int count)
    {
        // Needs at least one vertex; RayCast tests the count before calling.
        glm::vec2 vLow = vertices[0], vHigh = vertices[0];
        for (int i = 1; i < count; ++i)
        {
            vLow = glm::min(vLow, vertices[i]);
            vHigh = glm::max(vHigh, vertices[i]);
        }
        // The margin grows with the coordinates because float rounding does: with both boxes
        // reaching 1000 on each axis, extent is (2000, 2000) and the slack about 0.4.
        const glm::vec2 extent = glm::max(glm::abs(high), glm::abs(low)) + glm::max(glm::abs(vHigh), glm::abs(vLow));
        const float slack = 1e-4f * (extent.x + extent.y) + 1e-6f;
        return vLow.x > high.x + slack || vHigh.x < low.x - slack || vLow.y > high.y + slack ||
               vHigh.y < low.y - slack;
    }
}

ECS::HitResult CollisionSystem::RayCast(const glm::vec2& start, const glm::vec2& end, std::int32_t layerMask)
{
    ECS::HitResult result;
    // A miss reports the far end, which lets RayCastDebug draw the full line without a special
    // case.
    result.hitPosition = end;
    const glm::vec2 d = end - start;
    float best = glm::dot(d, d);
    const glm::vec2 low = glm::min(start, end);
    const glm::vec2 high = glm::max(start, end);

    const ECS::View<ECS::Collider, ECS::Transform> view(EntityManager::Active());
    for (EntityID id : view)
    {
        ECS::Collider* collider = view.Get<ECS::Collider>(id);
        if (collider->colliderShape == ECS::Circle)
            continue;
        const std::int32_t layer = collider->colliderLayer;
        // Every layer bit of the collider must be in the mask. With mask 3 (Ground and Wall),
        // layer 1 passes but layer 9 (Ground and Enemy) does not, since 3 & 9 is 1. Layer 0 passes
        // any mask.
        if ((layerMask & layer) != layer)
            continue;
        Collision::TransformShape(*view.Get<ECS::Transform>(id), *collider);
        if (collider->vertexCount <= 0 || ClearlyBeside(low, high, collider->worldVertices, collider->vertexCount))
            continue;
        const ECS::HitResult candidate =
            Collision::LineVsPolygon(start, end, collider->worldVertices, collider->vertexCount);
        if (!candidate.hit)
            continue;
        const glm::vec2 offset = candidate.hitPosition - start;
        const float distance2 = glm::dot(offset, offset);
        if (distance2 < best)
        {
            best = distance2;
            result = candidate;
            // Set after the copy, which would overwrite it; LineVsPolygon knows nothing of
            // entities.
            result.hitEntity = id;
        }
    }
    return result;
}

ECS::HitResult CollisionSystem::RayCastDebug(const glm::vec2& start, const glm::vec2& end, std::int32_t layerMask,
                                             bool draw, float duration)
{
    const ECS::HitResult result = RayCast(start, end, layerMask);
    if (!draw)
        return result;
    DebugShapes().Add(DebugShape{{start, result.hitPosition}, 0.0f, DebugShape::Line, duration});
    if (result.hit)
    {
        // Marks the hit with a 20 by 20 box centred on it.
        const glm::vec2 x = result.hitPosition;
        DebugShapes().Add(DebugShape{{{x.x - 10.0f, x.y - 10.0f}, {x.x - 10.0f, x.y + 10.0f}, {x.x + 10.0f, x.y + 10.0f},
                                      {x.x + 10.0f, x.y - 10.0f}},
                                     0.0f,
                                     DebugShape::Quad,
                                     duration});
    }
    return result;
}
