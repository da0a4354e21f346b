#include "engine/ecs/Component.h"
#include "engine/ecs/EntityID.h"
#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    // Registration body: the base of every component, without fields.
    void RegisterComponentTypes() { Reflection::AutoTypeRegister<Component>("Component"); }
}

// Registration body: an entity id is saved as an object with one unsigned 64-bit member.
void RegisterEntityIDTypes()
{
    Reflection::AutoTypeRegister<EntityID>("EntityID").AddProperty("Id", &EntityID::Id);
}
