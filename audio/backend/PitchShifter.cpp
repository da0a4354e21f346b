/*
 * Shifts pitch by writing samples into a circular line and reading them back through two taps
 * whose delay slides, cross-fading so that neither tap is heard when it jumps. Process does this
 * for one shifter, sample by sample. ProcessLanes does it for many: it gathers their state into
 * arrays, writes a run of samples into each line, then lets TapsEight, TapsFour and TapsOne read
 * the outputs. The kernels repeat the arithmetic of Process in the same order, so a change to one
 * must be made in all of them. Line, write position and delay carry over between calls.
 */
#include "audio/backend/PitchShifter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace AudioBackend
{
    namespace
    {
        constexpr int Size = 4096; // PitchShifter::Size
        // Size is a power of two, so `& Mask` wraps a position round the line.
        constexpr int Mask = Size - 1;
        constexpr int Window = PitchShifter::Window;

        // The taps of Process over `count` samples already in the lines, for lanes of shifters side
        // by side: `writes` are the lines' write positions at the run's start, `delays` are carried
        // on. Each lane takes Process's operations in Process's order.
        struct Taps
        {
            // Each array has one entry per lane; a kernel uses the first one, four or eight of
            // them.
            float* const* lines;
            const int* writes;
            float* delays;
            const float* glides;
            float* const* samples;
        };

        // Takes the lanes left over from the wider kernels. It is the loop of Process without the
        // write, as ProcessLanes has already put the run into the line.
        void TapsOne(const Taps& t, int count)
        {
            constexpr float W = static_cast<float>(Window);
            constexpr float Half = W * 0.5f;
            constexpr float Slope = 2.0f / W;
            const float* buffer = t.lines[0];
            float* samples = t.samples[0];
            const float glide = t.glides[0];
            int w = t.writes[0];
            float d = t.delays[0];
            for (int i = 0; i < count; ++i)
            {
                // Adding Size keeps the position positive, so that the cast rounds down: with w =
                // 10 and d = 100.25, r is 4005.75, whole 4005 and f 0.75, a point three quarters
                // of the way from sample 4005 to 4006.
                const float r = static_cast<float>(w + Size) - d;
                const int whole = static_cast<int>(r);
                const float f = r - static_cast<float>(whole);
                // Steps to the older side in the first half of the window and to the newer side in
                // the second, so both delays stay inside the window: d = W/4 pairs with 3W/4, and
                // 3W/4 with W/4.
                const int other = whole + (d < Half ? -Window / 2 : Window / 2);
                const float a1 = buffer[whole & Mask], b1 = buffer[(whole + 1) & Mask];
                const float a2 = buffer[other & Mask], b2 = buffer[(other + 1) & Mask];
                const float s1 = a1 + f * (b1 - a1);
                const float s2 = a2 + f * (b2 - a2);
                const float g1 = 1.0f - std::fabs(d * Slope - 1.0f);
                // The two weights add up to 1, so a steady signal keeps its level: at d = W/4, g1
                // is 0.5 and the taps count equally.
                samples[i] = s2 + g1 * (s1 - s2);
                d += glide;
                d -= d >= W ? W : 0.0f;
                d += d < 0.0f ? W : 0.0f;
                w = (w + 1) & Mask;
            }
            t.delays[0] = d;
        }

#if defined(__SSE2__)
        // Four lanes' neighbour pairs at the given positions: a at the position, b after it (the
        // line's extra element mirrors its first, so a pair is one load).
        inline void Pairs(float* const* lines, const int* at, __m128& a, __m128& b)
        {
            const __m128 none = _mm_setzero_ps();
            const __m128 p01 = _mm_loadh_pi(_mm_loadl_pi(none, reinterpret_cast<const __m64*>(lines[0] + at[0])),
                                            reinterpret_cast<const __m64*>(lines[1] + at[1]));
            const __m128 p23 = _mm_loadh_pi(_mm_loadl_pi(none, reinterpret_cast<const __m64*>(lines[2] + at[2])),
                                            reinterpret_cast<const __m64*>(lines[3] + at[3]));
            // p01 holds a0 b0 a1 b1 and p23 holds a2 b2 a3 b3: the even places make `a`, the odd
            // ones `b`.
            a = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
            b = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
        }

        // Runs TapsOne's loop on four lanes at once. Lanes may differ in position and delay, so
        // each choice is made with a mask instead of a branch.
        void TapsFour(const Taps& t, int count)
        {
            const __m128 w = _mm_set1_ps(static_cast<float>(Window));
            const __m128 half = _mm_set1_ps(static_cast<float>(Window) * 0.5f);
            const __m128 slope = _mm_set1_ps(2.0f / static_cast<float>(Window));
            const __m128 one = _mm_set1_ps(1.0f);
            const __m128 zero = _mm_setzero_ps();
            // Clears the sign bit, which is what fabs does.
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
            const __m128i size = _mm_set1_epi32(Size);
            const __m128i mask = _mm_set1_epi32(Mask);
            const __m128i oneInt = _mm_set1_epi32(1);
            const __m128i back = _mm_set1_epi32(-Window / 2);
            const __m128i ahead = _mm_set1_epi32(Window / 2);
            const __m128 glide = _mm_loadu_ps(t.glides);
            __m128 d = _mm_loadu_ps(t.delays);
            __m128i wi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.writes));
            float* const s0 = t.samples[0];
            float* const s1 = t.samples[1];
            float* const s2 = t.samples[2];
            float* const s3 = t.samples[3];
            const auto step = [&]()
            {
                const __m128 r = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(wi, size)), d);
                const __m128i whole = _mm_cvttps_epi32(r);
                const __m128 f = _mm_sub_ps(r, _mm_cvtepi32_ps(whole));
                // All ones in lanes where d < half, else zero; it picks `back` or `ahead` for each
                // lane.
                const __m128i early = _mm_castps_si128(_mm_cmplt_ps(d, half));
                const __m128i other =
                    _mm_add_epi32(whole, _mm_or_si128(_mm_and_si128(early, back), _mm_andnot_si128(early, ahead)));
                // SSE2 cannot load from four separate indices, so the positions go through memory,
                // aligned for the store.
                alignas(16) int first[4], second[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(first), _mm_and_si128(whole, mask));
                _mm_store_si128(reinterpret_cast<__m128i*>(second), _mm_and_si128(other, mask));
                __m128 a1, b1, a2, b2;
                Pairs(t.lines, first, a1, b1);
                Pairs(t.lines, second, a2, b2);
                const __m128 t1 = _mm_add_ps(a1, _mm_mul_ps(f, _mm_sub_ps(b1, a1)));
                const __m128 t2 = _mm_add_ps(a2, _mm_mul_ps(f, _mm_sub_ps(b2, a2)));
                const __m128 g1 = _mm_sub_ps(one, _mm_and_ps(_mm_sub_ps(_mm_mul_ps(d, slope), one), magnitude));
                const __m128 out = _mm_add_ps(t2, _mm_mul_ps(g1, _mm_sub_ps(t1, t2)));
                d = _mm_add_ps(d, glide);
                // The mask leaves either w or 0 to subtract, the same choice as the scalar `d >= W
                // ? W : 0`.
                d = _mm_sub_ps(d, _mm_and_ps(_mm_cmpge_ps(d, w), w));
                d = _mm_add_ps(d, _mm_and_ps(_mm_cmplt_ps(d, zero), w));
                wi = _mm_and_si128(_mm_add_epi32(wi, oneInt), mask);
                return out;
            };
            int i = 0;
            // Four steps at a time, their outputs transposed back into the lanes' runs.
            for (; i + 4 <= count; i += 4)
            {
                // Declarators are evaluated left to right, so the steps stay in time order. Each
                // result holds one moment of four lanes; after the transpose r0 holds four
                // successive samples of lane 0.
                __m128 r0 = step(), r1 = step(), r2 = step(), r3 = step();
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(s0 + i, r0);
                _mm_storeu_ps(s1 + i, r1);
                _mm_storeu_ps(s2 + i, r2);
                _mm_storeu_ps(s3 + i, r3);
            }
            for (; i < count; ++i)
            {
                alignas(16) float out[4];
                _mm_store_ps(out, step());
                s0[i] = out[0];
                s1[i] = out[1];
                s2[i] = out[2];
                s3[i] = out[3];
            }
            // Only the delays go back; ProcessLanes has already moved the write positions on.
            _mm_storeu_ps(t.delays, d);
        }
#endif

#if defined(__SSE2__) && defined(__GNUC__)
#define MARROWFEN_EIGHT_LANES 1
// Compiles just these functions for AVX2, so the rest of the file still runs on processors without
// it. The helpers are inlined into TapsEight, which has the same target.
#define MARROWFEN_AVX2 __attribute__((target("avx2"), always_inline)) inline
        // TapsFour's state with eight lanes in AVX2 registers, where the processor has them. No
        // fused multiply-add: each operation rounds as the scalar one does.
        struct EightLanes
        {
            __m256 d, glide;
            __m256i wi;
            float* const* lines;

            // Neighbour pairs as in Pairs: lanes 0, 1, 4, 5 in `low`, 2, 3, 6, 7 in `high`.
            MARROWFEN_AVX2 void Pairs(const int* at, __m256& a, __m256& b) const
            {
                const __m128 none = _mm_setzero_ps();
                __m128 p[4];
                for (int k = 0; k < 4; ++k)
                    p[k] = _mm_loadh_pi(_mm_loadl_pi(none, reinterpret_cast<const __m64*>(lines[2 * k] + at[2 * k])),
                                        reinterpret_cast<const __m64*>(lines[2 * k + 1] + at[2 * k + 1]));
                // The 256-bit shuffle works within each 128-bit half. With lanes 0, 1 beside 4, 5
                // and 2, 3 beside 6, 7, the results come out in order from lane 0 to 7.
                const __m256 low = _mm256_insertf128_ps(_mm256_castps128_ps256(p[0]), p[2], 1);
                const __m256 high = _mm256_insertf128_ps(_mm256_castps128_ps256(p[1]), p[3], 1);
                a = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
                b = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
            }

            // Gives the next sample of each lane and moves `d` and `wi` on, so calls must follow
            // the order of the samples.
            MARROWFEN_AVX2 __m256 Step()
            {
                const __m256 w = _mm256_set1_ps(static_cast<float>(Window));
                const __m256 one = _mm256_set1_ps(1.0f);
                const __m256i mask = _mm256_set1_epi32(Mask);
                const __m256i oneInt = _mm256_set1_epi32(1);
                const __m256 r = _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(wi, _mm256_set1_epi32(Size))), d);
                const __m256i whole = _mm256_cvttps_epi32(r);
                const __m256 f = _mm256_sub_ps(r, _mm256_cvtepi32_ps(whole));
                const __m256i early = _mm256_castps_si256(
                    _mm256_cmp_ps(d, _mm256_set1_ps(static_cast<float>(Window) * 0.5f), _CMP_LT_OS));
                const __m256i other =
                    _mm256_add_epi32(whole, _mm256_or_si256(_mm256_and_si256(early, _mm256_set1_epi32(-Window / 2)),
                                                            _mm256_andnot_si256(early, _mm256_set1_epi32(Window / 2))));
                alignas(32) int first[8], second[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(first), _mm256_and_si256(whole, mask));
                _mm256_store_si256(reinterpret_cast<__m256i*>(second), _mm256_and_si256(other, mask));
                __m256 a1, b1, a2, b2;
                Pairs(first, a1, b1);
                Pairs(second, a2, b2);
                const __m256 t1 = _mm256_add_ps(a1, _mm256_mul_ps(f, _mm256_sub_ps(b1, a1)));
                const __m256 t2 = _mm256_add_ps(a2, _mm256_mul_ps(f, _mm256_sub_ps(b2, a2)));
                const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
                const __m256 slope = _mm256_set1_ps(2.0f / static_cast<float>(Window));
                const __m256 g1 =
                    _mm256_sub_ps(one, _mm256_and_ps(_mm256_sub_ps(_mm256_mul_ps(d, slope), one), magnitude));
                const __m256 out = _mm256_add_ps(t2, _mm256_mul_ps(g1, _mm256_sub_ps(t1, t2)));
                d = _mm256_add_ps(d, glide);
                d = _mm256_sub_ps(d, _mm256_and_ps(_mm256_cmp_ps(d, w, _CMP_GE_OS), w));
                d = _mm256_add_ps(d, _mm256_and_ps(_mm256_cmp_ps(d, _mm256_setzero_ps(), _CMP_LT_OS), w));
                wi = _mm256_and_si256(_mm256_add_epi32(wi, oneInt), mask);
                return out;
            }
        };

        // May be called only where HasEightLanes answers true; elsewhere its instructions would
        // fault.
        __attribute__((target("avx2"))) void TapsEight(const Taps& t, int count)
        {
            EightLanes lanes{_mm256_loadu_ps(t.delays), _mm256_loadu_ps(t.glides),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t.writes)), t.lines};
            int i = 0;
            // Four steps at a time; each half of the lanes is transposed back into its runs.
            for (; i + 4 <= count; i += 4)
            {
                const __m256 r0 = lanes.Step(), r1 = lanes.Step(), r2 = lanes.Step(), r3 = lanes.Step();
                // The lower half of each step holds lanes 0 to 3, the upper half lanes 4 to 7.
                __m128 q0 = _mm256_castps256_ps128(r0), q1 = _mm256_castps256_ps128(r1);
                __m128 q2 = _mm256_castps256_ps128(r2), q3 = _mm256_castps256_ps128(r3);
                _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
                _mm_storeu_ps(t.samples[0] + i, q0);
                _mm_storeu_ps(t.samples[1] + i, q1);
                _mm_storeu_ps(t.samples[2] + i, q2);
                _mm_storeu_ps(t.samples[3] + i, q3);
                q0 = _mm256_extractf128_ps(r0, 1);
                q1 = _mm256_extractf128_ps(r1, 1);
                q2 = _mm256_extractf128_ps(r2, 1);
                q3 = _mm256_extractf128_ps(r3, 1);
                _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
                _mm_storeu_ps(t.samples[4] + i, q0);
                _mm_storeu_ps(t.samples[5] + i, q1);
                _mm_storeu_ps(t.samples[6] + i, q2);
                _mm_storeu_ps(t.samples[7] + i, q3);
            }
            for (; i < count; ++i)
            {
                alignas(32) float out[8];
                _mm256_store_ps(out, lanes.Step());
                for (int l = 0; l < 8; ++l)
                    t.samples[l][i] = out[l];
            }
            _mm256_storeu_ps(t.delays, lanes.d);
        }
#undef MARROWFEN_AVX2

        bool HasEightLanes()
        {
            // The processor is asked once and the answer kept.
            static const bool has = __builtin_cpu_supports("avx2");
            return has;
        }
#endif
    } // namespace

    // The extra element lets the vector kernels load a sample and its neighbour at position Size -
    // 1 without wrapping.
    PitchShifter::PitchShifter() : line(Size + 1, 0.0f) {}

    // Clears the line as well, or the taps would replay old sound. At delay 0 only the second tap
    // counts, so with a factor of 1 the output is the input half a window late.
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
        // How far the delay moves per sample. A factor of 2 gives -1: the delay shrinks by one
        // while the write position gains one, so the read moves two samples per step, an octave
        // up. A factor of 0.5 gives 0.5, an octave down.
        const float glide = 1.0f - factor;
        float* buffer = line.data();
        int w = write;
        float d = delay;

        for (int i = 0; i < count; ++i)
        {
            // Written before the taps read, since at delay 0 the first tap reads this very sample.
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
            // Brings d back into the window, which takes one wrap as long as the glide is no
            // larger than the window. A d just below 0 can round up to W itself, where g1 is 0.
            d -= d >= W ? W : 0.0f;
            d += d < 0.0f ? W : 0.0f;
            w = (w + 1) & Mask;
        }
        write = w;
        delay = d;
    }

    // Works in place and gives each lane what Process would. A shifter may appear only once: two
    // lanes would write to the same line, and the last would overwrite the other's delay.
    void PitchShifter::ProcessLanes(PitchShifter* const* shifters, float* const* samples, const float* factors,
                                    int lanes, int count)
    {
        // A run no longer than this joins the lines before any tap reads them without overwriting a
        // sample still to be read (taps reach back a whole window).
        constexpr int Run = 1024;
        // Lanes per call: the batch that gathers them holds no more.
        constexpr int MaxLanes = 64;
        if (lanes > MaxLanes)
        {
            // 150 lanes go as 64, 64 and 22.
            ProcessLanes(shifters, samples, factors, MaxLanes, count);
            ProcessLanes(shifters + MaxLanes, samples + MaxLanes, factors + MaxLanes, lanes - MaxLanes, count);
            return;
        }
        float* lines[MaxLanes];
        int writes[MaxLanes];
        float delays[MaxLanes], glides[MaxLanes];
        float* runs[MaxLanes];
        for (int l = 0; l < lanes; ++l)
        {
            lines[l] = shifters[l]->line.data();
            delays[l] = shifters[l]->delay;
            glides[l] = 1.0f - factors[l];
        }
        for (int done = 0; done < count; done += Run)
        {
            const int n = std::min(Run, count - done);
            // The run joins each line first. A step reads at most one sample ahead of its own, and
            // only with a weight of exactly 0, so the outputs stay those of Process.
            for (int l = 0; l < lanes; ++l)
            {
                PitchShifter& shifter = *shifters[l];
                runs[l] = samples[l] + done;
                // The kernels start from the position before the run, so it is saved before the
                // shifter's own moves on.
                writes[l] = shifter.write;
                // Splits the copy where the line ends: from write position 3600 a run of 1024 puts
                // 496 samples at the end and 528 at the front.
                const int first = std::min(n, Size - shifter.write);
                std::copy(runs[l], runs[l] + first, lines[l] + shifter.write);
                std::copy(runs[l] + first, runs[l] + n, lines[l]);
                // The copy may have changed element 0, so its mirror is renewed before a kernel
                // reads it. Process leaves the mirror alone, as it wraps both indices.
                lines[l][Size] = lines[l][0];
                shifter.write = (shifter.write + n) & Mask;
            }
            int l = 0;
            const auto taps = [&](int at) {
                return Taps{lines + at, writes + at, delays + at, glides + at, runs + at};
            };
#if defined(MARROWFEN_EIGHT_LANES)
            // Each kernel takes as many lanes as it can and `l` carries on: 15 lanes go as one
            // eight, one four and three singles.
            if (HasEightLanes())
                for (; l + 8 <= lanes; l += 8)
                    TapsEight(taps(l), n);
#endif
#if defined(__SSE2__)
            for (; l + 4 <= lanes; l += 4)
                TapsFour(taps(l), n);
#endif
            for (; l < lanes; ++l)
                TapsOne(taps(l), n);
        }
        // The kernels carry the delays from run to run in the array, so they are stored once, at
        // the end.
        for (int l = 0; l < lanes; ++l)
            shifters[l]->delay = delays[l];
    }
} // namespace AudioBackend
