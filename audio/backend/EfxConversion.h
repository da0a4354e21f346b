#pragma once
#include <AL/efx-presets.h>

#include "audio/backend/SoundTypes.h"

namespace AudioBackend
{
    // OpenAL's EAX reverb parameters, within their ranges.
    struct EaxReverb
    {
        bool on = false; // false: the reverb is silent (a decay time of 0 or below)
        float density = 1.0f, diffusion = 1.0f, gain = 0.32f, gainHF = 0.89f, gainLF = 1.0f;
        float decayTime = 1.49f, decayHFRatio = 0.83f;
        float reflectionsGain = 0.05f, reflectionsDelay = 0.007f;
        float lateReverbGain = 1.26f, lateReverbDelay = 0.011f;
        float hfReference = 5000.0f, lfReference = 250.0f;
    };

    // An EFX preset as the twelve values:
    //   decay, early and late delay: seconds to milliseconds; HF reference and low shelf
    //   frequency (the LF reference) as they are; HF decay ratio, diffusion and density as percent;
    //   low shelf gain: the LF gain in decibels; high cut: the corner of a one-pole low-pass that
    //   lets the HF gain through at the HF reference (20000 Hz: no cut); early/late mix: the late reverb's share of
    //   reflections plus late reverb, in percent; wet level: gain times late-reverb gain, in decibels.
    ReverbProperties FromEfxPreset(const EFXEAXREVERBPROPERTIES& preset);

    // The inverse of FromEfxPreset, with every value held within the EAX reverb's ranges.
    EaxReverb ToEaxReverb(const ReverbProperties& properties);
} // namespace AudioBackend
