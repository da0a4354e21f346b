#include "engine/Random.h"

#include <random>
#include <utility>

namespace Random
{
    float RangeFloat(float min, float max)
    {
        if (min > max)
            std::swap(min, max);
        std::random_device device;
        std::mt19937 generator(device());
        const auto x = static_cast<float>(generator());
        return x * 0x1p-32f * (max - min) + min;
    }

    float RangeAvgFloat(float centre, float spread)
    {
        return RangeFloat(-spread * 0.5f, spread * 0.5f) + centre;
    }
}
