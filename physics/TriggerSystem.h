#pragma once
#include <string>

#include "engine/Messaging.h"
#include "engine/System.h"

// Keeps the channel registry in step with the active world.
class TriggerSystem : public SystemSingleton<TriggerSystem>
{
public:
    TriggerSystem();

    bool Startup() override;
    void Shutdown() override {}

    // Rebuilds the registry from the triggers of the active world.
    void OnSceneSwitch(const std::string& scene);

    // Fires every trigger of the channel once with a copy of the argument (a Lua registry
    // reference, released here); returns the sum of what they returned.
    static int FireChannel(const std::string& name, int argument);

private:
    // The scene-switch message this system listens to, once.
    Messaging::Message<const std::string&>* heard = nullptr;
};
