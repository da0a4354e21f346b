#pragma once

namespace Random
{
    // Every draw seeds a fresh generator from the random device; no state survives between calls.
    float RangeFloat(float min, float max);
    float RangeAvgFloat(float centre, float spread);
}
