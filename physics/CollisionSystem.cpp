#include "physics/CollisionSystem.h"

#include "engine/Messaging.h"
#include "physics/CollisionInfo.h"

namespace ECS
{
    struct Physics;
}

CollisionSystem::CollisionSystem() : SystemSingleton("CollisionSystem")
{
    // Counter-clockwise with y up, so (edge.y, -edge.x) is an outward normal.
    unitShapes[ECS::Point][0] = {0.0f, 0.0f};
    unitShapes[ECS::Line][0] = {-1.0f, 0.0f};
    unitShapes[ECS::Line][1] = {1.0f, 0.0f};
    unitShapes[ECS::Triangle][0] = {-1.0f, -1.0f};
    unitShapes[ECS::Triangle][1] = {1.0f, -1.0f};
    unitShapes[ECS::Triangle][2] = {0.0f, 1.0f};
    unitShapes[ECS::Square][0] = {-1.0f, -1.0f};
    unitShapes[ECS::Square][1] = {1.0f, -1.0f};
    unitShapes[ECS::Square][2] = {1.0f, 1.0f};
    unitShapes[ECS::Square][3] = {-1.0f, 1.0f};
}

bool CollisionSystem::Startup()
{
    Messaging::RegisterMessage<ECS::CollisionInfo>("OnCollision");
    Messaging::RegisterMessage<ECS::Physics*>("NoCollision");
    return true;
}
