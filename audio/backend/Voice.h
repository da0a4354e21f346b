#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/backend/Handles.h"
#include "audio/backend/SoundFile.h"
#include "audio/backend/SoundTypes.h"

namespace AudioBackend
{
    class Effect;

    // A sound's frames: decoded whole, or decoded into a window while a channel plays it.
    struct SoundData
    {
        int channels = 0;
        int sampleRate = 0;
        std::int64_t frames = 0;
        unsigned mode = TwoD;
        std::vector<float> samples;            // whole sounds
        std::unique_ptr<StreamDecoder> stream; // streams
        std::vector<float> window;             // streams: decoded frames from windowStart on
        std::int64_t windowStart = 0;
        std::int64_t windowFrames = 0;
        ChannelHandle streamChannel; // the one channel a stream plays on

        // Frames from `first` on that lie in memory, at least two unless the sound ends first.
        // Returns the count; `data` points at frame `first`.
        std::int64_t Frames(std::int64_t first, const float*& data);
    };

    // One channel: a sound being played, where it is and how it is steered.
    struct Voice
    {
        std::uint32_t generation = 1; // bumped when the voice ends or is taken for another sound
        bool active = false;
        bool paused = false;
        SoundHandle sound;
        std::uint64_t startOrder = 0;
        double position = 0.0; // in frames of the sound
        float rate = 1.0f;     // playback rate (speed)
        float volume = 1.0f;
        float pan = 0.0f;
        bool loop = false;
        int loopCount = -1; // loops left when looping; -1 forever
        std::array<EffectHandle, MaxEffectsPerChannel> chain{};
        std::size_t chainLength = 0;
        // Gains of the last block, from which the next one glides to avoid clicks.
        float gainLeft = 0.0f, gainRight = 0.0f;
        bool glide = false;

        ChannelHandle Handle(std::uint32_t index) const { return {index, generation}; }
    };

    // One voice to render: its sound and its effects in chain order. `ended` is set once the sound
    // ended (the voice is done).
    struct VoiceJob
    {
        Voice* voice = nullptr;
        SoundData* sound = nullptr;
        std::array<Effect*, MaxEffectsPerChannel> effects{};
        std::size_t effectCount = 0;
        bool ended = false;
    };

    // Voices rendered together: their effect chains run side by side (see EffectBatch).
    inline constexpr int VoiceGroup = 16;

    // Adds `frames` frames of up to VoiceGroup voices to the interleaved stereo mix, each through
    // its effects. Each output frame sums the voices in the order given, as if each voice had been
    // mixed whole after the one before.
    void RenderVoices(VoiceJob* jobs, int count, float* stereo, int frames, int outputRate);
} // namespace AudioBackend
