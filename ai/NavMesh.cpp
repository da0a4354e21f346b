/*
 * Computes the curve that jumps follow and describes the mesh's structures to the reflection
 * system. The curve depends on nothing but its two ends and t, so a test along it visits the same
 * points as a later move between the same ends. Fields are registered one by one, and RunIndex is
 * left out because it has a meaning only within a bake.
 */
#include "ai/NavMesh.h"

#include <cmath>
#include <cstddef>

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    glm::vec2 JumpArcPoint(const glm::vec2& a, const glm::vec2& b, float t)
    {
        // Level ends would give h = 0 and a flat line, hence the fixed 100. For a rise from y = 0
        // to y = 100, h is 100 and the point at t = 0.5 has y = 0.25 * 1000 * 0.55 = 137.5.
        float h = std::fabs(b.y - a.y);
        if (b.y == a.y)
            h = 100.0f;
        // Evaluated in this order so that stored meshes and tuned levels see the same floats.
        return {a.x + (b.x - a.x) * t, a.y - (t * t * 10.0f * h) * (0.9f * t - 1.0f)};
    }

    void RegisterNavMeshTypes()
    {
        using Reflection::AutoTypeRegister;
        AutoTypeRegister<NavMeshComponent>("NavMesh")
            .AddParent<Component>()
            .AddProperty("GridSize", &NavMeshComponent::GridSize)
            .AddProperty("IsBaked", &NavMeshComponent::IsBaked)
            .AddProperty("Data", &NavMeshComponent::Data);

        // Single is listed before RightEdge; the values are what count.
        AutoTypeRegister<NavNode::Type>("NavNodeType")
            .AddEnumValue("Closed", NavNode::Closed)
            .AddEnumValue("Air", NavNode::Air)
            .AddEnumValue("Platform", NavNode::Platform)
            .AddEnumValue("LeftEdge", NavNode::LeftEdge)
            .AddEnumValue("Single", NavNode::Single)
            .AddEnumValue("RightEdge", NavNode::RightEdge);

        AutoTypeRegister<NavNode>("NavNode")
            .AddProperty("NodeType", &NavNode::NodeType)
            .AddProperty("Coordinates", &NavNode::Coordinates)
            .AddProperty("WorldCoordinates", &NavNode::WorldCoordinates)
            .AddProperty("Links", &NavNode::Links);

        AutoTypeRegister<NavNode::Link>("NavLink")
            .AddProperty("Score", &NavNode::Link::Score)
            .AddProperty("Other", &NavNode::Link::Other)
            .AddProperty("ActionType", &NavNode::Link::ActionType);

        // The fields are given by byte offset: x at 0 and y one int further on.
        AutoTypeRegister<glm::ivec2>("ivec").AddProperty<int>("x", 0).AddProperty<int>(
            "y", static_cast<std::int32_t>(sizeof(int)));

        AutoTypeRegister<NavNode::Link::Action>("NavLinkAction")
            .AddEnumValue("Jump", NavNode::Link::Jump)
            .AddEnumValue("Walk", NavNode::Link::Walk)
            .AddEnumValue("Drop", NavNode::Link::Drop)
            .AddEnumValue("Fly", NavNode::Link::Fly);
    }
} // namespace ECS
