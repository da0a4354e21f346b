#pragma once
#include <array>

#include <glm/vec2.hpp>

struct ImDrawList;
namespace ECS
{
    struct NavMeshComponent;
    struct Transform;
}

// The nav-mesh overlay of the visuals tab and the editor's world view. The mesh is AI data, so its
// drawing lives here with the other tools rather than on the component.
namespace NavMeshDrawing
{
    // Every node as a disc coloured by its type, every link (Jump links as ten dots along the jump
    // arc, others as lines) and the mesh's bounds. With a draw list, positions are the game view's
    // pixels; without one, the current ImGui window's draw list is used and positions are scaled
    // from the renderer's output into that window. An empty mesh draws nothing.
    void Draw(const ECS::NavMeshComponent& mesh, const ECS::Transform& transform, ImDrawList* drawList);

    // The world positions of a jump link's dots: the jump arc at t = 0, 0.1, ..., 0.9.
    std::array<glm::vec2, 10> JumpDots(const glm::vec2& from, const glm::vec2& to);
}
