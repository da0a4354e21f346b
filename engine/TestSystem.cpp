/*
 * Logs the start and end of a run and keeps one flag for scene switches. Startup subscribes the
 * handler that raises the flag, and the next Update lowers it, so SceneSwitched holds true from a
 * switch until that Update.
 */
#include "engine/TestSystem.h"

#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "engine/Messaging.h"

namespace
{
    // Starts true, so the time before the first Update counts as a switch.
    bool sceneSwitched = true;
}

bool TestSystem::Startup()
{
    LogMessage(" - - - - - STARTUP - - - - - ");
    LogMessage(" - - - - - SYSTEMS TEST - - - - - ");
    // The scene system's switch message, named here as this layer cannot see its sender.
    if (auto* message = Messaging::GetMessage<const std::string&>("OnSceneSwitch"))
        message->Subscribe(&TestSystem::OnSceneSwitch);
    LogMessage(" - - - - - END SYSTEMS TEST - - - - - ");
    return true;
}

void TestSystem::Update() { sceneSwitched = false; }

void TestSystem::Shutdown()
{
    LogMessage(" - - - - - SHUTDOWN - - - - - ");
    LogMessage("TimeSinceStartup: %f seconds", static_cast<double>(Time::timeSinceStartup()));
}

void TestSystem::OnSceneSwitch(const std::string&) { sceneSwitched = true; }

bool TestSystem::SceneSwitched() { return sceneSwitched; }
