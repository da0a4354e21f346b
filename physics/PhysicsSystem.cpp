#include "physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/Engine.h"
#include "engine/Messaging.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/CollisionSystem.h"
#include "physics/Physics.h"
#include "physics/Shape.h"

namespace
{
    bool Finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

    void MoveInWorld(ECS::Transform& transform, const glm::vec2& displacement)
    {
        transform.SetGlobalPosition(transform.globalPosition + glm::vec3(displacement, 0.0f));
    }

    // What a contact's two responses share, worked out once.
    struct SharedResponse
    {
        glm::vec2 push;      // the separation vector
        glm::vec2 direction; // the same, unit length
        bool upward;         // pushes the first body up
        bool groundAngle;    // with a normal steep enough to stand on
    };

    SharedResponse ResponseOf(const ECS::CollisionInfo& info)
    {
        SharedResponse contact{info.MTV, info.MTV / glm::length(info.MTV), info.MTV.y > 0.0f, false};
        if (contact.upward)
        {
            const float c = std::clamp(info.normal.x / glm::length(info.normal), -1.0f, 1.0f);
            const float angle = std::acos(c); // NaN for a zero normal: not grounded
            contact.groundAngle = angle >= 0.77f && angle <= 2.3f;
        }
        return contact;
    }

    // One entity's part of a contact: share w of the separation vector.
    void Respond(ECS::Transform* transform, ECS::Physics& body, float share, const SharedResponse& contact)
    {
        const glm::vec2 push = share * contact.push;
        // Resting bodies stay 0.1 inside what holds them up, so the contact (and with it the
        // support and the grounded state) persists from step to step.
        const glm::vec2 d{push.x, push.y > 0.0f ? std::max(push.y - 0.1f, 0.0f) : std::min(push.y + 0.1f, 0.0f)};
        if (transform != nullptr)
            MoveInWorld(*transform, d);

        if (contact.upward)
        {
            if (contact.groundAngle)
            {
                body.isGrounded = true;
                // A push swallowed by the 0.1 still has the direction of the unreduced share.
                const glm::vec2 direction = glm::length(d) > 0.0f ? d : push;
                body.groundNormal = direction / glm::length(direction);
            }
            else
            {
                body.isGrounded = false;
            }
        }

        const glm::vec2& m = contact.direction;
        body.velocity -= glm::dot(body.velocity, m) * m;
    }
}

PhysicsSystem::PhysicsSystem() : SystemSingleton("PhysicsSystem") {}

bool PhysicsSystem::Startup()
{
    if (auto* message = Messaging::GetMessage<ECS::CollisionInfo>(CollisionSystem::Message); message && !answersCollisions)
    {
        message->Subscribe(CollisionAnswer{this});
        answersCollisions = true;
    }
    if (auto* message = Messaging::GetMessage<ECS::Physics*>("NoCollision"))
        message->Subscribe(Messaging::Bind(&PhysicsSystem::OnNoCollision, this));
    return true;
}

void PhysicsSystem::FixedUpdate()
{
    const float step = Time::fixedDeltaTime();
    EntityManager& world = EntityManager::Active();
    const ECS::View<ECS::Physics, ECS::Transform> view(world);
    for (EntityID entity : view)
    {
        auto* body = view.Get<ECS::Physics>(entity);
        auto* transform = view.Get<ECS::Transform>(entity);
        if (body->mass == 0.0f)
            continue;
        body->velocity += body->acceleration * step;
        // Written after the velocity update, so gravity first acts on the following step.
        if (body->gravity)
            body->acceleration.y = gravity;
        const glm::vec2 displacement = body->velocity * step;
        if (displacement != glm::vec2(0.0f) && Finite(displacement))
            MoveInWorld(*transform, displacement);
    }
}

bool PhysicsSystem::Answered(const ECS::CollisionInfo& info)
{
    // The sum of the two layers: one Trigger against any other single layer is not answered.
    if ((info.Layer & ECS::Trigger) != 0)
        return false;
    return Finite(info.MTV) && info.MTV != glm::vec2(0.0f);
}

template <typename TransformOf>
void PhysicsSystem::Answer(const ECS::CollisionInfo& info, ECS::Physics* a, ECS::Physics* b, TransformOf transformOf)
{
    if (a == nullptr && b == nullptr)
        return;

    float shareA = 0.0f, shareB = 0.0f;
    if (a != nullptr && a->mass != 0.0f)
    {
        if (b != nullptr && b->mass != 0.0f)
        {
            const float total = a->mass + b->mass;
            // Masses that cancel out leave no defined shares.
            if (total == 0.0f || !std::isfinite(total))
                return;
            shareA = b->mass / total;
            shareB = -a->mass / total;
        }
        else
        {
            shareA = 1.0f;
            b = nullptr;
        }
    }
    else
    {
        a = nullptr;
        shareB = -1.0f;
    }

    const SharedResponse contact = ResponseOf(info);
    if (a != nullptr)
        Respond(transformOf(0), *a, shareA, contact);
    if (b != nullptr)
        Respond(transformOf(1), *b, shareB, contact);
}

void PhysicsSystem::OnCollision(ECS::CollisionInfo info)
{
    if (!Answered(info))
        return;
    EntityManager& world = EntityManager::Active();
    Answer(info, EntityGetComponent<ECS::Physics>(world, info.ID1), EntityGetComponent<ECS::Physics>(world, info.ID2),
           [&world, &info](int second) {
               return EntityGetComponent<ECS::Transform>(world, second != 0 ? info.ID2 : info.ID1);
           });
}

void PhysicsSystem::OnCollisionHeld(const ECS::CollisionInfo& info, const Held& held)
{
    if (!Answered(info))
        return;
    Answer(info, held.bodyA, held.bodyB, [&held](int second) { return second != 0 ? held.transformB : held.transformA; });
}

void PhysicsSystem::OnNoCollision(ECS::Physics* physics)
{
    if (physics != nullptr)
        physics->isGrounded = false;
}
