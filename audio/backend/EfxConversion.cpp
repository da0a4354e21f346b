/*
 * Translates reverb settings between EFX presets and the sound system's own list of values,
 * changing units on the way and holding the result within the ranges of the EAX effect. Going
 * back, the overall level and the early/late mix are split anew into three gains, so the single
 * gains may differ from the preset's while their products match, as long as no limit is hit.
 */
#include "audio/backend/EfxConversion.h"

#include <algorithm>
#include <cmath>

namespace AudioBackend
{
    namespace
    {
        constexpr float MaxHighCut = 20000.0f;
        constexpr float MinHighCut = 20.0f;

        float ToDecibels(float gain)
        {
            // The floor keeps a gain of 0 from becoming minus infinity: it gives -100 dB.
            return 20.0f * std::log10(std::max(gain, 1e-5f));
        }

        float FromDecibels(float decibels)
        {
            return std::pow(10.0f, decibels / 20.0f);
        }

        float Finite(float value, float fallback)
        {
            return std::isfinite(value) ? value : fallback;
        }
    } // namespace

    ReverbProperties FromEfxPreset(const EFXEAXREVERBPROPERTIES& preset)
    {
        ReverbProperties p{};
        p[DecayTime] = preset.flDecayTime * 1000.0f;
        p[EarlyDelay] = preset.flReflectionsDelay * 1000.0f;
        p[LateDelay] = preset.flLateReverbDelay * 1000.0f;
        p[HfReference] = preset.flHFReference;
        p[HfDecayRatio] = preset.flDecayHFRatio * 100.0f;
        p[Diffusion] = preset.flDiffusion * 100.0f;
        p[Density] = preset.flDensity * 100.0f;
        p[LowShelfFrequency] = preset.flLFReference;
        p[LowShelfGain] = ToDecibels(preset.flGainLF);
        const float g = preset.flGainHF;
        // Solves g = 1 / sqrt(1 + (reference / corner)^2) for the corner. A reference of 5000 Hz
        // and a gain of 0.5 give 5000 / sqrt(3), about 2887 Hz. A gain of 1 or more has no such
        // corner and would divide by zero or take the root of a negative number.
        p[HighCut] = g >= 1.0f
                         ? MaxHighCut
                         : std::clamp(preset.flHFReference / std::sqrt(1.0f / (g * g) - 1.0f), MinHighCut, MaxHighCut);
        const float sum = preset.flReflectionsGain + preset.flLateReverbGain;
        p[EarlyLateMix] = sum > 0.0f ? 100.0f * preset.flLateReverbGain / sum : 0.0f;
        // With gain 0.32, late gain 1.26 and reflections 0.05, the mix is 96.2 percent and the
        // level 0.403, or -7.9 dB.
        p[WetLevel] = ToDecibels(preset.flGain * preset.flLateReverbGain);
        return p;
    }

    EaxReverb ToEaxReverb(const ReverbProperties& p)
    {
        EaxReverb r;
        // A NaN or infinite decay also turns the reverb off; the other fields then keep their
        // defaults.
        r.on = std::isfinite(p[DecayTime]) && p[DecayTime] > 0.0f;
        if (!r.on)
            return r;
        r.decayTime = std::clamp(p[DecayTime] / 1000.0f, 0.1f, 20.0f);
        r.reflectionsDelay = std::clamp(Finite(p[EarlyDelay], 0.0f) / 1000.0f, 0.0f, 0.3f);
        r.lateReverbDelay = std::clamp(Finite(p[LateDelay], 0.0f) / 1000.0f, 0.0f, 0.1f);
        r.hfReference = std::clamp(Finite(p[HfReference], 5000.0f), 1000.0f, 20000.0f);
        r.decayHFRatio = std::clamp(Finite(p[HfDecayRatio], 100.0f) / 100.0f, 0.1f, 2.0f);
        r.diffusion = std::clamp(Finite(p[Diffusion], 100.0f) / 100.0f, 0.0f, 1.0f);
        r.density = std::clamp(Finite(p[Density], 100.0f) / 100.0f, 0.0f, 1.0f);
        r.lfReference = std::clamp(Finite(p[LowShelfFrequency], 250.0f), 20.0f, 1000.0f);
        r.gainLF = std::clamp(FromDecibels(Finite(p[LowShelfGain], 0.0f)), 0.0f, 1.0f);
        const float cut = Finite(p[HighCut], MaxHighCut);
        // Uses the reference already clamped above, so that line must come first. A cut of 2887 Hz
        // at 5000 Hz gives 0.5 again.
        r.gainHF = cut <= 0.0f ? 0.0f
                   : cut >= MaxHighCut
                       ? 1.0f
                       : std::clamp(1.0f / std::sqrt(1.0f + (r.hfReference / cut) * (r.hfReference / cut)), 0.0f, 1.0f);
        // The late level is gain times late-reverb gain: the gain takes it up to 1, the late
        // gain the rest; the reflections follow from the early/late mix.
        const float level = std::clamp(FromDecibels(Finite(p[WetLevel], -100.0f)), 0.0f, 10.0f);
        r.gain = std::min(level, 1.0f);
        // A level of 0.403 becomes gain 0.403 and late gain 1; a level of 2 becomes 1 and 2. The
        // test avoids 0 / 0 when the level underflows.
        const float late = r.gain > 0.0f ? level / r.gain : 0.0f;
        const float mix = std::clamp(Finite(p[EarlyLateMix], 100.0f), 0.0f, 100.0f);
        if (mix > 0.0f)
        {
            r.lateReverbGain = late;
            // At 96.2 percent and late gain 1 this is about 0.04; times the gain of 0.403 it is
            // 0.016, the same product as 0.32 times 0.05.
            r.reflectionsGain = std::clamp(late * (100.0f - mix) / mix, 0.0f, 3.16f);
        }
        else
        {
            // With no late share the ratio above would divide by zero, so the whole level goes to
            // the reflections.
            r.lateReverbGain = 0.0f;
            r.reflectionsGain = std::min(late, 3.16f);
        }
        return r;
    }
} // namespace AudioBackend
