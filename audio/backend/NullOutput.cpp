/*
 * Stands in for a sound device: Start keeps the mix callback and the time, and a Clocked Update
 * mixes as many stereo frames as the steady clock has moved on, then drops them.
 */
#include <algorithm>
#include <chrono>
#include <vector>

#include "audio/backend/AudioOutput.h"

namespace AudioBackend
{
    namespace
    {
        double Now()
        {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        }
    } // namespace

    NullOutput::NullOutput(Pace pace, int sampleRate) : pace(pace), sampleRate(sampleRate) {}

    void NullOutput::Start(MixFunction function)
    {
        mix = std::move(function);
        lastTime = Now();
    }

    void NullOutput::Stop()
    {
        mix = nullptr;
    }

    void NullOutput::Update()
    {
        if (pace != Pace::Clocked || !mix)
            return;
        const double now = Now();
        // A long stall (loading) skips ahead by at most a quarter of a second.
        const double elapsed = std::min(now - lastTime, 0.25);
        const int frames = static_cast<int>(elapsed * sampleRate);
        if (frames <= 0)
            return;
        // Moves on by the whole frames mixed, so the cut-off fraction carries over: 10.01 ms at
        // 44100 Hz mixes 441 frames and leaves 0.01 ms.
        lastTime += static_cast<double>(frames) / sampleRate;
        if (now - lastTime > 0.25)
            lastTime = now;
        static thread_local std::vector<float> scratch;
        scratch.resize(static_cast<std::size_t>(frames) * 2);
        mix(scratch.data(), frames);
    }
} // namespace AudioBackend
