#pragma once
#include <array>
#include <cstddef>

namespace AudioBackend
{
    enum class Result
    {
        Ok,
        InvalidHandle,    // none, released, or a channel that ended or was stolen
        InvalidParameter, // out of range or not finite; nothing changed
    };

    // Mode bits of sounds and channels (the values the game's data and messages quote).
    enum Mode : unsigned
    {
        LoopOff = 0x1,
        LoopNormal = 0x2,
        TwoD = 0x8,
    };

    enum class EffectType
    {
        PitchShift, // parameter 0: pitch factor, 0.5 to 2 (1 leaves the sound as it is); tempo kept
        LowPass,    // parameter 0: cutoff in hertz, 10 to 22000
        HighPass,   // parameter 0: cutoff in hertz, 10 to 22000
    };

    // The twelve reverb values the game's data uses, in this order.
    enum ReverbValue
    {
        DecayTime,         // milliseconds
        EarlyDelay,        // milliseconds
        LateDelay,         // milliseconds
        HfReference,       // hertz
        HfDecayRatio,      // percent
        Diffusion,         // percent
        Density,           // percent
        LowShelfFrequency, // hertz
        LowShelfGain,      // decibels
        HighCut,           // hertz
        EarlyLateMix,      // percent of the late reverb in the wet signal
        WetLevel,          // decibels
        ReverbValueCount
    };

    // All zeros (a decay time of 0) means no reverb.
    using ReverbProperties = std::array<float, ReverbValueCount>;

    // The loudest sample the output can play. The mix is held within it before it leaves the back end,
    // and so is every decoded sample before it reaches a channel's effects: a voice set far too loud
    // clips like any loud sound, and a sample that is not a number is silence, so nothing that could
    // overflow, or a NaN, reaches a filter's or the reverb's feedback, where it would stay for good.
    inline constexpr float FullScale = 1.0f;
    // The fastest a channel plays its sound (SoundSystem::SetPitch holds a rate within 0 to this).
    inline constexpr float MostPlaybackRate = 16.0f;
    // The ranges of the effects' parameter (see EffectType).
    inline constexpr float LeastPitchFactor = 0.5f;
    inline constexpr float MostPitchFactor = 2.0f;
    inline constexpr float LeastCutoff = 10.0f;
    inline constexpr float MostCutoff = 22000.0f;

    // The number of channels (voices) the mixer plays at once unless told otherwise.
    inline constexpr int DefaultChannelCount = 32;
    // Effects one channel can hold in its chain.
    inline constexpr std::size_t MaxEffectsPerChannel = 8;
} // namespace AudioBackend
