#include "audio/backend/PitchShifter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace AudioBackend
{
    PitchShifter::PitchShifter() : line(Size + 1, 0.0f) {}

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
            if (w == 0)
                buffer[Size] = samples[i];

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

    void PitchShifter::ProcessLanes(PitchShifter* const* shifters, float* const* samples, const float* factors,
                                    int count)
    {
#if defined(__SSE2__)
        // Runs no longer than this join the lines before any tap reads them without overwriting
        // a sample still to be read (taps reach back a whole window).
        constexpr int Run = 1024;
        if (count > Run)
        {
            float* rest[Lanes];
            for (int l = 0; l < Lanes; ++l)
                rest[l] = samples[l] + Run;
            ProcessLanes(shifters, samples, factors, Run);
            ProcessLanes(shifters, rest, factors, count - Run);
            return;
        }
        // Process's loop with one lane per shifter; every lane takes the same operations in the
        // same order, so each gives what Process would.
        constexpr int Mask = Size - 1;
        float* line[Lanes];
        int at[Lanes];
        alignas(16) int writes[Lanes];
        alignas(16) float delays[Lanes], glides[Lanes];
        for (int l = 0; l < Lanes; ++l)
        {
            line[l] = shifters[l]->line.data();
            writes[l] = at[l] = shifters[l]->write;
            delays[l] = shifters[l]->delay;
            glides[l] = 1.0f - factors[l];
        }
        const __m128 w = _mm_set1_ps(static_cast<float>(Window));
        const __m128 half = _mm_set1_ps(static_cast<float>(Window) * 0.5f);
        const __m128 slope = _mm_set1_ps(2.0f / static_cast<float>(Window));
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 zero = _mm_setzero_ps();
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128i size = _mm_set1_epi32(Size);
        const __m128i mask = _mm_set1_epi32(Mask);
        const __m128i oneInt = _mm_set1_epi32(1);
        const __m128i back = _mm_set1_epi32(-Window / 2);
        const __m128i ahead = _mm_set1_epi32(Window / 2);
        const __m128 glide = _mm_load_ps(glides);
        __m128 d = _mm_load_ps(delays);
        __m128i wi = _mm_load_si128(reinterpret_cast<const __m128i*>(writes));
        float* const s0 = samples[0];
        float* const s1 = samples[1];
        float* const s2 = samples[2];
        float* const s3 = samples[3];

        // One step of every lane: the taps are read (the input is already in the line).
        const auto step = [&]()
        {
            const __m128 r = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(wi, size)), d);
            const __m128i whole = _mm_cvttps_epi32(r);
            const __m128 f = _mm_sub_ps(r, _mm_cvtepi32_ps(whole));
            const __m128i early = _mm_castps_si128(_mm_cmplt_ps(d, half));
            const __m128i other =
                _mm_add_epi32(whole, _mm_or_si128(_mm_and_si128(early, back), _mm_andnot_si128(early, ahead)));
            alignas(16) int first[Lanes], second[Lanes];
            _mm_store_si128(reinterpret_cast<__m128i*>(first), _mm_and_si128(whole, mask));
            _mm_store_si128(reinterpret_cast<__m128i*>(second), _mm_and_si128(other, mask));
            // Each tap's two neighbours in one load: the line's extra element mirrors its first.
            const auto pairs = [&](const int* index, __m128& a, __m128& b)
            {
                const __m128 p01 = _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(line[0] + index[0])),
                                                reinterpret_cast<const __m64*>(line[1] + index[1]));
                const __m128 p23 = _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(line[2] + index[2])),
                                                reinterpret_cast<const __m64*>(line[3] + index[3]));
                a = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
                b = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
            };
            __m128 a1, b1, a2, b2;
            pairs(first, a1, b1);
            pairs(second, a2, b2);
            const __m128 t1 = _mm_add_ps(a1, _mm_mul_ps(f, _mm_sub_ps(b1, a1)));
            const __m128 t2 = _mm_add_ps(a2, _mm_mul_ps(f, _mm_sub_ps(b2, a2)));
            const __m128 g1 = _mm_sub_ps(one, _mm_and_ps(_mm_sub_ps(_mm_mul_ps(d, slope), one), magnitude));
            const __m128 out = _mm_add_ps(t2, _mm_mul_ps(g1, _mm_sub_ps(t1, t2)));

            d = _mm_add_ps(d, glide);
            d = _mm_sub_ps(d, _mm_and_ps(_mm_cmpge_ps(d, w), w));
            d = _mm_add_ps(d, _mm_and_ps(_mm_cmplt_ps(d, zero), w));
            wi = _mm_and_si128(_mm_add_epi32(wi, oneInt), mask);
            return out;
        };

        // The whole run joins each line first. A step reads at most one sample ahead of its own, and
        // only with a weight of exactly 0, so the outputs stay those of Process.
        for (int l = 0; l < Lanes; ++l)
        {
            const int first = std::min(count, Size - at[l]);
            std::copy(samples[l], samples[l] + first, line[l] + at[l]);
            std::copy(samples[l] + first, samples[l] + count, line[l]);
            line[l][Size] = line[l][0];
            at[l] = (at[l] + count) & Mask;
        }

        int i = 0;
        // Four steps at a time, their outputs transposed back into the lanes' runs.
        for (; i + 4 <= count; i += 4)
        {
            __m128 r0 = step(), r1 = step(), r2 = step(), r3 = step();
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(s0 + i, r0);
            _mm_storeu_ps(s1 + i, r1);
            _mm_storeu_ps(s2 + i, r2);
            _mm_storeu_ps(s3 + i, r3);
        }
        for (; i < count; ++i)
        {
            alignas(16) float out[Lanes];
            _mm_store_ps(out, step());
            s0[i] = out[0];
            s1[i] = out[1];
            s2[i] = out[2];
            s3[i] = out[3];
        }
        _mm_store_ps(delays, d);
        for (int l = 0; l < Lanes; ++l)
        {
            shifters[l]->write = at[l];
            shifters[l]->delay = delays[l];
        }
#else
        for (int l = 0; l < Lanes; ++l)
            shifters[l]->Process(samples[l], count, factors[l]);
#endif
    }
} // namespace AudioBackend
