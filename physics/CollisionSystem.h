#pragma once
#include <glm/vec2.hpp>

#include "engine/System.h"
#include "physics/Shape.h"

// Finds contacts between colliders once per fixed step and announces them.
class CollisionSystem : public SystemSingleton<CollisionSystem>
{
public:
    CollisionSystem();

    bool Startup() override;
    void Shutdown() override {}

    // Row n holds the unit vertices of the built-in shape with value n, unused slots zero.
    const glm::vec2* UnitShape(int row) const { return unitShapes[row]; }

private:
    glm::vec2 unitShapes[ECS::UnitShapeRows][ECS::MaxShapeVertices]{};
};
