#include "audio/backend/FullScale.h"

#include <cmath>

#include "audio/backend/SoundTypes.h"

namespace AudioBackend
{
    void HoldToFullScale(float* samples, std::size_t count)
    {
        // Selects only, so that the loop runs in vector lanes (it passes over every block of the mix).
        // A NaN fails every comparison: it is held to full scale, then made silence.
        for (std::size_t i = 0; i < count; ++i)
        {
            const float sample = samples[i];
            const float held = sample < FullScale ? (sample > -FullScale ? sample : -FullScale) : FullScale;
            samples[i] = std::isnan(sample) ? 0.0f : held;
        }
    }
} // namespace AudioBackend
