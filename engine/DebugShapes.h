#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

// A short-lived drawing that engine code queues to show something for a moment (a ray cast, a
// noise). The queue lives in the core so that every layer may add to it; the debug tools draw it
// and count it down.
struct DebugShape
{
    // Kinds callers use: one point and a radius, two points, four points around their centre.
    enum Kind : std::int32_t
    {
        Circle = 0,
        PointMarker = 1,
        Line = 2,
        Quad = 4,
    };

    std::vector<glm::vec2> points; // world positions
    float radius = 0.0f;           // screen pixels; its absolute value is used
    std::int32_t kind = Circle;    // any value but 0 and 1 draws a line or polygon through the points
    float duration = 0.0f;         // seconds of game time left
};

// Oldest first, at most MaxShapes. Main thread only.
class DebugShapeQueue
{
public:
    static constexpr std::size_t MaxShapes = 100;

    // Queues a copy, unless an equal shape (kind and every point, in order) is queued already or the
    // queue is full; either way the offer is dropped silently and the older shape keeps its duration.
    void Add(const DebugShape& shape);
    // Subtracts the elapsed game time from every duration and removes the shapes that ran out,
    // keeping the order of the rest. The caller has drawn them first, so each is seen once at least.
    void Age(float elapsed);

    const std::vector<DebugShape>& Shapes() const { return shapes; }
    void Clear() { shapes.clear(); }

private:
    std::vector<DebugShape> shapes;
};

// The process-wide queue that engine code adds to and the debug overlay draws.
DebugShapeQueue& DebugShapes();
