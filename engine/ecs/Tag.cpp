/*
 * Makes Tag known to reflection as a Component with one property, text.
 */
#include "engine/ecs/Tag.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void RegisterTagTypes()
    {
        Reflection::AutoTypeRegister<Tag>("Tag").AddParent<Component>().AddProperty("text", &Tag::text);
    }
}
