#pragma once

namespace AudioBackend
{
    // A second-order Butterworth low- or high-pass filter (12 dB per octave beyond the cutoff,
    // -3 dB at the cutoff), transposed direct form II, for one channel.
    class Biquad
    {
    public:
        enum class Kind
        {
            LowPass,
            HighPass
        };

        void Configure(Kind kind, float cutoffHz, float sampleRate);
        void Reset() { z1 = z2 = 0.0f; }
        void Process(float* samples, int count);

    private:
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;
    };
}
