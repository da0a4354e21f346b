#pragma once
#include "engine/System.h"
#include "physics/CollisionInfo.h"

namespace ECS
{
    struct Physics;
    struct Transform;
}

// Integrates every body once per fixed step, and answers the collision step's messages at once:
// contacts push the bodies apart by mass and remove their velocity along the contact; a body
// without upward support stops being grounded.
class PhysicsSystem : public SystemSingleton<PhysicsSystem>
{
public:
    PhysicsSystem();

    bool Startup() override;
    void Shutdown() override {}
    void FixedUpdate() override;

    void OnCollision(ECS::CollisionInfo info);
    // The components of a contact's two entities (null where one has none), as a caller that
    // already holds them knows them.
    struct Held
    {
        ECS::Physics* bodyA;
        ECS::Physics* bodyB;
        ECS::Transform* transformA;
        ECS::Transform* transformB;
    };
    // OnCollision without looking the components up.
    void OnCollisionHeld(const ECS::CollisionInfo& info, const Held& held);
    void OnNoCollision(ECS::Physics* physics);

    // What this system subscribes to "OnCollision" (it moves only the two entities of a contact).
    // A type of its own, so that the collision step can tell when it is the message's only
    // subscriber and then answer each contact with a direct call.
    struct CollisionAnswer
    {
        PhysicsSystem* system;
        void operator()(const ECS::CollisionInfo& info) const { system->OnCollision(info); }
    };

    // World units per second squared; negative is down.
    float gravity = -2600.0f;

private:
    // Whether a contact is answered at all: not a trigger's, with a finite, non-zero push.
    static bool Answered(const ECS::CollisionInfo& info);
    // transformOf(0) and transformOf(1): the first and second entity's transform, or null.
    template <typename TransformOf>
    void Answer(const ECS::CollisionInfo& info, ECS::Physics* a, ECS::Physics* b, TransformOf transformOf);

    bool answersCollisions = false;
};
