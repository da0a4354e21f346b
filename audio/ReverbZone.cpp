/*
 * Describes ReverbZone to the reflection system: its reach and strength, the preset name, and the
 * twelve values that count only when the name matches no preset.
 */
#include "audio/ReverbZone.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void ReverbZone::RegisterType()
    {
        // A zone left at its defaults has no effect: ZoneReverb skips a radius of 0, and an
        // intensity of 0 multiplies the values away. Both have to be set.
        Reflection::AutoTypeRegister<ReverbZone>("Reverb Zone")
            .AddParent<Component>()
            .AddProperty("Radius", &ReverbZone::radius)
            .AddProperty("Intensity", &ReverbZone::intensity)
            .AddProperty("Preset", &ReverbZone::preset)
            .AddProperty("Decay Time", &ReverbZone::decayTime)
            .AddProperty("Early Delay", &ReverbZone::earlyDelay)
            .AddProperty("Late Delay", &ReverbZone::lateDelay)
            .AddProperty("HF Reference", &ReverbZone::hfReference)
            .AddProperty("HF Decay Ratio", &ReverbZone::hfDecayRatio)
            .AddProperty("Diffusion", &ReverbZone::diffusion)
            .AddProperty("Density", &ReverbZone::density)
            .AddProperty("Low Shelf Frequency", &ReverbZone::lowShelfFrequency)
            .AddProperty("Low Shelf Gain", &ReverbZone::lowShelfGain)
            .AddProperty("High Cut", &ReverbZone::highCut)
            .AddProperty("Early Late Mix", &ReverbZone::earlyLateMix)
            .AddProperty("Wet Level", &ReverbZone::wetLevel);
    }
} // namespace ECS
