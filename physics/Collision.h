#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "physics/Collider.h"
#include "physics/HitResult.h"

namespace ECS
{
    struct Transform;
}

// Shape geometry and the narrow phase. Every test takes each collider together with the
// global placement of its entity and returns the separation vector for the first collider:
// the displacement that moves it out of the second, (0, 0) when they are apart.
namespace Collision
{
    // The global position, scale and rotation (radians, counter-clockwise) of an entity.
    struct Pose
    {
        glm::vec3 position{0.0f, 0.0f, 0.0f};
        glm::vec2 scale{1.0f, 1.0f};
        float rotation = 0.0f;
    };

    // A box (centre, half extents) holding the whole shape, for circles and built-in triangles and
    // squares (custom polygons, points and lines have none: false). Shapes whose boxes are clearly
    // apart are apart in every test, so callers may skip testing them.
    bool Bounds(const ECS::Collider& collider, const Pose& pose, glm::vec2& centre, glm::vec2& reach);

    // Apart on x or y by more than the two half extents and a margin above any rounding of the tests.
    inline bool ClearlyApart(const glm::vec2& centreA, const glm::vec2& reachA, const glm::vec2& centreB,
                             const glm::vec2& reachB)
    {
        const float dx = centreA.x > centreB.x ? centreA.x - centreB.x : centreB.x - centreA.x;
        const float dy = centreA.y > centreB.y ? centreA.y - centreB.y : centreB.y - centreA.y;
        const float rx = reachA.x + reachB.x;
        const float ry = reachA.y + reachB.y;
        const float slack = 1e-5f * (dx + dy + rx + ry);
        return dx > rx + slack || dy > ry + slack;
    }

    // The transform's global values, as of its last update.
    Pose PoseOf(const ECS::Transform& transform);

    // Fills the collider's world vertices and vertex count (at most 16) from its pose.
    void TransformShape(const Pose& pose, ECS::Collider& collider);
    void TransformShape(const ECS::Transform& transform, ECS::Collider& collider);

    glm::vec2 TestShapes(ECS::Collider& a, const Pose& poseA, ECS::Collider& b, const Pose& poseB);
    glm::vec2 TestShapes(ECS::Collider& a, const ECS::Transform& transformA, ECS::Collider& b,
                         const ECS::Transform& transformB);

    // The push for the circle, away from the point.
    glm::vec2 CircleVsPoint(const Pose& point, const Pose& circle);
    // The push for the point, from the point to the nearest corner of the polygon's box.
    glm::vec2 PolygonVsPoint(const ECS::Collider& polygon, const Pose& polygonPose, const Pose& point);
    // The push for the polygon, away from the circle.
    glm::vec2 CircleVsPolygon(const Pose& circle, ECS::Collider& polygon, const Pose& polygonPose);
    // The push for A; stores the separating axis in A's collisionInfo.normal.
    glm::vec2 PolygonVsPolygon(ECS::Collider& a, const Pose& poseA, ECS::Collider& b, const Pose& poseB);

    // Four edge normals of a polygon (unit, outward) side by side, with the polygon's own extent
    // along each as the pair test projects it (s = 1 - v . normal over the vertices), so another
    // polygon's vertices are projected on all four at once.
    struct AxisQuad
    {
        alignas(16) float x[4];
        alignas(16) float y[4];
        alignas(16) float min[4];
        alignas(16) float max[4];
    };
    inline constexpr int MaxAxisQuads = (ECS::MaxShapeVertices + 3) / 4;
    // A polygon whose world vertices and axes were worked out once, for every pair it meets until
    // its collider or pose changes. Zero-length edges have no axis.
    struct PreparedPolygon
    {
        const glm::vec2* vertices = nullptr;
        int vertexCount = 0;
        const AxisQuad* axes = nullptr;
        int axisCount = 0;
    };
    // Fills the collider's world vertices from its pose (TransformShape) and writes its axes, four
    // to a quad, into `quads` (room for a quad per four edges: one for a built-in polygon, at most
    // MaxAxisQuads); returns how many axes.
    int PrepareAxes(ECS::Collider& collider, const Pose& pose, AxisQuad* quads);
    // The same result and record as PolygonVsPolygon for two built-in or custom polygons whose
    // boxes the caller found not clearly apart (or has none), from their prepared forms.
    glm::vec2 PolygonVsPolygon(ECS::Collider& a, const PreparedPolygon& pa, const PreparedPolygon& pb);
    // Whether TestShapes treats the shape as a polygon (triangle, square or custom).
    bool IsPolygon(ECS::Shape shape);
    // The push for the polygon A against the segment of line B, (0, 0) when the segment does not cross A's edges.
    glm::vec2 PolygonVsLine(ECS::Collider& a, const Pose& poseA, ECS::Collider& line, const Pose& linePose);

    // The crossing of the segment start -> end with the closed polygon's edges (vertex i to i + 1,
    // the last back to the first) nearest to start; a crossing exactly at end does not count, and
    // among equally near crossings the earlier edge wins. hitEntity stays invalid.
    ECS::HitResult LineVsPolygon(const glm::vec2& start, const glm::vec2& end, const glm::vec2* vertices,
                                 int vertexCount);
}
