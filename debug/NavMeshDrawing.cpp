/*
 * Draws a navigation mesh as an overlay of discs, dots, lines and a bounding rectangle. Draw first
 * settles a Placement, which leaves positions unchanged for a caller's draw list and otherwise
 * scales and shifts them into the current ImGui window. World positions then go through it, while
 * the disc radius and the extent of the bounds, being lengths, are multiplied by its scale
 * separately. Links name their targets by grid coordinates, which are looked up again for each
 * link on each call.
 */
#include "debug/NavMeshDrawing.h"

#include <cmath>

#include <imgui.h>

#include "ai/NavMesh.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"
#include "graphics/render/GraphicsSystem.h"

namespace
{
    ImU32 NodeColour(ECS::NavNode::Type type)
    {
        switch (type)
        {
        case ECS::NavNode::Closed:
            return IM_COL32(255, 0, 0, 100);
        case ECS::NavNode::Air:
            return IM_COL32(255, 255, 255, 25);
        case ECS::NavNode::Platform:
            return IM_COL32(0, 100, 100, 100);
        case ECS::NavNode::LeftEdge:
            return IM_COL32(0, 100, 200, 100);
        case ECS::NavNode::RightEdge:
            return IM_COL32(0, 200, 100, 100);
        case ECS::NavNode::Single:
            return IM_COL32(200, 200, 100, 100);
        default:
            return 0; // outside the table: transparent, nothing drawn
        }
    }

    // World to pixels, scaled and moved into the target as the mesh's drawing needs.
    struct Placement
    {
        ImVec2 scale{1.0f, 1.0f};
        ImVec2 corner{0.0f, 0.0f};

        ImVec2 operator()(const glm::vec2& world) const
        {
            const glm::vec2 screen = ECS::Camera::WorldToScreen({world.x, world.y, 0.0f});
            return {screen.x * scale.x + corner.x, screen.y * scale.y + corner.y};
        }
    };

    // Linear search, run once per link, so drawing cost grows with links times nodes. The pointer
    // aims into the given vector and holds only while that vector is not changed.
    const ECS::NavNode* FindNode(const std::vector<ECS::NavNode>& nodes, const glm::ivec2& coordinates)
    {
        for (const ECS::NavNode& node : nodes)
            if (node.Coordinates == coordinates)
                return &node;
        return nullptr;
    }
}

namespace NavMeshDrawing
{
    std::array<glm::vec2, 10> JumpDots(const glm::vec2& from, const glm::vec2& to)
    {
        std::array<glm::vec2, 10> dots;
        for (int i = 0; i < 10; ++i)
            dots[static_cast<std::size_t>(i)] = ECS::JumpArcPoint(from, to, static_cast<float>(i) * 0.1f);
        return dots;
    }

    void Draw(const ECS::NavMeshComponent& mesh, const ECS::Transform& transform, ImDrawList* drawList)
    {
        if (mesh.Data.empty())
            return;
        Placement place;
        if (drawList == nullptr)
        {
            const GraphicsSystem& graphics = GraphicsSystem::Get();
            // Each side falls back on its own, which keeps the divisions below away from zero: a
            // width of 0 with a height of 720 gives 1920 by 720.
            const float outputWidth = graphics.windowWidth ? static_cast<float>(graphics.windowWidth) : 1920.0f;
            const float outputHeight = graphics.windowHeight ? static_cast<float>(graphics.windowHeight) : 1080.0f;
            const ImVec2 size = ImGui::GetWindowSize();
            // A window 960 wide over an output of 1920 gives a scale of 0.5, so a screen x of 400
            // lands 200 pixels right of the window's left edge.
            place.scale = {size.x / outputWidth, size.y / outputHeight};
            place.corner = ImGui::GetWindowPos();
            drawList = ImGui::GetWindowDrawList();
        }

        // Half a grid cell, scaled by width alone so that discs stay round when the window's
        // proportions differ from the output's. A GridSize of 32 at scale 0.5 gives a radius of 8.
        const float radius = mesh.GridSize * 0.5f * place.scale.x;
        const ImU32 jumpColour = IM_COL32(0, 200, 50, 75), lineColour = IM_COL32(0, 255, 0, 75);
        for (const ECS::NavNode& node : mesh.Data)
        {
            const ImVec2 p = place(node.WorldCoordinates);
            const ImU32 colour = NodeColour(node.NodeType);
            // Skips only the disc of a transparent or tiny node; its links are still drawn.
            if ((colour & IM_COL32_A_MASK) != 0 && radius >= 0.5f)
                drawList->AddCircleFilled(p, radius, colour);
            for (const ECS::NavNode::Link& link : node.Links)
            {
                const ECS::NavNode* target = FindNode(mesh.Data, link.Other);
                // A link whose coordinates match no node has no end point to draw to, so it is
                // passed over.
                if (target == nullptr)
                    continue;
                if (link.ActionType == ECS::NavNode::Link::Jump)
                {
                    // The dots keep a radius of 5 pixels at any window scale; only their positions
                    // are scaled.
                    for (const glm::vec2& dot : JumpDots(node.WorldCoordinates, target->WorldCoordinates))
                        drawList->AddCircleFilled(place(dot), 5.0f, jumpColour);
                }
                else
                {
                    drawList->AddLine(p, place(target->WorldCoordinates), lineColour, 1.0f);
                }
            }
        }

        // The area starts at the transform's position and reaches right and up by its scale.
        const float zoom = GraphicsSystem::fallbackZoom != 0.0f ? GraphicsSystem::fallbackZoom : 1.0f;
        const ImVec2 o = place({transform.globalPosition.x, transform.globalPosition.y});
        // Screen y grows downwards, so reaching up means subtracting. A globalScale.x of 200 at
        // zoom 2 and window scale 0.5 spans 0.5 * 200 / 2 = 50 pixels.
        const ImVec2 end(o.x + place.scale.x * transform.globalScale.x / zoom,
                         o.y - place.scale.y * transform.globalScale.y / zoom);
        drawList->AddRect(o, end, ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 0.7f, 0.1f)), 0.0f, 0, 1.0f);
    }
}
