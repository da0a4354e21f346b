#pragma once
#include "engine/System.h"
#include "physics/CollisionInfo.h"

namespace ECS
{
    struct Physics;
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
    bool answersCollisions = false;
};
