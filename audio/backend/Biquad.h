#pragma once

namespace AudioBackend
{
    // A second-order Butterworth low- or high-pass filter (12 dB per octave beyond the cutoff,
    // -3 dB at the cutoff) for one channel, in direct form I: the feedback path is one multiply
    // and one subtract long, the rest is computed off it.
    class Biquad
    {
    public:
        enum class Kind
        {
            LowPass,
            HighPass
        };

        void Configure(Kind kind, float cutoffHz, float sampleRate);
        void Reset() { x1 = x2 = y1 = y2 = 0.0f; }
        void Process(float* samples, int count);
        // first then second over the same samples, in one pass: the two feedback chains overlap.
        static void ProcessPair(Biquad& first, Biquad& second, float* samples, int count);
        // `lanes` filter pairs on independent sample runs, side by side in vector lanes (eight or four
        // at a time), each with the very arithmetic of ProcessPair: one pair's feedback chain leaves
        // the processor idle most of the time.
        static void ProcessPairLanes(Biquad* const* first, Biquad* const* second, float* const* samples, int lanes,
                                     int count);

    private:
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
} // namespace AudioBackend
