#pragma once
#include <string>

#include "engine/System.h"

// Marks the start and the end of a run in the log and notes scene switches.
class TestSystem : public SystemSingleton<TestSystem>
{
public:
    TestSystem() : SystemSingleton("Test System") {}
    bool Startup() override;
    void Update() override;
    void Shutdown() override;

    static void OnSceneSwitch(const std::string& sceneName);
    static bool SceneSwitched();
};
