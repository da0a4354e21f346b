/*
 * Drives the main loop over a list of registered systems and keeps that list, the quit flag and
 * the timing in one process-wide state. Systems are added first and started by Init in list order.
 * Run then repeats the per-frame phases, measures the frame and spends the accumulated time in
 * fixed steps of 1/60 second until the quit flag is set, after which the started systems are shut
 * down in reverse order. The Time functions read the same state, so they answer with what the loop
 * last stored.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/Profiler.h"
#include "engine/System.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/QuitSignals.h"

namespace
{
    struct EngineState
    {
        std::vector<System*> systems;
        bool quit = false;
        int exitStatus = 0;
        // Real seconds, unscaled. It is measured after the update phases, so Update sees the
        // previous frame's length and the fixed steps see the current one's.
        float deltaTime = 0.0f;
        float timeSinceStartup = 0.0f;
        float timeScale = 1.0f;
        std::function<std::int64_t()> clock;
    };

    EngineState& State()
    {
        static EngineState state;
        return state;
    }

    std::int64_t Now()
    {
        // An empty clock means the steady clock, which does not jump when the system time is
        // changed.
        auto& clock = State().clock;
        if (clock)
            return clock();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Ends a profiler sample even when the phase throws.
    struct ScopedSample
    {
        explicit ScopedSample(const std::string& name) { Profiler::ProfileBegin(name.c_str()); }
        ~ScopedSample() { Profiler::ProfileEnd(); }
    };

    // One phase over every system; a standard exception skips the rest of this phase only.
    template <typename Call>
    void RunPhase(Call&& call)
    {
        try
        {
            // The list must stay unchanged during this walk: a push_back from inside a phase could
            // reallocate the vector under the loop.
            for (System* system : State().systems)
                call(*system);
        }
        catch (const std::exception& e)
        {
            LogError("%s", e.what());
        }
    }
}

namespace Engine
{
    // Systems are told apart by name, so a second object with a listed name is refused. The
    // pointer is kept without ownership and must stay valid while it is listed.
    void AddSystem(System* system)
    {
        auto& systems = State().systems;
        for (System* listed : systems)
        {
            if (listed->name == system->name)
            {
                LogWarning("Cannot add systems that already have been added to the engine. System: %s",
                           system->name.c_str());
                return;
            }
        }
        // Taken before the push, so it equals the system's position: the first one gets 0.
        system->index = static_cast<int>(systems.size());
        systems.push_back(system);
    }

    bool Init()
    {
        State().quit = false;
        State().exitStatus = 0;
        Time::SetTimeScale(1.0f);
        bool result = true;
        for (System* system : State().systems)
        {
            if (system->started)
                continue;
            // Set before the call, so a system whose start fails still gets its Shutdown.
            system->started = true;
            // Startup stands left of the && so that it runs even after an earlier system has
            // failed.
            result = system->Startup() && result;
        }
        return result;
    }

    void Run()
    {
        auto& state = State();
        std::int64_t last = Now();
        double accumulator = 0.0;
        state.timeSinceStartup = 0.0f;

        while (!state.quit)
        {
            RunPhase([](System& s) { s.PreUpdate(); });
            RunPhase([](System& s) {
                ScopedSample sample(s.name + " Update");
                s.Update();
            });
            RunPhase([](System& s) { s.PostUpdate(); });

            const std::int64_t now = Now();
            state.deltaTime = static_cast<float>(now - last) / 1000000000.0f;
            last = Now();
            // Time shorter than a step is carried over: a 0.04 s frame runs two steps of about
            // 0.0167 s and leaves about 0.0067 s for the next frame.
            accumulator += static_cast<double>(state.deltaTime);

            // The steps below simulate the frame just polled: taps seen at its poll get their steps.
            int steps = 0;
            // Counted by the same repeated subtraction as the loop below, so rounding cannot make
            // the announced count differ from the steps run.
            for (double left = accumulator; left >= FixedStepWide; left -= FixedStepWide)
                ++steps;
            Input::BeginFixedSteps(steps);
            while (accumulator >= FixedStepWide)
            {
                RunPhase([](System& s) {
                    ScopedSample sample(s.name + " FixedUpdate");
                    s.PreFixedUpdate();
                });
                RunPhase([](System& s) { s.FixedUpdate(); });
                RunPhase([](System& s) { s.PostFixedUpdate(); });
                Input::EndFixedStep();
                accumulator -= FixedStepWide;
            }
            state.timeSinceStartup += state.deltaTime;
        }
        Shutdown();
    }

    // Going backwards lets a system still use those added before it. Clearing the started flag
    // makes a second call pass over systems already shut down.
    void Shutdown()
    {
        Platform::DisplayStep("shutdown");
        auto& systems = State().systems;
        for (auto it = systems.rbegin(); it != systems.rend(); ++it)
        {
            if ((*it)->started)
            {
                // A repeated quit signal tells a slow step from a stuck one by this.
                Platform::NoteQuitProgress();
                (*it)->Shutdown();
                (*it)->started = false;
            }
        }
    }

    void Quit() { State().quit = true; }
    void QuitWithStatus(int exitStatus)
    {
        State().quit = true;
        State().exitStatus = exitStatus;
    }
    int ExitStatus() { return State().exitStatus; }
    bool IsQuitting() { return State().quit; }
    void SetQuit(bool quit) { State().quit = quit; }
    const std::vector<System*>& GetSystems() { return State().systems; }

    void SetClock(std::function<std::int64_t()> nowNanoseconds) { State().clock = std::move(nowNanoseconds); }

    void ResetForTests()
    {
        // The listed systems may already be gone (test locals), so they are only forgotten.
        auto& state = State();
        state.systems.clear();
        state.quit = false;
        state.exitStatus = 0;
        state.deltaTime = 0.0f;
        state.timeSinceStartup = 0.0f;
        state.timeScale = 1.0f;
        state.clock = nullptr;
    }
}

namespace Time
{
    // A negative scale or not-a-number fails the comparison and becomes 0.
    void SetTimeScale(float scale) { State().timeScale = (scale >= 0.0f) ? scale : 0.0f; }
    float GetTimeScale() { return State().timeScale; }
    // Scale 2 on a 0.6 s frame gives 1.2, which is cut to 1 second.
    float deltaTime() { return std::clamp(State().timeScale * State().deltaTime, 0.0f, 1.0f); }
    // The scale changes the length of a step, not how many run: at 0 the steps go on with zero
    // time.
    float fixedDeltaTime() { return State().timeScale * Engine::FixedStep; }
    float unscaledDeltaTime() { return State().deltaTime; }
    float unscaledFixedDeltaTime() { return Engine::FixedStep; }
    float timeSinceStartup() { return State().timeSinceStartup; }
}
