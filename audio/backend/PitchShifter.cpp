#include "audio/backend/PitchShifter.h"

#include <cmath>

namespace AudioBackend
{
    PitchShifter::PitchShifter() : line(Size, 0.0f) {}

    void PitchShifter::Reset()
    {
        std::fill(line.begin(), line.end(), 0.0f);
        write = 0;
        delay = 0.0f;
    }

    void PitchShifter::Process(float* samples, int count, float factor)
    {
        constexpr float W = static_cast<float>(Window);
        constexpr float Half = W * 0.5f;
        constexpr float Slope = 2.0f / W;
        constexpr int Mask = Size - 1;
        const float glide = 1.0f - factor;
        float* buffer = line.data();
        int w = write;
        float d = delay;

        for (int i = 0; i < count; ++i)
        {
            buffer[w] = samples[i];

            // Read position w - d, split into whole and fractional parts. The second tap lies
            // half a window (a whole number of samples) away, so it shares the fraction.
            const float r = static_cast<float>(w + Size) - d;
            const int whole = static_cast<int>(r);
            const float f = r - static_cast<float>(whole);
            const int other = whole + (d < Half ? -Window / 2 : Window / 2);
            const float a1 = buffer[whole & Mask], b1 = buffer[(whole + 1) & Mask];
            const float a2 = buffer[other & Mask], b2 = buffer[(other + 1) & Mask];
            const float s1 = a1 + f * (b1 - a1);
            const float s2 = a2 + f * (b2 - a2);

            // Triangular windows, 0 at delays 0 and W (where the taps jump) and 1 half-way; the
            // second tap's is the complement.
            const float g1 = 1.0f - std::fabs(d * Slope - 1.0f);
            samples[i] = s2 + g1 * (s1 - s2);

            d += glide;
            d -= d >= W ? W : 0.0f;
            d += d < 0.0f ? W : 0.0f;
            w = (w + 1) & Mask;
        }
        write = w;
        delay = d;
    }
} // namespace AudioBackend
