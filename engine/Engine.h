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
    // Quits, and the program ends with this exit status after the shutdown (os.exit's status).
    void QuitWithStatus(int exitStatus);
    // The status the program ends with when the loop ends: 0 unless a quit gave another.
    int ExitStatus();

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
