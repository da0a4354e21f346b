#include "debug/VisualsTab.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "debug/DebugSystem.h"
#include "engine/Engine.h"
#include "graphics/Camera.h"

namespace
{
    // The renderer's output size, which the camera's conversion maps to.
    constexpr float OutputWidth = 1920.0f;
    constexpr float OutputHeight = 1080.0f;

    // World to window pixels; inside a host's window (the debug system does not own the context)
    // the game view is scaled into the current window.
    ImVec2 Mapped(const glm::vec2& world)
    {
        const glm::vec2 screen = ECS::Camera::WorldToScreen({world.x, world.y, 0.0f});
        if (DebugSystem::OwnsImGuiContext())
            return {screen.x, screen.y};
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        return {screen.x / OutputWidth * size.x + pos.x, screen.y / OutputHeight * size.y + pos.y};
    }

    void DrawShape(const DebugShape& shape, ImDrawList* drawList, ImU32 colour, float alpha)
    {
        if (shape.points.empty())
            return;
        if (shape.kind == DebugShape::Circle)
        {
            const float radius = std::fabs(shape.radius);
            if (alpha != 0.0f && radius >= 0.5f)
                drawList->AddCircleFilled(Mapped(shape.points[0]), radius, colour);
            return;
        }
        if (shape.kind == DebugShape::PointMarker)
        {
            // No caller makes these: an outline of the point size around the first point.
            drawList->AddCircle(Mapped(shape.points[0]), Visuals().pointSize, colour, 0, 1.0f);
            return;
        }
        ImVec2 points[64];
        const int count = static_cast<int>(std::min<std::size_t>(shape.points.size(), 64));
        for (int i = 0; i < count; ++i)
            points[i] = Mapped(shape.points[static_cast<std::size_t>(i)]);
        if (count == 2)
            drawList->AddLine(points[0], points[1], colour, 5.0f);
        else if (count >= 3)
            drawList->AddConvexPolyFilled(points, count, colour);
    }
}

VisualSettings& Visuals()
{
    static VisualSettings settings;
    return settings;
}

void VisualsTab::AddDebugShape(const DebugShape& shape) { DebugShapes().Add(shape); }

void VisualsTab::DrawTab()
{
    ImGui::Checkbox("Draw Debug Shapes", &drawDebugShapes);
    ImGui::ColorEdit4("Collider Color", &Visuals().colliderColor.x);
    ImGui::InputFloat("Point Size", &Visuals().pointSize, 0.0f, 0.0f, "%.3f");
}

void VisualsTab::DrawOverlay()
{
    if (!drawDebugShapes)
        return; // neither drawn nor counted down
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    const glm::vec4& c = Visuals().colliderColor;
    const ImU32 colour = ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
    for (const DebugShape& shape : DebugShapes().Shapes())
        DrawShape(shape, drawList, colour, c.a);
    DebugShapes().Age(Time::deltaTime());
}
