#include "audio/backend/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace AudioBackend
{
    void Biquad::Configure(Kind kind, float cutoffHz, float sampleRate)
    {
        // Keep the cutoff below the output's Nyquist limit, where the design stays stable.
        const double fc = std::clamp(static_cast<double>(cutoffHz), 1.0, 0.49 * sampleRate);
        const double w0 = 2.0 * std::numbers::pi * fc / sampleRate;
        const double cosine = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * std::numbers::sqrt2 / 2.0); // Q = 1/sqrt(2)
        const double a0 = 1.0 + alpha;
        double nb0, nb1;
        if (kind == Kind::LowPass)
        {
            nb0 = (1.0 - cosine) / 2.0;
            nb1 = 1.0 - cosine;
        }
        else
        {
            nb0 = (1.0 + cosine) / 2.0;
            nb1 = -(1.0 + cosine);
        }
        b0 = static_cast<float>(nb0 / a0);
        b1 = static_cast<float>(nb1 / a0);
        b2 = b0;
        a1 = static_cast<float>(-2.0 * cosine / a0);
        a2 = static_cast<float>((1.0 - alpha) / a0);
    }

    void Biquad::Process(float* samples, int count)
    {
        float s1 = z1, s2 = z2;
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            samples[i] = y;
        }
        z1 = s1;
        z2 = s2;
    }
}
