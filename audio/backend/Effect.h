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

        ChannelHandle channel; // the channel whose chain holds it, if any

    private:
        friend class EffectBatch;
        void Configure();

        EffectType type;
        float sampleRate;
        float value;
        std::array<Biquad, MaxChannels> filters;
        std::array<std::unique_ptr<PitchShifter>, MaxChannels> shifters;
        bool shifting = false; // the factor was not 1 in the last block
    };

    // One step of several channels' chains, gathered so that independent filter pairs and pitch
    // shifters run side by side (see Biquad::ProcessPairLanes, PitchShifter::ProcessLanes). Each
    // channel gets exactly what Effect::Process would give it (a filter pair: what one filter after
    // the other would): only the order between channels changes, and channels share no state.
    class EffectBatch
    {
    public:
        // Room for this many channels' steps between runs.
        static constexpr int Capacity = 16;

        // Queues `first` then `second` over the same samples, in one pass.
        void AddFilters(Effect& first, Effect& second, float* const* planar, int channels);
        // Queues what Process would do (a filter alone runs at once).
        void Add(Effect& effect, float* const* planar, int channels, int count);
        // Runs and empties the queue.
        void Run(int count);

    private:
        Biquad* first[Capacity * Effect::MaxChannels] = {};
        Biquad* second[Capacity * Effect::MaxChannels] = {};
        float* filtered[Capacity * Effect::MaxChannels] = {};
        int filterCount = 0;
        PitchShifter* shifters[Capacity * Effect::MaxChannels] = {};
        float* shifted[Capacity * Effect::MaxChannels] = {};
        float factors[Capacity * Effect::MaxChannels] = {};
        int shiftCount = 0;
    };

    // The parameter's default and range per effect type.
    float DefaultEffectValue(EffectType type);
    float MinEffectValue(EffectType type);
    float MaxEffectValue(EffectType type);
} // namespace AudioBackend
