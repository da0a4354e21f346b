/*
 * Describes the Physics component to the reflection system, as a child of Component with its
 * motion, mass and friction fields.
 */
#include "physics/Physics.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void Physics::RegisterType()
    {
        // Each string is given separately from its member pointer, so renaming a field leaves its
        // reflected name unchanged.
        Reflection::AutoTypeRegister<Physics>("Physics")
            .AddParent<Component>()
            .AddProperty("Velocity", &Physics::velocity)
            .AddProperty("Acceleration", &Physics::acceleration)
            .AddProperty("Mass", &Physics::mass)
            .AddProperty("Gravity", &Physics::gravity)
            .AddProperty("Static Friction Coefficient", &Physics::staticFriction)
            .AddProperty("Kinetic Friction Coefficient", &Physics::kineticFriction)
            .AddProperty("Ground Normal", &Physics::groundNormal);
    }
}
