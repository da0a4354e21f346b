/*
 * Keeps a process-wide, capped list of timed shapes. Adding one already queued changes nothing,
 * not even its remaining duration, and a full list drops the newcomer.
 */
#include "engine/DebugShapes.h"

#include <algorithm>

namespace
{
    bool SameShape(const DebugShape& a, const DebugShape& b)
    {
        // Radius and duration are not part of a shape's identity; points compare exactly, in order.
        return a.kind == b.kind && a.points == b.points;
    }
}

void DebugShapeQueue::Add(const DebugShape& shape)
{
    for (const DebugShape& queued : shapes)
        if (SameShape(queued, shape))
            return;
    if (shapes.size() >= MaxShapes)
        return;
    shapes.push_back(shape);
}

void DebugShapeQueue::Age(float elapsed)
{
    for (DebugShape& shape : shapes)
        shape.duration -= elapsed;
    // Reaching exactly zero counts as expired: a duration of 0.5 aged twice by 0.25 is removed on
    // the second call.
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(), [](const DebugShape& s) { return s.duration <= 0.0f; }),
                 shapes.end());
}

DebugShapeQueue& DebugShapes()
{
    static DebugShapeQueue queue;
    return queue;
}
