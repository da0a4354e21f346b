/*
 * Runs a channel's effects, either directly on one block or gathered over several channels so that
 * like work can go side by side. An effect uses its filters or its pitch shifters depending on its
 * type, and keeps their memory between blocks. The batch stores only pointers into effects and
 * sample buffers, so both must stay alive and in place until it is run. A channel's next step has
 * to wait for that run, because queued work has not yet touched the samples.
 */
#include "audio/backend/Effect.h"

#include <cmath>

namespace AudioBackend
{
    float DefaultEffectValue(EffectType type)
    {
        switch (type)
        {
        case EffectType::PitchShift:
            return 1.0f;
        case EffectType::LowPass:
            return 5000.0f;
        case EffectType::HighPass:
            return 5000.0f;
        }
        return 0.0f;
    }

    float MinEffectValue(EffectType type)
    {
        return type == EffectType::PitchShift ? LeastPitchFactor : LeastCutoff;
    }

    float MaxEffectValue(EffectType type)
    {
        return type == EffectType::PitchShift ? MostPitchFactor : MostCutoff;
    }

    Effect::Effect(EffectType type, float sampleRate)
        : type(type), sampleRate(sampleRate), value(DefaultEffectValue(type))
    {
        // Filter effects leave these pointers null, which is why Reset tests them.
        if (type == EffectType::PitchShift)
            for (auto& shifter : shifters)
                shifter = std::make_unique<PitchShifter>();
        Configure();
    }

    bool Effect::SetValue(float newValue)
    {
        // Checked first because the tests below would miss a NaN: fmax would turn it into the
        // lower limit, and both range comparisons would be false.
        if (!std::isfinite(newValue))
            return false;
        // Pitch factors beyond the shifter's range are held at its ends, as the game asks for
        // factors computed from speeds and pitches of any size.
        if (type == EffectType::PitchShift)
            newValue = std::fmin(std::fmax(newValue, MinEffectValue(type)), MaxEffectValue(type));
        else if (newValue < MinEffectValue(type) || newValue > MaxEffectValue(type))
            return false;
        if (newValue != value)
        {
            value = newValue;
            Configure();
        }
        return true;
    }

    void Effect::Configure()
    {
        if (type == EffectType::PitchShift)
            return;
        const auto kind = type == EffectType::LowPass ? Biquad::Kind::LowPass : Biquad::Kind::HighPass;
        // Only coefficients change, so a moving cutoff does not interrupt the sound.
        for (auto& filter : filters)
            filter.Configure(kind, value, sampleRate);
    }

    void Effect::Reset()
    {
        for (auto& filter : filters)
            filter.Reset();
        for (auto& shifter : shifters)
            if (shifter)
                shifter->Reset();
        // Makes the next block with a factor other than 1 count as a fresh start.
        shifting = false;
    }

    void Effect::Process(float* const* planar, int channels, int count)
    {
        if (type != EffectType::PitchShift)
        {
            for (int c = 0; c < channels; ++c)
                filters[static_cast<std::size_t>(c)].Process(planar[c], count);
            return;
        }
        // A factor of 1 passes the sound untouched; the delay line starts afresh when shifting resumes.
        if (value == 1.0f)
        {
            shifting = false;
            return;
        }
        // Sound from before the pause is still in the delay lines and would be heard again without
        // this.
        if (!shifting)
        {
            for (auto& shifter : shifters)
                shifter->Reset();
            shifting = true;
        }
        for (int c = 0; c < channels; ++c)
            shifters[static_cast<std::size_t>(c)]->Process(planar[c], count, value);
    }

    // Both effects must be filters, since a pitch shifter's biquads are never configured. The
    // arrays hold 32 entries, enough for 16 stereo steps between runs.
    void EffectBatch::AddFilters(Effect& a, Effect& b, float* const* planar, int channels)
    {
        for (int c = 0; c < channels; ++c)
        {
            const auto i = static_cast<std::size_t>(c);
            first[filterCount] = &a.filters[i];
            second[filterCount] = &b.filters[i];
            filtered[filterCount++] = planar[c];
        }
    }

    void EffectBatch::Add(Effect& effect, float* const* planar, int channels, int count)
    {
        if (effect.type != EffectType::PitchShift || effect.value == 1.0f)
        {
            effect.Process(planar, channels, count);
            return;
        }
        // The same restart as in Process, done while queueing because the shifters know nothing of
        // this flag.
        if (!effect.shifting)
        {
            for (auto& shifter : effect.shifters)
                shifter->Reset();
            effect.shifting = true;
        }
        for (int c = 0; c < channels; ++c)
        {
            shifters[shiftCount] = effect.shifters[static_cast<std::size_t>(c)].get();
            shifted[shiftCount] = planar[c];
            factors[shiftCount++] = effect.value;
        }
    }

    // One frame count serves the whole queue, so every queued buffer must hold at least that many
    // frames. Zeroing the counts is enough to empty it; the old pointers are simply overwritten.
    void EffectBatch::Run(int count)
    {
        if (filterCount > 0)
            Biquad::ProcessPairLanes(first, second, filtered, filterCount, count);
        if (shiftCount > 0)
            PitchShifter::ProcessLanes(shifters, shifted, factors, shiftCount, count);
        filterCount = 0;
        shiftCount = 0;
    }
} // namespace AudioBackend
