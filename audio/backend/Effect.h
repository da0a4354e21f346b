#pragma once
#include <array>
#include <memory>

#include "audio/backend/Biquad.h"
#include "audio/backend/Handles.h"
#include "audio/backend/PitchShifter.h"
#include "audio/backend/SoundTypes.h"

namespace AudioBackend
{
    // One effect of a channel's chain: its type, its parameter and the per-channel state it
    // carries from block to block. It sits on at most one channel at a time.
    class Effect
    {
    public:
        static constexpr int MaxChannels = 2;

        Effect(EffectType type, float sampleRate);

        EffectType Type() const { return type; }
        float Value() const { return value; }
        // The type's range check; false (nothing changed) for a value out of range or not finite.
        bool SetValue(float newValue);
        // Clears the filter memory, as when joining a new channel.
        void Reset();
        // Processes one block of planar samples (one pointer per channel).
        void Process(float* const* planar, int channels, int count);
        bool IsFilter() const { return type != EffectType::PitchShift; }
        // Two filters in a row, in one pass (the same result as one after the other).
        static void ProcessFilters(Effect& first, Effect& second, float* const* planar, int channels, int count);

        ChannelHandle channel; // the channel whose chain holds it, if any

    private:
        void Configure();

        EffectType type;
        float sampleRate;
        float value;
        std::array<Biquad, MaxChannels> filters;
        std::array<std::unique_ptr<PitchShifter>, MaxChannels> shifters;
        bool shifting = false; // the factor was not 1 in the last block
    };

    // The parameter's default and range per effect type.
    float DefaultEffectValue(EffectType type);
    float MinEffectValue(EffectType type);
    float MaxEffectValue(EffectType type);
} // namespace AudioBackend
