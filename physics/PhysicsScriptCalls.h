#pragma once
#include <functional>
#include <string>

namespace ECS
{
    struct CollisionInfo;
    struct TriggerComponent;
}

// The seam through which collisions and triggers call scripts. The scripting runtime installs
// these at start-up; until it does, no script function is called (triggers still count their
// receivers). Lua values travel as registry references (ints; the nil reference is -1). A hook
// that fails should log the Lua error itself; an exception that escapes one is caught and
// logged by the caller, which then goes on with the next call.
namespace PhysicsScriptCalls
{
    struct Hooks
    {
        // Calls `onCollision` (instance table, info) on the script of info.ID1, when it has a
        // started script with that function.
        std::function<void(const ECS::CollisionInfo& info)> onCollision;
        // Calls `function` (instance table, argument) on the script of the receiver's owner; the
        // argument stays owned by the caller.
        std::function<void(const ECS::TriggerComponent& receiver, const std::string& function, int argument)>
            triggerFunction;
        // A new registry reference to the value of `argument`, and the release of a reference.
        std::function<int(int argument)> copyArgument;
        std::function<void(int argument)> releaseArgument;
    };

    Hooks& Get();

    // Each runs its hook when one is installed, catching and logging what escapes it.
    void CallOnCollision(const ECS::CollisionInfo& info);
    void CallTriggerFunction(const ECS::TriggerComponent& receiver, const std::string& function, int argument);
    int CopyArgument(int argument);
    void ReleaseArgument(int argument);
}
