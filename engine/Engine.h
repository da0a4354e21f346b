#pragma once
#include <cstdint>
#include <functional>
#include <vector>

class System;

namespace Engine
{
    // The single-precision fixed step and the same value widened, as the accumulator compares it.
    inline constexpr float FixedStep = 1.0f / 60.0f;
    inline constexpr double FixedStepWide = static_cast<double>(FixedStep);

    void AddSystem(System* system);
    bool Init();
    void Run();
    void Shutdown();
    void Quit();

    bool IsQuitting();
    void SetQuit(bool quit);
    const std::vector<System*>& GetSystems();

    // Test seams: the steady clock in nanoseconds, and forgetting every listed system.
    void SetClock(std::function<std::int64_t()> nowNanoseconds);
    void ResetForTests();
}

namespace Time
{
    void SetTimeScale(float scale);
    float GetTimeScale();
    float deltaTime();
    float fixedDeltaTime();
    float unscaledDeltaTime();
    float unscaledFixedDeltaTime();
    float timeSinceStartup();
}
