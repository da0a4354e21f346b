#pragma once
#include <cstdint>
#include <random>
#include <utility>

namespace Random
{
    // The 32-bit Mersenne twister with the standard mt19937 parameters and output, keeping its state
    // in 32-bit words (std::mt19937 keeps 64-bit words here, which makes each draw about four times slower).
    using Engine = std::mersenne_twister_engine<std::uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                                0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;

    // The calling thread's generator, seeded once from the random device on the thread's first draw.
    // Draws cannot be reproduced from a seed; threads never share a generator, so no lock is needed.
    // (Seeding a fresh generator per draw would cost a device read and a full twist each time and
    // give no better numbers.) Inline: particle spawning makes sixteen draws per particle.
    inline Engine& Generator()
    {
        thread_local Engine generator{std::random_device{}()};
        return generator;
    }

    // A uniform draw between min and max (swapped when min > max); max can come out through rounding.
    inline float RangeFloat(float min, float max)
    {
        // The formula gives min exactly for equal bounds; emitters have many such ranges.
        if (min == max)
            return min;
        if (min > max)
            std::swap(min, max);
        const auto x = static_cast<float>(Generator()());
        return x * 0x1p-32f * (max - min) + min;
    }

    // centre + a uniform draw between -spread/2 and spread/2.
    float RangeAvgFloat(float centre, float spread);
    // A uniform integer in [min, max], both ends included (swapped when min > max).
    int RangeInt(int min, int max);
} // namespace Random
