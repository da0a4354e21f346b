#pragma once
#include <vector>

namespace AudioBackend
{
    // Shifts the pitch of one channel by a factor while keeping its length: two read taps glide
    // through a delay line at (1 - factor) samples per sample, half a window apart, each faded
    // in and out with a triangular window so that their sum keeps the level.
    class PitchShifter
    {
    public:
        // The window in samples: longer keeps low notes cleaner, shorter smears transients less.
        static constexpr int Window = 2048;

        PitchShifter();
        void Reset();
        void Process(float* samples, int count, float factor);
        // `lanes` shifters on independent sample runs, side by side in vector lanes (eight or four at
        // a time), each with the very arithmetic of Process: one shifter alone spends most of its
        // time on bookkeeping that a vector does for several.
        static void ProcessLanes(PitchShifter* const* shifters, float* const* samples, const float* factors, int lanes,
                                 int count);

    private:
        static constexpr int Size = 4096; // power of two above the window
        std::vector<float> line;          // Size samples, then a copy of the first (so neighbours load as a pair)
        int write = 0;
        float delay = 0.0f; // of the first tap, in [0, Window)
    };
} // namespace AudioBackend
