#include "physics/Collision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <glm/geometric.hpp>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/LogSystem.h"
#include "engine/ecs/Transform.h"
#include "physics/CollisionSystem.h"

namespace Collision
{
    namespace
    {
        // Degenerate contacts (coincident centres, a circle's centre on a polygon's edge) have no
        // direction of their own: the circle, or the first of two, is pushed up instead of dividing by zero.
        constexpr glm::vec2 FallbackUp{0.0f, 1.0f};

        enum class Kind
        {
            Circle,
            Point,
            Line,
            Polygon,
            Unknown
        };

        Kind KindOf(ECS::Shape shape)
        {
            switch (shape)
            {
            case ECS::Circle:
                return Kind::Circle;
            case ECS::Point:
                return Kind::Point;
            case ECS::Line:
                return Kind::Line;
            case ECS::Triangle:
            case ECS::Square:
            case ECS::CustomShape:
                return Kind::Polygon;
            }
            return Kind::Unknown;
        }

        glm::vec2 Flat(const glm::vec3& v) { return {v.x, v.y}; }

        // A polygon's vertices projected onto a unit axis n as the points n * s on the axis line, with
        // s = 1 - v . n; the points are colinear, so their farthest pair is the least and the greatest s.
        struct Interval
        {
            float min, max;
        };

        Interval ProjectOnto(const glm::vec2* vertices, int count, const glm::vec2& axis)
        {
            Interval result{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
            for (int i = 0; i < count; ++i)
            {
                const float s = 1.0f - glm::dot(vertices[i], axis);
                result.min = std::min(result.min, s);
                result.max = std::max(result.max, s);
            }
            return result;
        }

        // The outward unit normal of edge i (vertex i to the next, the last back to the first);
        // false for a zero-length edge, which has none.
        inline bool EdgeNormal(const glm::vec2* v, int n, int i, glm::vec2& axis)
        {
            const glm::vec2 edge = v[i + 1 < n ? i + 1 : 0] - v[i];
            // An edge along x or y (every edge of an unturned box): its length is the other
            // component's size, sqrt(x * x) being exactly |x| in binary floating point while x * x
            // neither overflows nor leaves the normal range, so the normal is a signed unit and the
            // edge's zero, as the division below would give.
            constexpr float low = 0x1p-60f, high = 0x1p60f;
            if (edge.y == 0.0f && std::fabs(edge.x) >= low && std::fabs(edge.x) <= high)
            {
                axis = {edge.y, edge.x > 0.0f ? -1.0f : 1.0f};
                return true;
            }
            if (edge.x == 0.0f && std::fabs(edge.y) >= low && std::fabs(edge.y) <= high)
            {
                axis = {edge.y > 0.0f ? 1.0f : -1.0f, -edge.x};
                return true;
            }
            const float edgeLength = glm::length(edge);
            if (!(edgeLength > 0.0f))
                return false;
            axis = glm::vec2{edge.y, -edge.x} / edgeLength;
            return true;
        }

        // Four floats side by side, each lane rounded as the same scalar step would be.
        using Lanes = float __attribute__((vector_size(16)));
        using LaneBits = std::uint32_t __attribute__((vector_size(16)));

        // std::fabs of each lane: the sign bit cleared.
        Lanes Magnitudes(const Lanes& v)
        {
            const LaneBits magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
            return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & magnitude);
        }

        // The separating-axis test's progress over the axes seen so far.
        struct Separation
        {
            glm::vec2 best{0.0f, 0.0f};
            float bestLength = 0.0f;
            glm::vec2 bestAxis{0.0f, 0.0f};
            bool overlapped = false;

            // Takes one axis with both polygons' intervals on it; false when they are apart there.
            bool Consider(const glm::vec2& axis, const Interval& ia, const Interval& ib)
            {
                // Apart (or touching) when the span from one's low end to the other's high end holds both lengths.
                const float sum = (ia.max - ia.min) + (ib.max - ib.min);
                if (sum <= std::fabs(ia.max - ib.min) || sum <= std::fabs(ib.max - ia.min))
                    return false;

                // The two pushes that move A's interval past either end of B's: va takes A's low end
                // (in x, then y order of the points on the axis line) past B's high end, vb the other way.
                const bool sAscending = axis.x > 0.0f || (axis.x == 0.0f && axis.y > 0.0f);
                const float pushLow = ia.min - ib.max;
                const float pushHigh = ia.max - ib.min;
                const float sa = sAscending ? pushLow : pushHigh;
                const float sb = sAscending ? pushHigh : pushLow;
                const float lengthA = std::fabs(sa);
                const float lengthB = std::fabs(sb);
                if (!overlapped || bestLength > lengthA)
                {
                    best = axis * sa;
                    bestLength = lengthA;
                    bestAxis = axis;
                    overlapped = true;
                }
                if (bestLength > lengthB)
                {
                    best = axis * sb;
                    bestLength = lengthB;
                    bestAxis = axis;
                }
                return true;
            }

            // Consider for the first `used` of four axes side by side, each lane computed as Consider
            // computes it and the choices made in axis order. False when they are apart on any of
            // them: the one-at-a-time test would stop at the first such axis, keeping nothing.
            bool ConsiderFour(const Lanes& ax, const Lanes& ay, const Lanes& aMin, const Lanes& aMax, const Lanes& bMin,
                              const Lanes& bMax, int used)
            {
                const Lanes sum = (aMax - aMin) + (bMax - bMin);
                const Lanes pushLow = aMin - bMax;
                const Lanes pushHigh = aMax - bMin;
                const auto apart = (sum <= Magnitudes(pushHigh)) | (sum <= Magnitudes(bMax - aMin));
                for (int k = 0; k < used; ++k)
                    if (apart[k] != 0)
                        return false;

                const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
                const auto ascending = (ax > zero) | ((ax == zero) & (ay > zero));
                const Lanes sa = ascending ? pushLow : pushHigh;
                const Lanes sb = ascending ? pushHigh : pushLow;
                const Lanes lengthA = Magnitudes(sa);
                const Lanes lengthB = Magnitudes(sb);
                for (int k = 0; k < used; ++k)
                {
                    const glm::vec2 axis{ax[k], ay[k]};
                    if (!overlapped || bestLength > lengthA[k])
                    {
                        best = axis * sa[k];
                        bestLength = lengthA[k];
                        bestAxis = axis;
                        overlapped = true;
                    }
                    if (bestLength > lengthB[k])
                    {
                        best = axis * sb[k];
                        bestLength = lengthB[k];
                        bestAxis = axis;
                    }
                }
                return true;
            }

            // The push for A once every axis overlapped; the axis goes to A's record.
            glm::vec2 Finish(ECS::Collider& a) const
            {
                if (!overlapped)
                    return {0.0f, 0.0f};
                a.collisionInfo.normal = bestAxis;
                return best;
            }
        };

        // ProjectOnto for the four axes of a quad at once: each lane takes the same steps in the same
        // order as the single-axis loop (products, their sum, 1 minus it, then the running least and
        // greatest, a NaN leaving them as they were), so every bit agrees.

        Lanes LanesOf(const float* four)
        {
            Lanes lanes;
            std::memcpy(&lanes, four, sizeof lanes);
            return lanes;
        }

        // Whether every lane's edge runs along x or y with a length whose square neither
        // overflows nor leaves the normal range (EdgeNormal's exact case).
        bool AlongAxes(const Lanes& ex, const Lanes& ey)
        {
            const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
            const Lanes low = {0x1p-60f, 0x1p-60f, 0x1p-60f, 0x1p-60f};
            const Lanes high = {0x1p60f, 0x1p60f, 0x1p60f, 0x1p60f};
            const Lanes x = Magnitudes(ex);
            const Lanes y = Magnitudes(ey);
            const auto along = ((ey == zero) & (x >= low) & (x <= high)) | ((ex == zero) & (y >= low) & (y <= high));
            return (along[0] & along[1] & along[2] & along[3]) != 0;
        }

        // Each lane's correctly rounded square root, as std::sqrt gives it.
        Lanes SquareRoots(const Lanes& squared)
        {
#if defined(__SSE__)
            return reinterpret_cast<Lanes>(_mm_sqrt_ps(reinterpret_cast<__m128>(squared)));
#else
            return Lanes{std::sqrt(squared[0]), std::sqrt(squared[1]), std::sqrt(squared[2]), std::sqrt(squared[3])};
#endif
        }

        void ProjectOntoFour(const glm::vec2* vertices, int count, const Lanes& nx, const Lanes& ny, float* low,
                             float* high)
        {
            const float inf = std::numeric_limits<float>::infinity();
            const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
            Lanes least = {inf, inf, inf, inf};
            Lanes greatest = -least;
            for (int i = 0; i < count; ++i)
            {
                const float x = vertices[i].x;
                const float y = vertices[i].y;
                const Lanes vx = {x, x, x, x};
                const Lanes vy = {y, y, y, y};
                const Lanes s = one - (vx * nx + vy * ny);
                least = s < least ? s : least;          // std::min(least, s)
                greatest = greatest < s ? s : greatest; // std::max(greatest, s)
            }
            std::memcpy(low, &least, sizeof least);
            std::memcpy(high, &greatest, sizeof greatest);
        }

        // Nearest point of the segment a -> b to p; a zero-length segment is its one point.
        glm::vec2 ClosestOnSegment(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p)
        {
            const glm::vec2 edge = b - a;
            const float edgeLength = glm::length(edge);
            if (!(edgeLength > 0.0f))
                return a;
            const glm::vec2 u = edge / edgeLength;
            const float t = glm::dot(p - a, u);
            if (t <= 0.0f)
                return a;
            if (t >= edgeLength)
                return b;
            return a + u * t;
        }

        // Even-odd rule over the polygon's edges.
        bool Contains(const glm::vec2* vertices, int count, const glm::vec2& p)
        {
            bool inside = false;
            for (int i = 0, j = count - 1; i < count; j = i++)
            {
                const glm::vec2& a = vertices[i];
                const glm::vec2& b = vertices[j];
                if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                    inside = !inside;
            }
            return inside;
        }

        // Whether the segment s -> e crosses an edge of the polygon nearer to s than e is.
        bool SegmentCrossesPolygon(const glm::vec2& s, const glm::vec2& e, const glm::vec2* vertices, int count)
        {
            const glm::vec2 d = e - s;
            const float best = glm::dot(d, d);
            for (int i = 0; i < count; ++i)
            {
                const glm::vec2& p = vertices[i];
                const glm::vec2 f = vertices[(i + 1) % count] - p;
                const float den = f.y * d.x - f.x * d.y;
                if (den == 0.0f)
                    continue;
                const float r = ((s.y - p.y) * f.x - (s.x - p.x) * f.y) / den;
                const float u = ((s.y - p.y) * d.x - (s.x - p.x) * d.y) / den;
                if (r < 0.0f || r > 1.0f || u < 0.0f || u > 1.0f)
                    continue;
                const glm::vec2 x = d * r;
                if (glm::dot(x, x) < best)
                    return true;
            }
            return false;
        }

        glm::vec2 CircleVsCircle(const Pose& a, const Pose& b)
        {
            const glm::vec2 d = Flat(a.position) - Flat(b.position);
            const float r = std::fabs(a.scale.x) + std::fabs(b.scale.x);
            const float distance2 = glm::dot(d, d);
            if (!(r * r >= distance2))
                return {0.0f, 0.0f};
            const float distance = std::sqrt(distance2);
            const glm::vec2 direction = distance > 0.0f ? d / distance : FallbackUp;
            return direction * (r - distance);
        }

        glm::vec2 PointVsPoint(const Pose& a, const Pose& b)
        {
            return a.position == b.position ? glm::vec2{1.0f, 1.0f} : glm::vec2{0.0f, 0.0f};
        }

        bool HasVertices(const ECS::Collider& collider)
        {
            if (collider.shapeData)
                return !collider.shapeData->verticies.empty();
            return collider.colliderShape > 0 && collider.colliderShape < ECS::UnitShapeRows;
        }
    }

    bool Bounds(const ECS::Collider& collider, const Pose& pose, glm::vec2& centre, glm::vec2& reach)
    {
        if (collider.colliderShape == ECS::Circle)
        {
            centre = Flat(pose.position);
            reach = glm::vec2(std::fabs(pose.scale.x));
        }
        else if (!collider.shapeData &&
                 (collider.colliderShape == ECS::Triangle || collider.colliderShape == ECS::Square))
        {
            // Unit vertices lie in [-1, 1]^2: unrotated within (|fx|, |fy|), turned within |fx| + |fy|.
            const float fx = collider.length * pose.scale.x;
            const float fy = collider.height * pose.scale.y;
            centre = {pose.position.x + (fx < 0.0f ? -collider.offset.x : collider.offset.x),
                      pose.position.y + (fy < 0.0f ? -collider.offset.y : collider.offset.y)};
            reach = pose.rotation == 0.0f ? glm::vec2(std::fabs(fx), std::fabs(fy))
                                          : glm::vec2(std::fabs(fx) + std::fabs(fy));
        }
        else
        {
            return false;
        }
        return std::isfinite(reach.x) && std::isfinite(reach.y) && std::isfinite(centre.x) && std::isfinite(centre.y);
    }

    Pose PoseOf(const ECS::Transform& transform)
    {
        return Pose{transform.globalPosition, transform.globalScale, transform.globalRotation};
    }

    void TransformShape(const ECS::Transform& transform, ECS::Collider& collider)
    {
        TransformShape(PoseOf(transform), collider);
    }

    glm::vec2 TestShapes(ECS::Collider& a, const ECS::Transform& transformA, ECS::Collider& b,
                         const ECS::Transform& transformB)
    {
        return TestShapes(a, PoseOf(transformA), b, PoseOf(transformB));
    }

    void TransformShape(const Pose& pose, ECS::Collider& collider)
    {
        const glm::vec2* source = nullptr;
        int count = 0;
        float fx = 0.0f, fy = 0.0f;
        if (collider.colliderShape == ECS::Circle)
        {
            collider.vertexCount = 0;
            return;
        }
        if (collider.shapeData)
        {
            ECS::ShapeData& data = *collider.shapeData;
            count = static_cast<int>(data.verticies.size());
            if (count > ECS::MaxShapeVertices)
            {
                if (!data.clampWarned)
                    LogWarning("Shape data has %d vertices; a collider uses only the first %d.", count,
                               ECS::MaxShapeVertices);
                data.clampWarned = true;
                count = ECS::MaxShapeVertices;
            }
            source = data.verticies.data();
            fx = pose.scale.x;
            fy = pose.scale.y;
        }
        else
        {
            const int n = collider.colliderShape;
            if (n < ECS::UnitShapeRows)
            {
                count = n;
                if (n > 0)
                    source = CollisionSystem::Get().UnitShape(n);
            }
            fx = collider.length * pose.scale.x;
            fy = collider.height * pose.scale.y;
        }
        // A custom shape without data keeps its negative count: every reader treats it as empty.
        collider.vertexCount = count;
        if (count <= 0)
            return;

        if (pose.rotation != collider.trigAngle)
        {
            collider.trigAngle = pose.rotation;
            collider.trigCos = std::cos(pose.rotation);
            collider.trigSin = std::sin(pose.rotation);
        }
        const float c = collider.trigCos;
        const float s = collider.trigSin;
        // The offset is neither scaled nor rotated; a mirrored entity mirrors it.
        const float ox = fx < 0.0f ? -collider.offset.x : collider.offset.x;
        const float oy = fy < 0.0f ? -collider.offset.y : collider.offset.y;
        const float tx = ox + pose.position.x;
        const float ty = oy + pose.position.y;
        for (int i = 0; i < count; ++i)
        {
            const float x = source[i].x * fx;
            const float y = source[i].y * fy;
            collider.worldVertices[i] = {c * x - s * y + tx, s * x + c * y + ty};
        }
    }

    glm::vec2 CircleVsPoint(const Pose& point, const Pose& circle)
    {
        const glm::vec2 d = Flat(circle.position) - Flat(point.position);
        const float r = std::fabs(circle.scale.x);
        const float distance = glm::length(d);
        if (!(distance < r))
            return {0.0f, 0.0f};
        const glm::vec2 direction = distance > 0.0f ? d / distance : FallbackUp;
        return direction * (r - distance);
    }

    glm::vec2 PolygonVsPoint(const ECS::Collider& polygon, const Pose& polygonPose, const Pose& point)
    {
        if (!HasVertices(polygon))
            return {0.0f, 0.0f};
        // The polygon is approximated by the box of its global scale around its position.
        const glm::vec2 q = Flat(polygonPose.position);
        const glm::vec2 p = Flat(point.position);
        const float sx = std::fabs(polygonPose.scale.x);
        const float sy = std::fabs(polygonPose.scale.y);
        const glm::vec2 corners[4] = {
            {q.x - sx, q.y - sy}, {q.x + sx, q.y - sy}, {q.x + sx, q.y + sy}, {q.x - sx, q.y + sy}};
        const float t0 = glm::length(corners[0] - p);
        if (!(sx > t0 || sy > t0))
            return {0.0f, 0.0f};
        const int k = (polygon.colliderShape == ECS::Triangle || polygon.colliderShape == ECS::Square)
                          ? static_cast<int>(polygon.colliderShape)
                          : 1;
        glm::vec2 nearest = corners[0];
        float nearestDistance = t0;
        for (int i = 1; i < k; ++i)
        {
            const float distance = glm::length(corners[i] - p);
            if (distance < nearestDistance)
            {
                nearest = corners[i];
                nearestDistance = distance;
            }
        }
        return nearest - p;
    }

    glm::vec2 CircleVsPolygon(const Pose& circle, ECS::Collider& polygon, const Pose& polygonPose)
    {
        const glm::vec2 c = Flat(circle.position);
        const float r = std::fabs(circle.scale.x);
        glm::vec2 centre, reach;
        if (Bounds(polygon, polygonPose, centre, reach) && std::isfinite(r) &&
            ClearlyApart(c, glm::vec2(r), centre, reach))
            return {0.0f, 0.0f};
        TransformShape(polygonPose, polygon);
        const int n = polygon.vertexCount;
        if (n <= 0)
            return {0.0f, 0.0f};
        const glm::vec2* v = polygon.worldVertices;

        glm::vec2 nearest = v[0];
        float best = std::numeric_limits<float>::infinity();
        for (int i = 0; i < n; ++i)
        {
            const glm::vec2 e = ClosestOnSegment(v[i], v[(i + 1) % n], c);
            const glm::vec2 d = e - c;
            const float distance2 = glm::dot(d, d);
            if (distance2 < best)
            {
                best = distance2;
                nearest = e;
            }
        }
        const float distance = std::sqrt(best);
        if (n >= 3 && distance > 0.0f && Contains(v, n, c))
        {
            // The centre lies inside: the polygon moves until its nearest edge is r beyond the centre.
            return (c - nearest) / distance * (distance + r);
        }
        if (!(r * r > best))
            return {0.0f, 0.0f};
        if (!(distance > 0.0f))
            return -FallbackUp * r;
        return (nearest - c) / distance * (r - distance);
    }

    glm::vec2 PolygonVsPolygon(ECS::Collider& a, const Pose& poseA, ECS::Collider& b, const Pose& poseB)
    {
        glm::vec2 centreA, centreB, reachA, reachB;
        if (Bounds(a, poseA, centreA, reachA) && Bounds(b, poseB, centreB, reachB) &&
            ClearlyApart(centreA, reachA, centreB, reachB))
            return {0.0f, 0.0f};
        TransformShape(poseA, a);
        TransformShape(poseB, b);
        const int nA = a.vertexCount;
        const int nB = b.vertexCount;
        if (nA <= 0 || nB <= 0)
            return {0.0f, 0.0f};

        Separation found;
        const ECS::Collider* owners[2] = {&a, &b};
        for (const ECS::Collider* owner : owners)
        {
            const int n = owner->vertexCount;
            const glm::vec2* v = owner->worldVertices;
            for (int i = 0; i < n; ++i)
            {
                glm::vec2 axis;
                if (!EdgeNormal(v, n, i, axis))
                    continue;
                if (!found.Consider(axis, ProjectOnto(a.worldVertices, nA, axis),
                                    ProjectOnto(b.worldVertices, nB, axis)))
                    return {0.0f, 0.0f};
            }
        }
        return found.Finish(a);
    }

    bool IsPolygon(ECS::Shape shape) { return KindOf(shape) == Kind::Polygon; }

    int PrepareAxes(ECS::Collider& collider, const Pose& pose, AxisQuad* quads)
    {
        TransformShape(pose, collider);
        const int n = collider.vertexCount;
        const glm::vec2* v = collider.worldVertices;
        if (n == 4)
        {
            // A quadrilateral's four edges side by side, built from single loads (the vertices were
            // just stored one by one), each lane as EdgeNormal's division would give it.
            const Lanes x0 = {v[0].x, v[1].x, v[2].x, v[3].x};
            const Lanes y0 = {v[0].y, v[1].y, v[2].y, v[3].y};
            const Lanes x1 = {v[1].x, v[2].x, v[3].x, v[0].x};
            const Lanes y1 = {v[1].y, v[2].y, v[3].y, v[0].y};
            const Lanes ex = x1 - x0;
            const Lanes ey = y1 - y0;
            if (AlongAxes(ex, ey))
            {
                // As EdgeNormal shows, each length is then the other component's size exactly, so
                // the division gives that component's sign as a unit and this one's signed zero.
                const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
                const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
                const Lanes nx = ey == zero ? ey : (ey > zero ? one : -one);
                const Lanes ny = ex == zero ? -ex : (ex > zero ? -one : one);
                std::memcpy(quads[0].x, &nx, sizeof nx);
                std::memcpy(quads[0].y, &ny, sizeof ny);
                ProjectOntoFour(v, n, nx, ny, quads[0].min, quads[0].max);
                return 4;
            }
            const Lanes squared = ex * ex + ey * ey;
            const Lanes length = SquareRoots(squared);
            if (length[0] > 0.0f && length[1] > 0.0f && length[2] > 0.0f && length[3] > 0.0f)
            {
                const Lanes nx = ey / length;
                const Lanes ny = -ex / length;
                std::memcpy(quads[0].x, &nx, sizeof nx);
                std::memcpy(quads[0].y, &ny, sizeof ny);
                ProjectOntoFour(v, n, nx, ny, quads[0].min, quads[0].max);
                return 4;
            }
        }
        float x[ECS::MaxShapeVertices + 3] = {};
        float y[ECS::MaxShapeVertices + 3] = {};
        int count = 0;
        for (int i = 0; i < n; ++i)
        {
            glm::vec2 axis;
            if (!EdgeNormal(v, n, i, axis))
                continue;
            x[count] = axis.x;
            y[count] = axis.y;
            ++count;
        }
        // Each quad is assembled in registers and stored whole (unused lanes zero, never read).
        for (int q = 0; q * 4 < count; ++q)
        {
            const float* qx = x + 4 * q;
            const float* qy = y + 4 * q;
            const Lanes nx = {qx[0], qx[1], qx[2], qx[3]};
            const Lanes ny = {qy[0], qy[1], qy[2], qy[3]};
            AxisQuad& quad = quads[q];
            std::memcpy(quad.x, &nx, sizeof nx);
            std::memcpy(quad.y, &ny, sizeof ny);
            ProjectOntoFour(v, n, nx, ny, quad.min, quad.max);
        }
        return count;
    }

    glm::vec2 PolygonVsPolygon(ECS::Collider& a, const PreparedPolygon& pa, const PreparedPolygon& pb)
    {
        if (pa.vertexCount <= 0 || pb.vertexCount <= 0)
            return {0.0f, 0.0f};
        // A's axes, then B's, as the per-pair test visits them; each side's own extent is prepared.
        Separation found;
        alignas(16) float low[4];
        alignas(16) float high[4];
        for (int q = 0; q * 4 < pa.axisCount; ++q)
        {
            const AxisQuad& quad = pa.axes[q];
            const Lanes nx = LanesOf(quad.x);
            const Lanes ny = LanesOf(quad.y);
            ProjectOntoFour(pb.vertices, pb.vertexCount, nx, ny, low, high);
            if (!found.ConsiderFour(nx, ny, LanesOf(quad.min), LanesOf(quad.max), LanesOf(low), LanesOf(high),
                                    std::min(4, pa.axisCount - q * 4)))
                return {0.0f, 0.0f};
        }
        for (int q = 0; q * 4 < pb.axisCount; ++q)
        {
            const AxisQuad& quad = pb.axes[q];
            const Lanes nx = LanesOf(quad.x);
            const Lanes ny = LanesOf(quad.y);
            ProjectOntoFour(pa.vertices, pa.vertexCount, nx, ny, low, high);
            if (!found.ConsiderFour(nx, ny, LanesOf(low), LanesOf(high), LanesOf(quad.min), LanesOf(quad.max),
                                    std::min(4, pb.axisCount - q * 4)))
                return {0.0f, 0.0f};
        }
        return found.Finish(a);
    }

    glm::vec2 PolygonVsLine(ECS::Collider& a, const Pose& poseA, ECS::Collider& line, const Pose& linePose)
    {
        TransformShape(poseA, a);
        TransformShape(linePose, line);
        const int n = a.vertexCount;
        if (n <= 0 || line.vertexCount < 2)
            return {0.0f, 0.0f};
        const glm::vec2 s = line.worldVertices[0];
        const glm::vec2 e = line.worldVertices[1];
        const glm::vec2 d = e - s;
        const float lineLength = glm::length(d);
        if (!(lineLength > 0.0f) || !SegmentCrossesPolygon(s, e, a.worldVertices, n))
            return {0.0f, 0.0f};

        // Push the polygon across the line's side it mostly lies on, until no vertex is left beyond the line.
        const glm::vec2 lineNormal = glm::vec2{d.y, -d.x} / lineLength;
        glm::vec2 centroid{0.0f, 0.0f};
        for (int i = 0; i < n; ++i)
            centroid += a.worldVertices[i];
        centroid /= static_cast<float>(n);
        const glm::vec2 direction = glm::dot(centroid - s, lineNormal) < 0.0f ? -lineNormal : lineNormal;
        float depth = 0.0f;
        for (int i = 0; i < n; ++i)
            depth = std::max(depth, -glm::dot(a.worldVertices[i] - s, direction));
        return direction * depth;
    }

    glm::vec2 TestShapes(ECS::Collider& a, const Pose& poseA, ECS::Collider& b, const Pose& poseB)
    {
        const Kind kindA = KindOf(a.colliderShape);
        const Kind kindB = KindOf(b.colliderShape);
        // Each called test returns the push for its own second role; a minus turns it into A's.
        switch (kindA)
        {
        case Kind::Circle:
            switch (kindB)
            {
            case Kind::Circle:
                return CircleVsCircle(poseA, poseB);
            case Kind::Point:
                return CircleVsPoint(poseB, poseA);
            case Kind::Polygon:
                return -CircleVsPolygon(poseA, b, poseB);
            default:
                return {0.0f, 0.0f};
            }
        case Kind::Point:
            switch (kindB)
            {
            case Kind::Circle:
                return -CircleVsPoint(poseA, poseB);
            case Kind::Point:
                return PointVsPoint(poseA, poseB);
            case Kind::Polygon:
                return PolygonVsPoint(b, poseB, poseA);
            default:
                return {0.0f, 0.0f};
            }
        case Kind::Polygon:
            switch (kindB)
            {
            case Kind::Circle:
                return CircleVsPolygon(poseB, a, poseA);
            case Kind::Point:
                return -PolygonVsPoint(a, poseA, poseB);
            case Kind::Line:
                return PolygonVsLine(a, poseA, b, poseB);
            case Kind::Polygon:
                return PolygonVsPolygon(a, poseA, b, poseB);
            default:
                return {0.0f, 0.0f};
            }
        default:
            return {0.0f, 0.0f};
        }
    }
}
