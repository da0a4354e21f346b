#include "engine/Random.h"

namespace Random
{
    float RangeAvgFloat(float centre, float spread)
    {
        return RangeFloat(-spread * 0.5f, spread * 0.5f) + centre;
    }
}
