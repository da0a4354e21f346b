/*
 * Runs the installed script hooks for the collision and trigger code, from one shared set that
 * starts out empty. The two call functions stop standard exceptions here, so a failing script does
 * not end the caller's loop.
 */
#include "physics/PhysicsScriptCalls.h"

#include <exception>

#include "engine/LogSystem.h"

namespace PhysicsScriptCalls
{
    Hooks& Get()
    {
        // Built on first use, so hooks can be installed or queried even during static
        // initialisation.
        static Hooks hooks;
        return hooks;
    }

    void CallOnCollision(const ECS::CollisionInfo& info)
    {
        if (!Get().onCollision)
            return;
        try
        {
            Get().onCollision(info);
        }
        catch (const std::exception& e)
        {
            LogError("Lua Error: %s %s ", "onCollision", e.what());
        }
    }

    void CallTriggerFunction(const ECS::TriggerComponent& receiver, const std::string& function, int argument)
    {
        if (!Get().triggerFunction)
            return;
        try
        {
            Get().triggerFunction(receiver, function, argument);
        }
        catch (const std::exception& e)
        {
            LogError("Lua Error: %s %s ", function.c_str(), e.what());
        }
    }

    int CopyArgument(int argument)
    {
        // Without a hook the caller gets its own number back, not a second reference.
        return Get().copyArgument ? Get().copyArgument(argument) : argument;
    }

    void ReleaseArgument(int argument)
    {
        if (Get().releaseArgument)
            Get().releaseArgument(argument);
    }
}
