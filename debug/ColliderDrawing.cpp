// The collider outline of the visuals overlay and the editor's world view.
#include <cmath>

#include <imgui.h>

#include "debug/DebugSystem.h"
#include "debug/OverlayMapping.h"
#include "debug/VisualsTab.h"
#include "engine/ecs/Transform.h"
#include "physics/Collider.h"
#include "physics/Collision.h"

void DebugSystem::DrawColliderShape(ECS::Collider* collider, ECS::Transform* transform, ImDrawList* drawList,
                                    unsigned int colour)
{
    if (collider == nullptr || transform == nullptr || drawList == nullptr)
        return;
    const bool visible = (colour & IM_COL32_A_MASK) != 0;
    const glm::vec2 position(transform->globalPosition.x, transform->globalPosition.y);
    // Circles and points follow the polygons' mapping into a host's window, radius included.
    const ImVec2 centre = OverlayMapping::ToWindow(position);
    switch (collider->colliderShape)
    {
    case ECS::Circle:
    {
        // A mirrored transform has a negative scale, so its size is taken: a scale of -2 draws the
        // same circle as 2. Only x counts, so a circle stays round when x and y differ.
        const float radius = OverlayMapping::LengthToWindow(std::fabs(transform->globalScale.x));
        if (visible && radius >= 0.5f)
            drawList->AddCircleFilled(centre, radius, colour);
        return;
    }
    case ECS::Point:
    {
        // A point has no extent of its own, so it is an outline of the size set in the visuals
        // tab, with the segment count left to ImGui (0).
        const float size = OverlayMapping::LengthToWindow(Visuals().pointSize);
        if (visible && size >= 0.5f)
            drawList->AddCircle(centre, size, colour, 0, 1.0f);
        return;
    }
    default:
        break;
    }
    // TransformShape runs with the current transform before worldVertices is read below.
    Collision::TransformShape(*transform, *collider);
    // The cap keeps the loop inside the points array, whatever vertexCount says.
    const int count = std::min<int>(collider->vertexCount, ECS::MaxShapeVertices);
    if (count < 3)
        return; // a line has no area to fill
    ImVec2 points[ECS::MaxShapeVertices];
    for (int i = 0; i < count; ++i)
        points[i] = OverlayMapping::ToWindow(collider->worldVertices[i]);
    drawList->AddConvexPolyFilled(points, count, colour);
}
