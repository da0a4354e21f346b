#pragma once
#include <random>

namespace Random
{
    // The calling thread's generator, seeded once from the random device on the thread's first draw.
    // Draws cannot be reproduced from a seed; threads never share a generator, so no lock is needed.
    std::mt19937& Generator();

    // A uniform draw between min and max (swapped when min > max); max can come out through rounding.
    float RangeFloat(float min, float max);
    // centre + a uniform draw between -spread/2 and spread/2.
    float RangeAvgFloat(float centre, float spread);
}
