/*
 * Computes second-order filter coefficients and runs the filters over float samples in place: one
 * alone, two in series, or many independent series pairs side by side. Configuring sets the five
 * coefficients and leaves the history alone; processing works on copies of both and writes only
 * the history back when the block ends. The lane entry point hands its pairs to the widest vector
 * routine that the build and the processor offer, then to narrower ones, and the scalar pair loop
 * takes what is left. The scalar and vector steps keep one order of operations, so a pair's
 * arithmetic does not depend on where it lands.
 */
#include "audio/backend/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace AudioBackend
{
    // May be called between blocks to retune a running filter: the history is not touched, so the
    // sound carries on from it. At 44100 Hz the cutoff is held between 1 and 21609 Hz. The sample
    // rate must exceed about 2 Hz, or the clamp's upper bound would fall below its lower one.
    void Biquad::Configure(Kind kind, float cutoffHz, float sampleRate)
    {
        // Keep the cutoff below the output's Nyquist limit, where the design stays stable.
        const double fc = std::clamp(static_cast<double>(cutoffHz), 1.0, 0.49 * sampleRate);
        const double w0 = 2.0 * std::numbers::pi * fc / sampleRate;
        const double cosine = std::cos(w0);
        // The divisor is 2Q, the square root of 2. For a cutoff at a quarter of the sample rate,
        // w0 is pi/2, so cosine is 0, alpha 0.707 and a0 1.707.
        const double alpha = std::sin(w0) / (2.0 * std::numbers::sqrt2 / 2.0); // Q = 1/sqrt(2)
        const double a0 = 1.0 + alpha;
        double nb0, nb1;
        if (kind == Kind::LowPass)
        {
            // In that same case b0 ends as 0.293, b1 as 0.586, a1 as 0 and a2 as 0.172. The three
            // b's then sum to 1.172, as does 1 + a1 + a2, which gives a constant input a gain of
            // 1.
            nb0 = (1.0 - cosine) / 2.0;
            nb1 = 1.0 - cosine;
        }
        else
        {
            // The middle value is minus twice the outer ones, so the three cancel on a constant
            // input and the output decays to zero.
            nb0 = (1.0 + cosine) / 2.0;
            nb1 = -(1.0 + cosine);
        }
        // Dividing by a0 here spares the sample loops a division. The design stays in double until
        // now because at low cutoffs cosine is close to 1, and 1 - cosine would lose many of its
        // digits in float.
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
            // The grouping is deliberate: py1, the value just computed, enters last, so a step
            // waits on the previous one only for a multiply and a subtract. Regrouping would
            // lengthen that wait and round differently from the vector versions.
            const float y = (c0 * x + c1 * px1 + c2 * px2 - d2 * py2) - d1 * py1;
            // The older value moves first; the other way round, both history slots would hold the
            // newest sample.
            px2 = px1;
            px1 = x;
            py2 = py1;
            py1 = y;
            samples[i] = y;
        }
        // The next block continues from here; without the history each block would start as if
        // after silence and could click.
        x1 = px1;
        x2 = px2;
        y1 = py1;
        y2 = py2;
    }

    // Gives what Process with f and then with g would, since f never depends on g's output. The
    // two must be different objects: with one object for both, g's history would overwrite f's at
    // the end.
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
            // The second filter's input is u, the first one's fresh output, so its input history
            // records u and not x.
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

#if defined(__SSE2__)
    namespace
    {
        // One biquad's coefficients and state with one lane per filter.
        struct Wide
        {
            __m128 b0, b1, b2, a1, a2, x1, x2, y1, y2;

            // Lane l belongs to filters[l], and exactly four pointers are read. The fields must be
            // listed in the order of the vectors below. From here on the history lives in the
            // vectors, and the filters see it again only after Store.
            explicit Wide(Biquad* const* filters, float Biquad::*const* fields)
            {
                __m128* vectors[] = {&b0, &b1, &b2, &a1, &a2, &x1, &x2, &y1, &y2};
                for (int v = 0; v < 9; ++v)
                    *vectors[v] = _mm_setr_ps(filters[0]->*fields[v], filters[1]->*fields[v], filters[2]->*fields[v],
                                              filters[3]->*fields[v]);
            }

            // ProcessPair's expression, operation for operation.
            __m128 Step(__m128 x)
            {
                const __m128 sum =
                    _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b2, x2)),
                               _mm_mul_ps(a2, y2));
                // The feedback on y1 is subtracted last, as in the scalar loop, which keeps both
                // the short dependency and the rounding.
                const __m128 y = _mm_sub_ps(sum, _mm_mul_ps(a1, y1));
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }

            // Writes back only the history, as the coefficients never change during a run. Entries
            // 5 to 8 of the field list are x1, x2, y1 and y2, matching the four rows stored here.
            void Store(Biquad* const* filters, float Biquad::*const* fields) const
            {
                alignas(16) float lanes[4][4];
                _mm_store_ps(lanes[0], x1);
                _mm_store_ps(lanes[1], x2);
                _mm_store_ps(lanes[2], y1);
                _mm_store_ps(lanes[3], y2);
                for (int v = 0; v < 4; ++v)
                    for (int l = 0; l < 4; ++l)
                        filters[l]->*fields[5 + v] = lanes[v][l];
            }
        };
    } // namespace
#endif

#if defined(__SSE2__) && defined(__GNUC__)
#define MARROWFEN_EIGHT_LANES 1
// The attribute allows AVX2 instructions in these functions alone, so the rest of the file still
// runs on processors without them. Whatever calls into this code must first have checked the
// processor.
#define MARROWFEN_AVX2 __attribute__((target("avx2"), always_inline)) inline
    namespace
    {
        // Wide with eight lanes in AVX registers, where the processor has them. No fused
        // multiply-add: each operation rounds as the scalar one does.
        struct WideEight
        {
            __m256 b0, b1, b2, a1, a2, x1, x2, y1, y2;

            // A separate call and not a constructor, so that PairsEight can declare arrays of
            // these. The vectors hold no usable values until it has run.
            MARROWFEN_AVX2 void Load(Biquad* const* filters, float Biquad::*const* fields)
            {
                __m256* vectors[] = {&b0, &b1, &b2, &a1, &a2, &x1, &x2, &y1, &y2};
                for (int v = 0; v < 9; ++v)
                {
                    alignas(32) float lanes[8];
                    for (int l = 0; l < 8; ++l)
                        lanes[l] = filters[l]->*fields[v];
                    *vectors[v] = _mm256_load_ps(lanes);
                }
            }

            MARROWFEN_AVX2 __m256 Step(__m256 x)
            {
                const __m256 sum = _mm256_sub_ps(
                    _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b0, x), _mm256_mul_ps(b1, x1)), _mm256_mul_ps(b2, x2)),
                    _mm256_mul_ps(a2, y2));
                const __m256 y = _mm256_sub_ps(sum, _mm256_mul_ps(a1, y1));
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }

            MARROWFEN_AVX2 void Store(Biquad* const* filters, float Biquad::*const* fields) const
            {
                alignas(32) float lanes[4][8];
                _mm256_store_ps(lanes[0], x1);
                _mm256_store_ps(lanes[1], x2);
                _mm256_store_ps(lanes[2], y1);
                _mm256_store_ps(lanes[3], y2);
                for (int v = 0; v < 4; ++v)
                    for (int l = 0; l < 8; ++l)
                        filters[l]->*fields[5 + v] = lanes[v][l];
            }
        };

        // Four steps of eight runs: each half of the lanes is loaded and transposed into one half of
        // the step vectors, and back.
        MARROWFEN_AVX2 void LoadSteps(float* const* s, int i, __m256* r)
        {
            // After the transposes, p0 to p3 hold frames i to i + 3 of runs 0 to 3, and q0 to q3
            // the same frames of runs 4 to 7. Unaligned loads are used because nothing requires
            // the runs to be aligned.
            __m128 p0 = _mm_loadu_ps(s[0] + i), p1 = _mm_loadu_ps(s[1] + i);
            __m128 p2 = _mm_loadu_ps(s[2] + i), p3 = _mm_loadu_ps(s[3] + i);
            __m128 q0 = _mm_loadu_ps(s[4] + i), q1 = _mm_loadu_ps(s[5] + i);
            __m128 q2 = _mm_loadu_ps(s[6] + i), q3 = _mm_loadu_ps(s[7] + i);
            _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
            _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
            // The cast leaves the upper half undefined and the insert fills it. Lane 5 of r[2],
            // for instance, is s[5][i + 2].
            r[0] = _mm256_insertf128_ps(_mm256_castps128_ps256(p0), q0, 1);
            r[1] = _mm256_insertf128_ps(_mm256_castps128_ps256(p1), q1, 1);
            r[2] = _mm256_insertf128_ps(_mm256_castps128_ps256(p2), q2, 1);
            r[3] = _mm256_insertf128_ps(_mm256_castps128_ps256(p3), q3, 1);
        }

        MARROWFEN_AVX2 void StoreSteps(float* const* s, int i, const __m256* r)
        {
            __m128 p0 = _mm256_castps256_ps128(r[0]), p1 = _mm256_castps256_ps128(r[1]);
            __m128 p2 = _mm256_castps256_ps128(r[2]), p3 = _mm256_castps256_ps128(r[3]);
            __m128 q0 = _mm256_extractf128_ps(r[0], 1), q1 = _mm256_extractf128_ps(r[1], 1);
            __m128 q2 = _mm256_extractf128_ps(r[2], 1), q3 = _mm256_extractf128_ps(r[3], 1);
            // A transpose undoes itself, so the same macro turns frames back into runs.
            _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
            _MM_TRANSPOSE4_PS(q0, q1, q2, q3);
            _mm_storeu_ps(s[0] + i, p0);
            _mm_storeu_ps(s[1] + i, p1);
            _mm_storeu_ps(s[2] + i, p2);
            _mm_storeu_ps(s[3] + i, p3);
            _mm_storeu_ps(s[4] + i, q0);
            _mm_storeu_ps(s[5] + i, q1);
            _mm_storeu_ps(s[6] + i, q2);
            _mm_storeu_ps(s[7] + i, q3);
        }

        // `Sets` groups of eight lanes in one loop: their feedback chains are independent, so one
        // group's steps fill the other's waits.
        template <int Sets>
        __attribute__((target("avx2"))) void PairsEight(Biquad* const* first, Biquad* const* second, float* const* s,
                                                        float Biquad::*const* fields, int count)
        {
            WideEight f[Sets], g[Sets];
            for (int k = 0; k < Sets; ++k)
            {
                // Group k owns entries 8k to 8k + 7 of the filter and sample arrays, so with two
                // groups the second starts at entry 8.
                f[k].Load(first + 8 * k, fields);
                g[k].Load(second + 8 * k, fields);
            }
            int i = 0;
            for (; i + 4 <= count; i += 4)
            {
                __m256 r[Sets][4];
                for (int k = 0; k < Sets; ++k)
                    LoadSteps(s + 8 * k, i, r[k]);
                // Frames must go in order, since each step reads the history left by the one
                // before. The groups alternate inside a frame so that one can compute while the
                // other waits for its feedback.
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < Sets; ++k)
                        r[k][j] = g[k].Step(f[k].Step(r[k][j]));
                for (int k = 0; k < Sets; ++k)
                    StoreSteps(s + 8 * k, i, r[k]);
            }
            // The last count % 4 frames go singly: a count of 10 makes two blocks of four and two
            // passes here. They gather one frame across the eight runs and scatter the result
            // back.
            for (; i < count; ++i)
                for (int k = 0; k < Sets; ++k)
                {
                    alignas(32) float lanes[8];
                    for (int l = 0; l < 8; ++l)
                        lanes[l] = s[8 * k + l][i];
                    _mm256_store_ps(lanes, g[k].Step(f[k].Step(_mm256_load_ps(lanes))));
                    for (int l = 0; l < 8; ++l)
                        s[8 * k + l][i] = lanes[l];
                }
            for (int k = 0; k < Sets; ++k)
            {
                f[k].Store(first + 8 * k, fields);
                g[k].Store(second + 8 * k, fields);
            }
        }

        bool HasEightLanes()
        {
            // Asked once and kept, as the answer cannot change while the program runs.
            static const bool has = __builtin_cpu_supports("avx2");
            return has;
        }
    } // namespace
#undef MARROWFEN_AVX2
#endif

#if defined(__SSE2__)
    namespace
    {
        void PairsFour(Biquad* const* first, Biquad* const* second, float* const* samples, float Biquad::*const* fields,
                       int count)
        {
            // The history is loaded once and stored once, so the eight filters must be distinct
            // objects; a shared one would keep only the last lane's history.
            Wide f(first, fields), g(second, fields);
            float* const s0 = samples[0];
            float* const s1 = samples[1];
            float* const s2 = samples[2];
            float* const s3 = samples[3];
            int i = 0;
            // Four steps at a time: four loads and a transpose give one vector per step.
            for (; i + 4 <= count; i += 4)
            {
                __m128 r0 = _mm_loadu_ps(s0 + i), r1 = _mm_loadu_ps(s1 + i);
                __m128 r2 = _mm_loadu_ps(s2 + i), r3 = _mm_loadu_ps(s3 + i);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                r0 = g.Step(f.Step(r0));
                r1 = g.Step(f.Step(r1));
                r2 = g.Step(f.Step(r2));
                r3 = g.Step(f.Step(r3));
                // Back from one vector per frame to one per run, ready to be stored in place.
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(s0 + i, r0);
                _mm_storeu_ps(s1 + i, r1);
                _mm_storeu_ps(s2 + i, r2);
                _mm_storeu_ps(s3 + i, r3);
            }
            for (; i < count; ++i)
            {
                alignas(16) float y[4];
                _mm_store_ps(y, g.Step(f.Step(_mm_setr_ps(s0[i], s1[i], s2[i], s3[i]))));
                s0[i] = y[0];
                s1[i] = y[1];
                s2[i] = y[2];
                s3[i] = y[3];
            }
            f.Store(first, fields);
            g.Store(second, fields);
        }
    } // namespace
#endif

    void Biquad::ProcessPairLanes(Biquad* const* first, Biquad* const* second, float* const* samples, int lanes,
                                  int count)
    {
        // Formed inside the class, where the private fields can be named, and handed to the
        // helpers outside it. The order is a contract with their load and store code: five
        // coefficients, then the history from entry 5.
        static constexpr float Biquad::*Fields[] = {&Biquad::b0, &Biquad::b1, &Biquad::b2, &Biquad::a1, &Biquad::a2,
                                                    &Biquad::x1, &Biquad::x2, &Biquad::y1, &Biquad::y2};
        // Carried through all the loops below, so each starts where the last stopped. With 31
        // lanes and AVX2 they take 16, 8 and 4, and the scalar loop the last 3; without AVX2,
        // seven groups of four come before those 3. Runs of different lanes must not overlap,
        // because a group reads four frames of every run before it writes any.
        int l = 0;
#if defined(MARROWFEN_EIGHT_LANES)
        if (HasEightLanes())
        {
            for (; l + 16 <= lanes; l += 16)
                PairsEight<2>(first + l, second + l, samples + l, Fields, count);
            for (; l + 8 <= lanes; l += 8)
                PairsEight<1>(first + l, second + l, samples + l, Fields, count);
        }
#endif
#if defined(__SSE2__)
        for (; l + 4 <= lanes; l += 4)
            PairsFour(first + l, second + l, samples + l, Fields, count);
#endif
        for (; l < lanes; ++l)
            ProcessPair(*first[l], *second[l], samples[l], count);
    }
} // namespace AudioBackend
