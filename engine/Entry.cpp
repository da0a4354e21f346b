/*
 * Registers the reflected types, lists four systems in the order they are to start, and runs the
 * engine to its end.
 */
#include "engine/Entry.h"

#include "debug/DebugSystem.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "engine/TestSystem.h"
#include "engine/TransformSystem.h"
#include "engine/WindowSystem.h"
#include "engine/reflection/Registration.h"

namespace Entry
{
    std::string& EntrySceneName()
    {
        static std::string name = "MainScene";
        return name;
    }

    int Main()
    {
        Reflection::RegisterAllTypes();

        Engine::AddSystem(&WindowSystem::Get());
        Engine::AddSystem(&LogSystem::Get());
        Engine::AddSystem(&TransformSystem::Get());
        Engine::AddSystem(&TestSystem::Get());

        LogMessage("Running Engine...");
        const bool started = Engine::Init();
        // A failed start sets the quit flag, so Run skips its loop and goes straight to the
        // shutdown.
        Engine::SetQuit(!started);

        Engine::Run();
        return started ? 0 : 1;
    }
}
