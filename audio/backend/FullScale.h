#pragma once
#include <cstddef>

namespace AudioBackend
{
    // Holds each sample within ±FullScale (SoundTypes.h); one that is not a number becomes 0.
    void HoldToFullScale(float* samples, std::size_t count);
} // namespace AudioBackend
