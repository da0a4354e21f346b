/*
 * Draws uniform integers, and floats spread evenly about a centre, from the calling thread's own
 * generator.
 */
#include "engine/Random.h"

namespace Random
{
    int RangeInt(int min, int max)
    {
        if (min > max)
            std::swap(min, max);
        return std::uniform_int_distribution<int>(min, max)(Generator());
    }

    float RangeAvgFloat(float centre, float spread)
    {
        return RangeFloat(-spread * 0.5f, spread * 0.5f) + centre;
    }
}
