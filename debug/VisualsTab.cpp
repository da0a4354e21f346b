/*
 * Paints debugging overlays and edits what they show. DrawTab changes the switches kept in the
 * tab, and the colours and point size kept in one shared VisualSettings; DrawOverlays reads both
 * and calls a helper for each overlay that is switched on, handing it a draw list. The overlays
 * take their data from the world's components, except for debug shapes, which come from a shared
 * queue filled through AddDebugShape and are aged after drawing.
 */
#include "debug/VisualsTab.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorTree.h"
#include "ai/MoveToNode.h"
#include "ai/NavMesh.h"
#include "ai/PerceptionComponent.h"
#include "debug/DebugSystem.h"
#include "debug/ImGuiExtensions.h"
#include "debug/NavMeshDrawing.h"
#include "debug/OverlayMapping.h"
#include "engine/Engine.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/Collider.h"
#include "physics/Physics.h"

namespace
{
    using OverlayMapping::ToScreen;
    using OverlayMapping::ToWindow;

    ImU32 Packed(const glm::vec4& c)
    {
        // Channels run from 0 to 1 and become bytes: (1, 0, 0, 0.5) gives red 255 and alpha 128.
        return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
    }

    glm::vec2 Flat(const glm::vec3& v)
    {
        return {v.x, v.y};
    }

    void DrawShape(const DebugShape& shape, ImDrawList* drawList, ImU32 colour, float alpha)
    {
        if (shape.points.empty())
            return;
        if (shape.kind == DebugShape::Circle)
        {
            // The sign of the radius is ignored and a circle below half a unit is skipped: -0.4
            // becomes 0.4 and draws nothing. Unlike the centre, the radius is not mapped, so it is
            // in draw-list units.
            const float radius = std::fabs(shape.radius);
            if (alpha != 0.0f && radius >= 0.5f)
                drawList->AddCircleFilled(ToWindow(shape.points[0]), radius, colour);
            return;
        }
        if (shape.kind == DebugShape::PointMarker)
        {
            // No caller makes these: an outline of the point size around the first point.
            drawList->AddCircle(ToWindow(shape.points[0]), Visuals().pointSize, colour, 0, 1.0f);
            return;
        }
        ImVec2 points[64];
        // The buffer holds 64 points, so a 70-point outline loses its last 6. A single point
        // matches neither branch below and draws nothing; three or more must form a convex outline
        // for the fill to come out right.
        const int count = static_cast<int>(std::min<std::size_t>(shape.points.size(), 64));
        for (int i = 0; i < count; ++i)
            points[i] = ToWindow(shape.points[static_cast<std::size_t>(i)]);
        if (count == 2)
            drawList->AddLine(points[0], points[1], colour, 5.0f);
        else if (count >= 3)
            drawList->AddConvexPolyFilled(points, count, colour);
    }

    void DrawColliders(EntityManager& world, ImDrawList* drawList)
    {
        const ImU32 colour = Packed(Visuals().colliderColor);
        ECS::View<ECS::Collider, ECS::Transform> view(world);
        for (EntityID id : view)
            DebugSystem::DrawColliderShape(view.Get<ECS::Collider>(id), view.Get<ECS::Transform>(id), drawList, colour);
    }

    void DrawVelocities(EntityManager& world, ImDrawList* drawList)
    {
        const ImU32 colour = Packed(Visuals().velocityColor);
        ECS::View<ECS::Physics, ECS::Transform> view(world);
        for (EntityID id : view)
        {
            const ImVec2 start = ToScreen(Flat(view.Get<ECS::Transform>(id)->globalPosition));
            const glm::vec2 velocity = view.Get<ECS::Physics>(id)->velocity;
            // Velocity is added after the mapping, so one unit of it is one pixel of arrow. Its y
            // is subtracted because screen y grows downwards: from (100, 100), a velocity of (30,
            // 20) ends at (130, 80).
            ImGuiExtensions::DrawArrow({start.x, start.y}, {start.x + velocity.x, start.y - velocity.y}, drawList,
                                       colour, 10.0f);
        }
    }

    // Ids and names share their anchor: the entity's position on the screen.
    void DrawLabels(EntityManager& world, ImDrawList* drawList, bool ids, bool names)
    {
        const VisualSettings& settings = Visuals();
        const ImU32 idColour = Packed(settings.idColor), nameColour = Packed(settings.nameColor);
        ECS::View<ECS::Transform> view(world);
        for (EntityID id : view)
        {
            const ImVec2 anchor = ToScreen(Flat(view.Get<ECS::Transform>(id)->globalPosition));
            if (ids && settings.idColor.a != 0.0f)
                drawList->AddText(anchor, idColour, std::to_string(id.Id).c_str());
            if (!names || settings.nameColor.a == 0.0f)
                continue;
            const auto* name = EntityGetComponent<ECS::NameComponent>(world, id);
            // An entity without the component shows "unnamed", while one whose name is empty shows
            // nothing.
            const std::string text = name ? name->name : std::string("unnamed");
            if (!text.empty())
                drawList->AddText(anchor, nameColour, text.c_str(), text.c_str() + text.size());
        }
    }

    void DrawNavMeshes(EntityManager& world, ImDrawList* drawList)
    {
        ECS::View<ECS::NavMeshComponent, ECS::Transform> view(world);
        for (EntityID id : view)
            NavMeshDrawing::Draw(*view.Get<ECS::NavMeshComponent>(id), *view.Get<ECS::Transform>(id), drawList);
    }

    // The rest of each running move-to node's path, from the point it is heading for.
    void DrawPaths(EntityManager& world, ImDrawList* drawList)
    {
        const ImU32 colour = IM_COL32(255, 0, 255, 255);
        ECS::View<ECS::BehaviorComponent> view(world);
        for (EntityID id : view)
        {
            const BehaviorTree* tree = view.Get<ECS::BehaviorComponent>(id)->Tree;
            if (tree == nullptr)
                continue;
            for (std::int64_t index : tree->ActiveNodes)
            {
                // The cast gives null both for nodes of other kinds and for a null node, so one
                // test covers the two.
                const auto* move = dynamic_cast<const MoveToNode*>(tree->NodeAt(index));
                if (move == nullptr || !move->PathReady)
                    continue;
                const auto& path = move->Path;
                // A negative index is raised to 0 before the cast, which would otherwise turn it
                // into a huge number. Comparing k + 1 with the size avoids the underflow that size
                // - 1 would have on an empty path. With 5 points and index 2, segments 2-3 and 3-4
                // are drawn.
                for (std::size_t k = static_cast<std::size_t>(std::max(move->PathIndex, 0)); k + 1 < path.size(); ++k)
                    drawList->AddLine(ToScreen(path[k].first), ToScreen(path[k + 1].first), colour, 1.0f);
            }
        }
    }

    // Eleven points: the origin and ten along the arc from facing - half angle to facing + half.
    void DrawFan(ImDrawList* drawList, glm::vec2 origin, float facing, float angle, float mirror, float radius,
                 ImU32 colour)
    {
        constexpr float DegreesToRadians = 0.017453292f;
        ImVec2 points[11];
        points[0] = ToScreen(origin);
        for (int j = 0; j < 10; ++j)
        {
            // Ten points span nine gaps, hence the division by 9: facing 90 with angle 60 runs
            // from 60 to 120 degrees in steps of about 6.7.
            const float a = (facing - angle / 2.0f + static_cast<float>(j) * angle / 9.0f) * DegreesToRadians;
            // Mirroring flips only the x offset. The radius is applied before the mapping, so it
            // is in world units.
            points[j + 1] = ToScreen({origin.x + mirror * std::cos(a) * radius, origin.y + std::sin(a) * radius});
        }
        drawList->AddConvexPolyFilled(points, 11, colour);
    }

    void DrawPerception(EntityManager& world, ImDrawList* drawList)
    {
        const ImU32 sight = IM_COL32(255, 255, 255, 100), lost = IM_COL32(255, 50, 50, 100);
        ECS::View<ECS::PerceptionComponent, ECS::Transform> view(world);
        for (EntityID id : view)
        {
            const ECS::PerceptionComponent& perception = *view.Get<ECS::PerceptionComponent>(id);
            if (!perception.HasSight)
                continue;
            const ECS::Transform& transform = *view.Get<ECS::Transform>(id);
            const glm::vec2 origin = Flat(transform.globalPosition);
            // The rotation is turned from radians into degrees to be combined with the sight
            // angle; DrawFan converts the result back.
            const float facing = transform.globalRotation * 57.29578f;
            const float mirror = transform.scale.x < 0.0f ? -1.0f : 1.0f;
            DrawFan(drawList, origin, facing, perception.SightAngle, mirror, perception.SightDistance, sight);
            DrawFan(drawList, origin, facing, perception.SightAngle, mirror, perception.LoseSightDistance, lost);
        }
    }
}

VisualSettings& Visuals()
{
    // Built on the first call and handed out by reference, so an edit in the tab reaches the
    // overlays drawn after it.
    static VisualSettings settings;
    return settings;
}

void VisualsTab::AddDebugShape(const DebugShape& shape)
{
    DebugShapes().Add(shape);
}

void VisualsTab::DrawTab()
{
    VisualSettings& settings = Visuals();
    ImGui::Checkbox("Draw Collision Shapes", &drawCollisionShapes);
    ImGui::ColorEdit4("Collider Color", &settings.colliderColor.x);
    ImGui::Checkbox("Draw Debug Shapes", &drawDebugShapes);
    ImGui::Checkbox("Draw Physics Velocities", &drawVelocities);
    ImGui::ColorEdit4("Velocity Color", &settings.velocityColor.x);
    ImGui::Checkbox("Draw IDs", &drawIds);
    ImGui::ColorEdit4("ID Color", &settings.idColor.x);
    ImGui::Checkbox("Draw Names", &drawNames);
    ImGui::ColorEdit4("Name Color", &settings.nameColor.x);
    ImGui::Checkbox("Draw Nav Meshes", &drawNavMeshes);
    ImGui::Checkbox("Draw Paths", &drawPaths);
    ImGui::Checkbox("Draw Perception", &drawPerception);
    ImGui::InputFloat("Point Size", &settings.pointSize, 0.0f, 0.0f, "%.3f");
}

void VisualsTab::DrawOverlays(EntityManager& world, ImDrawList* drawList, float elapsed)
{
    // The order of these blocks is the stacking order: what is added to the list later covers what
    // came before.
    if (drawCollisionShapes)
        DrawColliders(world, drawList);
    if (drawVelocities)
        DrawVelocities(world, drawList);
    if (drawIds)
        DrawLabels(world, drawList, true, false);
    if (drawNames)
        DrawLabels(world, drawList, false, true);
    if (drawDebugShapes)
    {
        // While the switch is off the queue is neither drawn nor counted down.
        const glm::vec4& c = Visuals().colliderColor;
        for (const DebugShape& shape : DebugShapes().Shapes())
            DrawShape(shape, drawList, Packed(c), c.a);
        // Ageing follows drawing, so a queued shape is shown once before this frame's time is
        // taken off it.
        DebugShapes().Age(elapsed);
    }
    if (drawNavMeshes)
        DrawNavMeshes(world, drawList);
    if (drawPaths)
        DrawPaths(world, drawList);
    if (drawPerception)
        DrawPerception(world, drawList);
}

void VisualsTab::DrawOverlay()
{
    // The background list lies behind ImGui's windows, so the overlays do not cover the tabs.
    DrawOverlays(EntityManager::Active(), ImGui::GetBackgroundDrawList(), Time::deltaTime());
}
