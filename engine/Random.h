#pragma once
#include <random>
#include <utility>

namespace Random
{
    // The calling thread's generator, seeded once from the random device on the thread's first draw.
    // Draws cannot be reproduced from a seed; threads never share a generator, so no lock is needed.
    // (Seeding a fresh generator per draw would cost a device read and a full twist each time and
    // give no better numbers.) Inline: particle spawning makes sixteen draws per particle.
    inline std::mt19937& Generator()
    {
        thread_local std::mt19937 generator{std::random_device{}()};
        return generator;
    }

    // A uniform draw between min and max (swapped when min > max); max can come out through rounding.
    inline float RangeFloat(float min, float max)
    {
        if (min > max)
            std::swap(min, max);
        const auto x = static_cast<float>(Generator()());
        return x * 0x1p-32f * (max - min) + min;
    }

    // centre + a uniform draw between -spread/2 and spread/2.
    float RangeAvgFloat(float centre, float spread);
}
