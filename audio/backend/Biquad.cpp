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
        // Locals: the samples could alias the members as far as the compiler knows.
        const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
        float px1 = x1, px2 = x2, py1 = y1, py2 = y2;
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            const float y = (c0 * x + c1 * px1 + c2 * px2 - d2 * py2) - d1 * py1;
            px2 = px1;
            px1 = x;
            py2 = py1;
            py1 = y;
            samples[i] = y;
        }
        x1 = px1;
        x2 = px2;
        y1 = py1;
        y2 = py2;
    }

    void Biquad::ProcessPair(Biquad& f, Biquad& g, float* samples, int count)
    {
        const float f0 = f.b0, f1 = f.b1, f2 = f.b2, fa1 = f.a1, fa2 = f.a2;
        const float g0 = g.b0, g1 = g.b1, g2 = g.b2, ga1 = g.a1, ga2 = g.a2;
        float fx1 = f.x1, fx2 = f.x2, fy1 = f.y1, fy2 = f.y2;
        float gx1 = g.x1, gx2 = g.x2, gy1 = g.y1, gy2 = g.y2;
        for (int i = 0; i < count; ++i)
        {
            const float x = samples[i];
            const float u = (f0 * x + f1 * fx1 + f2 * fx2 - fa2 * fy2) - fa1 * fy1;
            fx2 = fx1;
            fx1 = x;
            fy2 = fy1;
            fy1 = u;
            const float y = (g0 * u + g1 * gx1 + g2 * gx2 - ga2 * gy2) - ga1 * gy1;
            gx2 = gx1;
            gx1 = u;
            gy2 = gy1;
            gy1 = y;
            samples[i] = y;
        }
        f.x1 = fx1;
        f.x2 = fx2;
        f.y1 = fy1;
        f.y2 = fy2;
        g.x1 = gx1;
        g.x2 = gx2;
        g.y1 = gy1;
        g.y2 = gy2;
    }
} // namespace AudioBackend
