#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/backend/AudioOutput.h"
#include "audio/backend/Handles.h"
#include "audio/backend/SoundTypes.h"

namespace AudioBackend
{
    class Effect;
    struct SoundData;
    struct Voice;

    // The sound back end: sounds and streams from files, a fixed set of channels that play them
    // through a chain of effects, and one global reverb, mixed in software into an output.
    //
    // Every call validates its handles first and answers InvalidHandle (changing nothing) for a
    // handle that is none, released, or a channel that ended or was taken for a newer sound.
    // A sound whose file cannot be opened is the none handle: every call on it, and on the none
    // channel that playing it gives, is a harmless no-op.
    //
    // Calls may come from any one thread; the output may mix on its own thread meanwhile.
    class SoundSystem
    {
    public:
        SoundSystem();
        ~SoundSystem();
        SoundSystem(const SoundSystem&) = delete;
        SoundSystem& operator=(const SoundSystem&) = delete;

        // Mixes `channelCount` channels into the output (a manual null output when none is given).
        void Init(int channelCount, std::unique_ptr<AudioOutput> output = nullptr);
        // Once per frame: lets a clocked output catch up and hands it a changed reverb.
        void Update();
        // Stops the output and releases every sound, channel and effect. Init may follow.
        void Close();
        int SampleRate() const;
        AudioOutput* Output() { return output.get(); }

        // Decodes the whole file. `mode` (Mode bits) is what channels playing it start with.
        SoundHandle CreateSound(const std::string& path, unsigned mode);
        // Opens the file to be decoded while it plays. A stream plays on one channel at a time:
        // playing it again takes it from its earlier channel and starts it from the beginning.
        SoundHandle CreateStream(const std::string& path, unsigned mode);
        // Stops its channels.
        Result ReleaseSound(SoundHandle sound);
        // A new channel playing the sound from its start with volume 1, pan 0, rate 1 and no
        // effects. With every channel busy, the one started longest ago is taken over.
        ChannelHandle PlaySound(SoundHandle sound, bool paused = false);

        EffectHandle CreateEffect(EffectType type);
        // Only parameter 0 exists (see EffectType).
        Result SetEffectParameter(EffectHandle effect, int index, float value);
        Result GetEffectParameter(EffectHandle effect, int index, float& value) const;
        // Leaves its channel first.
        Result ReleaseEffect(EffectHandle effect);

        // Every channel sends to this one reverb at full level.
        void SetReverbProperties(const ReverbProperties& properties);
        ReverbProperties GetReverbProperties() const;

        Result SetPaused(ChannelHandle channel, bool paused);
        Result GetPaused(ChannelHandle channel, bool& paused) const;
        // Linear; negative values count as 0.
        Result SetVolume(ChannelHandle channel, float volume);
        Result GetVolume(ChannelHandle channel, float& volume) const;
        // LoopNormal loops (as often as the loop count says), LoopOff or neither plays once.
        Result SetMode(ChannelHandle channel, unsigned mode);
        // Loops left while looping; -1 loops forever.
        Result SetLoopCount(ChannelHandle channel, int count);
        // 0 when the channel does not loop.
        Result GetLoopCount(ChannelHandle channel, int& count) const;
        // Playback rate: 2 plays twice as fast and an octave higher; held within [0, MostPlaybackRate].
        Result SetPitch(ChannelHandle channel, float rate);
        Result GetPitch(ChannelHandle channel, float& rate) const;
        // Balance: -1 left only, 0 both at full level, 1 right only.
        Result SetPan(ChannelHandle channel, float pan);
        Result GetPan(ChannelHandle channel, float& pan) const;
        // InvalidHandle (and false) once the channel ended, was stopped or was taken over.
        Result IsPlaying(ChannelHandle channel, bool& playing) const;
        Result Stop(ChannelHandle channel);
        // Inserts the effect at the position (0 is processed first; past the end appends). An
        // effect on another channel leaves it for this one.
        Result AddEffect(ChannelHandle channel, int position, EffectHandle effect);
        // The effects in processing order.
        std::vector<EffectHandle> GetEffects(ChannelHandle channel) const;

        // Mixes the next frames into interleaved stereo (what the output pulls; tests call it), held
        // within full scale: however loud the channels are set, the output can play it.
        void Render(float* stereo, int frames);

    private:
        struct SoundSlot;
        struct EffectSlot;

        SoundHandle AddSound(std::unique_ptr<SoundData> data);
        SoundData* FindSound(SoundHandle sound) const;
        Voice* FindVoice(ChannelHandle channel) const;
        Effect* FindEffect(EffectHandle effect) const;
        // Under the lock, runs `steer` on the channel's voice and returns its answer; InvalidHandle,
        // with nothing run, when the channel is gone.
        template <typename Steer> Result WithVoice(ChannelHandle channel, Steer steer);
        template <typename Read> Result WithVoice(ChannelHandle channel, Read read) const;
        void EndVoice(std::uint32_t index);
        void DetachEffect(Effect& effect, EffectHandle handle);
        void ReleaseAll();

        mutable std::mutex mutex;
        // The mix's waits for the lock held by a call from the game (a millisecond or more),
        // logged at Close.
        struct MixWaits
        {
            static constexpr double Counted = 0.001;
            int count = 0;
            double total = 0.0;
            double longest = 0.0;
        };
        MixWaits mixWaits;
        std::unique_ptr<AudioOutput> output;
        std::vector<std::unique_ptr<Voice>> voices;
        std::vector<SoundSlot> sounds;
        std::vector<EffectSlot> effects;
        std::uint64_t playCounter = 0;
        int sampleRate = 44100;
        ReverbProperties reverb{};
        bool reverbChanged = false;
    };
} // namespace AudioBackend
