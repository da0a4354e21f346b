#pragma once
#include <glm/vec2.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    struct Transform;

    // A moving body: integrated every fixed step, pushed apart from what it touches by mass.
    struct Physics : Component
    {
        glm::vec2 velocity{0.0f, 0.0f};
        // Unit direction of the last push that grounded the body.
        glm::vec2 groundNormal{0.0f, 0.0f};
        // Its y is overwritten by the system's gravity every step while `gravity` is on.
        glm::vec2 acceleration{0.0f, 0.0f};
        // Free for scripts; the engine never reads these three.
        Transform* oldTransform = nullptr;
        float xDir = 0.0f;
        float yDir = 0.0f;
        // 0 marks a static body: never integrated, takes no share of a contact as the first entity.
        float mass = 1.0f;
        bool isGrounded = false;
        bool gravity = true;
        // Stored and saved only.
        float staticFriction = 0.0f;
        float kineticFriction = 0.0f;

        static void RegisterType();
    };
}

REFLECT_TYPE_NAME(struct, ECS::Physics)
