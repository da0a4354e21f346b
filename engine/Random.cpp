#include "engine/Random.h"

#include <utility>

namespace Random
{
    std::mt19937& Generator()
    {
        // Seeding a fresh generator per draw would cost a device read and a full twist each time
        // and give no better numbers.
        thread_local std::mt19937 generator{std::random_device{}()};
        return generator;
    }

    float RangeFloat(float min, float max)
    {
        if (min > max)
            std::swap(min, max);
        const auto x = static_cast<float>(Generator()());
        return x * 0x1p-32f * (max - min) + min;
    }

    float RangeAvgFloat(float centre, float spread)
    {
        return RangeFloat(-spread * 0.5f, spread * 0.5f) + centre;
    }
}
