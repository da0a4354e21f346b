/*
 * Keeps the tables of voices, sounds and effects behind integer handles and mixes the active
 * voices into the output's stereo buffer. Callers load sounds, start voices on them and steer
 * those voices from their own threads, while the output calls Render for each block; one mutex
 * guards the tables for both sides. A handle pairs a slot index with a generation, which changes
 * when the slot is emptied, so a handle kept too long finds nothing instead of the slot's next
 * owner. Init must come before anything can play, Update passes reverb changes on to the output,
 * and Close stops the output before the tables are emptied.
 */
#include "audio/backend/SoundSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "audio/backend/BackendMessages.h"
#include "audio/backend/Effect.h"
#include "audio/backend/FullScale.h"
#include "audio/backend/Voice.h"
#include "engine/LogSystem.h"

namespace AudioBackend
{
    // A slot with null data is free. The slot itself stays in the table so that its generation
    // lives on and old handles to it keep failing.
    struct SoundSystem::SoundSlot
    {
        std::uint32_t generation = 1;
        std::unique_ptr<SoundData> data;
    };

    // Follows the same rule as SoundSlot: a null effect marks a free slot, and the generation
    // outlives the effect.
    struct SoundSystem::EffectSlot
    {
        std::uint32_t generation = 1;
        std::unique_ptr<Effect> effect;
    };

    namespace
    {
        // Zero is skipped on wrap-around: after 4294967295 comes 1, so no slot ever carries
        // generation 0.
        void NextGeneration(std::uint32_t& generation)
        {
            if (++generation == 0)
                generation = 1;
        }

        // Slot reuse: the first free slot, else a new one at the end.
        template <typename Slot, typename IsFree> std::uint32_t FreeSlot(std::vector<Slot>& slots, IsFree isFree)
        {
            // The lowest free index wins: with slots 0 and 2 taken out of three the result is 1,
            // and with all three taken a fourth slot is added and the result is 3.
            for (std::size_t i = 0; i < slots.size(); ++i)
                if (isFree(slots[i]))
                    return static_cast<std::uint32_t>(i);
            // Growing may move the slots, so no slot reference may be held across this call. The
            // SoundData and Effect objects hang on unique_ptr and keep their addresses.
            slots.emplace_back();
            return static_cast<std::uint32_t>(slots.size() - 1);
        }

        // Denormal filter states cost a hundred times a normal number: flush them while mixing.
        class FlushDenormals
        {
        public:
#if defined(__SSE__)
            // The control register belongs to the thread, and that thread is the output's, so its
            // old value is kept and put back at the end of the scope.
            FlushDenormals() : saved(_mm_getcsr())
            {
                // The bits are added to the saved value, which leaves the thread's rounding mode
                // and exception masks as they were.
                _mm_setcsr(saved | 0x8040);
            }
            ~FlushDenormals()
            {
                _mm_setcsr(saved);
            }

        private:
            unsigned saved;
#endif
        };
    } // namespace

    SoundSystem::SoundSystem() = default;

    // The output holds a callback that captures this object, so it has to be stopped before the
    // members go away.
    SoundSystem::~SoundSystem()
    {
        Close();
    }

    // May be called again to change outputs: the old one is stopped and every sound and effect
    // released first. A null output is replaced by NullOutput, so the rest of the code has an
    // output to work with.
    void SoundSystem::Init(int channelCount, std::unique_ptr<AudioOutput> newOutput)
    {
        Close();
        if (!newOutput)
            newOutput = std::make_unique<NullOutput>();
        {
            std::lock_guard lock(mutex);
            voices.clear();
            // At least one voice exists after Init whatever was asked for: 0 or -5 gives 1, and
            // 10000 gives 4096.
            const int count = std::clamp(channelCount, 1, 4096);
            for (int i = 0; i < count; ++i)
                voices.push_back(std::make_unique<Voice>());
            // Read before the pointer is moved into the member, after which newOutput is null.
            sampleRate = newOutput->SampleRate();
            reverb = ReverbProperties{};
            // Set even though the properties are the defaults, so that the first Update hands them
            // to the new output.
            reverbChanged = true;
            output = std::move(newOutput);
        }
        // Started outside the lock, because Render takes the lock itself and may be called as soon
        // as the output runs.
        output->Start([this](float* stereo, int frames) { Render(stereo, frames); });
    }

    // Reads `output` without the lock, so it must not run at the same time as Init or Close, which
    // replace it.
    void SoundSystem::Update()
    {
        if (!output)
            return;
        ReverbProperties changed;
        bool apply = false;
        {
            // The properties are copied and the flag cleared in one locked step. A change made
            // after this block raises the flag again and goes out with the next Update, and the
            // output's own calls do not hold up the mix.
            std::lock_guard lock(mutex);
            apply = reverbChanged;
            changed = reverb;
            reverbChanged = false;
        }
        if (apply)
            output->SetReverb(changed);
        output->Update();
    }

    // Can be called repeatedly: with no output left there is nothing to stop, and releasing empty
    // tables does nothing.
    void SoundSystem::Close()
    {
        // The output's thread may be waiting for the lock to mix: stop it without holding the lock.
        std::unique_ptr<AudioOutput> old;
        {
            std::lock_guard lock(mutex);
            // Once moved out, the output belongs to this call alone, and it is destroyed on
            // return, after Stop.
            old = std::move(output);
        }
        if (old)
            old->Stop();
        std::lock_guard lock(mutex);
        // Render adds to these figures under the same lock. They are kept in seconds, and the
        // factor 1000 turns them into milliseconds for the log: 0.012 is logged as 12.
        if (mixWaits.count > 0)
            LogMessage(Messages::FeedWaitedForCalls, mixWaits.count, mixWaits.total * 1000.0, mixWaits.longest * 1000.0);
        mixWaits = {};
        ReleaseAll();
    }

    int SoundSystem::SampleRate() const
    {
        std::lock_guard lock(mutex);
        return sampleRate;
    }

    // The caller holds the lock. Voices are ended first, since EndVoice still looks up their
    // sounds and effects to clear the links back.
    void SoundSystem::ReleaseAll()
    {
        for (std::uint32_t i = 0; i < voices.size(); ++i)
            if (voices[i]->active)
                EndVoice(i);
        // Slots are emptied rather than erased, because a fresh table would start at generation 1
        // again and old handles could match new sounds.
        for (auto& slot : sounds)
            if (slot.data)
            {
                slot.data.reset();
                NextGeneration(slot.generation);
            }
        for (auto& slot : effects)
            if (slot.effect)
            {
                slot.effect.reset();
                NextGeneration(slot.generation);
            }
    }

    // Takes the lock itself, so callers must not hold it. CreateSound and CreateStream do their
    // file work before they get here, and a slow disk does not stall the mix.
    SoundHandle SoundSystem::AddSound(std::unique_ptr<SoundData> data)
    {
        std::lock_guard lock(mutex);
        const std::uint32_t index = FreeSlot(sounds, [](const SoundSlot& slot) { return !slot.data; });
        sounds[index].data = std::move(data);
        return {index, sounds[index].generation};
    }

    // On failure the reason is logged and an empty handle returned, which later calls answer with
    // InvalidHandle.
    SoundHandle SoundSystem::CreateSound(const std::string& path, unsigned mode)
    {
        std::string error;
        auto decoded = DecodeFile(path, error);
        if (!decoded)
        {
            LogWarning(Messages::CannotOpenFile, path.c_str(), error.c_str());
            return {};
        }
        auto data = std::make_unique<SoundData>();
        data->channels = decoded->channels;
        data->sampleRate = decoded->sampleRate;
        data->frames = decoded->frames;
        data->samples = std::move(decoded->samples);
        data->mode = mode;
        return AddSound(std::move(data));
    }

    // Only opens the file, and its frames are read later by the decoder that the sound now owns. A
    // stream has that one decoder, which is why PlaySound allows it a single voice.
    SoundHandle SoundSystem::CreateStream(const std::string& path, unsigned mode)
    {
        std::string error;
        auto decoder = StreamDecoder::Open(path, error);
        if (!decoder)
        {
            LogWarning(Messages::CannotOpenFile, path.c_str(), error.c_str());
            return {};
        }
        auto data = std::make_unique<SoundData>();
        data->channels = decoder->Channels();
        data->sampleRate = decoder->SampleRate();
        // This is the header's count as it stood on opening; the decoder may lower its own count
        // when the file ends sooner.
        data->frames = decoder->Frames();
        data->stream = std::move(decoder);
        data->mode = mode;
        return AddSound(std::move(data));
    }

    // The caller holds the lock, and the pointer is good only while it does. Example: the sound in
    // slot 3 has generation 1 and is released, which makes it 2; the old handle {3, 1} then gives
    // null even after the slot is filled again.
    SoundData* SoundSystem::FindSound(SoundHandle sound) const
    {
        if (!sound || sound.index >= sounds.size())
            return nullptr;
        const SoundSlot& slot = sounds[sound.index];
        return slot.generation == sound.generation ? slot.data.get() : nullptr;
    }

    // Besides the generation the voice must be active. A voice that has ended is both inactive and
    // one generation on, so handles to it fail at once.
    Voice* SoundSystem::FindVoice(ChannelHandle channel) const
    {
        if (!channel || channel.index >= voices.size())
            return nullptr;
        Voice* voice = voices[channel.index].get();
        return voice->active && voice->generation == channel.generation ? voice : nullptr;
    }

    // Like FindSound, needs the lock held, and gives null for a handle whose effect was released.
    Effect* SoundSystem::FindEffect(EffectHandle effect) const
    {
        if (!effect || effect.index >= effects.size())
            return nullptr;
        const EffectSlot& slot = effects[effect.index];
        return slot.generation == effect.generation ? slot.effect.get() : nullptr;
    }

    Result SoundSystem::ReleaseSound(SoundHandle sound)
    {
        std::lock_guard lock(mutex);
        if (FindSound(sound) == nullptr)
            return Result::InvalidHandle;
        // A sound may play on several voices at once. All are ended before its data goes, and
        // since Render holds the lock for a whole block, the samples cannot vanish in the middle
        // of a mix.
        for (std::uint32_t i = 0; i < voices.size(); ++i)
            if (voices[i]->active && voices[i]->sound == sound)
                EndVoice(i);
        SoundSlot& slot = sounds[sound.index];
        slot.data.reset();
        NextGeneration(slot.generation);
        return Result::Ok;
    }

    // The caller holds the lock and passes a valid index. Effects on the voice are detached but
    // not released, so their handles stay good and they can be added to another voice.
    void SoundSystem::EndVoice(std::uint32_t index)
    {
        Voice& voice = *voices[index];
        // Taken before the generation moves on, because the sound's streamChannel is compared with
        // the handle as it was given out.
        const ChannelHandle handle = voice.Handle(index);
        for (std::size_t e = 0; e < voice.chainLength; ++e)
            if (Effect* effect = FindEffect(voice.chain[e]))
                effect->channel = {};
        voice.chainLength = 0;
        if (SoundData* sound = FindSound(voice.sound); sound && sound->streamChannel == handle)
            sound->streamChannel = {};
        voice.active = false;
        // From here on every handle to this voice is stale, whether it was stopped, ran out or was
        // taken over.
        NextGeneration(voice.generation);
    }

    // Returns an empty handle for an unknown sound or before Init has made voices. Otherwise a
    // voice is found every time, if need be by ending the oldest one.
    ChannelHandle SoundSystem::PlaySound(SoundHandle sound, bool paused)
    {
        std::lock_guard lock(mutex);
        SoundData* data = FindSound(sound);
        if (data == nullptr || voices.empty())
            return {};
        // Two voices on one stream would pull its decoder to two places, so starting it again ends
        // the voice it had.
        if (data->stream && FindVoice(data->streamChannel) != nullptr)
            EndVoice(data->streamChannel.index);

        std::uint32_t chosen = 0;
        bool found = false;
        for (std::uint32_t i = 0; i < voices.size() && !found; ++i)
            if (!voices[i]->active)
            {
                chosen = i;
                found = true;
            }
        if (!found)
        {
            // The voice started longest ago gives way, paused or not. With start orders 7, 5 and 9
            // voice 1 is taken; the search begins at 1 because `chosen` is already 0.
            for (std::uint32_t i = 1; i < voices.size(); ++i)
                if (voices[i]->startOrder < voices[chosen]->startOrder)
                    chosen = i;
            EndVoice(chosen);
        }

        Voice& voice = *voices[chosen];
        // The generation is carried over the reset to defaults. Without this it would fall back to
        // its initial value, and handles to earlier sounds on this voice could match again.
        const std::uint32_t generation = voice.generation;
        voice = Voice{};
        voice.generation = generation;
        voice.active = true;
        voice.paused = paused;
        voice.sound = sound;
        // Counted up under the lock, so each start gets a higher number than the one before.
        voice.startOrder = ++playCounter;
        voice.loop = (data->mode & LoopNormal) != 0;
        const ChannelHandle handle = voice.Handle(chosen);
        if (data->stream)
        {
            // The window may still hold frames from where the previous voice was, so it is marked
            // empty for the new one.
            data->windowFrames = 0;
            data->streamChannel = handle;
        }
        return handle;
    }

    EffectHandle SoundSystem::CreateEffect(EffectType type)
    {
        std::lock_guard lock(mutex);
        const std::uint32_t index = FreeSlot(effects, [](const EffectSlot& slot) { return !slot.effect; });
        // The effect is built for the output's current rate. Init releases all effects before it
        // takes over another output's rate. It is heard only once AddEffect puts it on a voice.
        effects[index].effect = std::make_unique<Effect>(type, static_cast<float>(sampleRate));
        return {index, effects[index].generation};
    }

    Result SoundSystem::SetEffectParameter(EffectHandle handle, int index, float value)
    {
        std::lock_guard lock(mutex);
        Effect* effect = FindEffect(handle);
        if (effect == nullptr)
            return Result::InvalidHandle;
        // An effect has a single parameter, number 0. SetValue may refuse the value, and this too
        // is reported as InvalidParameter.
        if (index != 0 || !effect->SetValue(value))
            return Result::InvalidParameter;
        return Result::Ok;
    }

    Result SoundSystem::GetEffectParameter(EffectHandle handle, int index, float& value) const
    {
        std::lock_guard lock(mutex);
        const Effect* effect = FindEffect(handle);
        if (effect == nullptr)
            return Result::InvalidHandle;
        if (index != 0)
            return Result::InvalidParameter;
        value = effect->Value();
        return Result::Ok;
    }

    // The caller holds the lock. An effect that is on no voice passes through unharmed, so
    // AddEffect and ReleaseEffect call this without asking first.
    void SoundSystem::DetachEffect(Effect& effect, EffectHandle handle)
    {
        if (Voice* voice = FindVoice(effect.channel))
        {
            auto end = voice->chain.begin() + static_cast<std::ptrdiff_t>(voice->chainLength);
            auto it = std::find(voice->chain.begin(), end, handle);
            if (it != end)
            {
                // Closes the gap and keeps the order: taking B out of A, B, C moves C into the
                // second place and leaves a length of 2. What lies beyond chainLength is not read.
                std::move(it + 1, end, it);
                --voice->chainLength;
            }
        }
        effect.channel = {};
    }

    Result SoundSystem::ReleaseEffect(EffectHandle handle)
    {
        std::lock_guard lock(mutex);
        Effect* effect = FindEffect(handle);
        if (effect == nullptr)
            return Result::InvalidHandle;
        // Taken out of the voice's chain first, so that the chain is not left with a dead handle
        // using up one of its places.
        DetachEffect(*effect, handle);
        EffectSlot& slot = effects[handle.index];
        slot.effect.reset();
        NextGeneration(slot.generation);
        return Result::Ok;
    }

    void SoundSystem::SetReverbProperties(const ReverbProperties& properties)
    {
        std::lock_guard lock(mutex);
        // Setting equal properties again costs the output nothing. Of several changes between two
        // Updates only the last one reaches it.
        if (properties != reverb)
        {
            reverb = properties;
            reverbChanged = true;
        }
    }

    ReverbProperties SoundSystem::GetReverbProperties() const
    {
        std::lock_guard lock(mutex);
        return reverb;
    }

    // Finds the voice and runs `steer` on it under one lock, so the voice cannot end in between.
    // `steer` must not call a method that locks. It is not run for a stale handle, so
    // InvalidHandle comes before any complaint about a value.
    template <typename Steer> Result SoundSystem::WithVoice(ChannelHandle channel, Steer steer)
    {
        std::lock_guard lock(mutex);
        Voice* voice = FindVoice(channel);
        return voice != nullptr ? steer(*voice) : Result::InvalidHandle;
    }

    // The same for reading. On a stale handle `read` is not run, and an output argument keeps what
    // the caller had in it unless the getter set it beforehand.
    template <typename Read> Result SoundSystem::WithVoice(ChannelHandle channel, Read read) const
    {
        std::lock_guard lock(mutex);
        const Voice* voice = FindVoice(channel);
        return voice != nullptr ? read(*voice) : Result::InvalidHandle;
    }

    Result SoundSystem::SetPaused(ChannelHandle channel, bool paused)
    {
        return WithVoice(channel,
                         [&](Voice& voice)
                         {
                             voice.paused = paused;
                             return Result::Ok;
                         });
    }

    Result SoundSystem::GetPaused(ChannelHandle channel, bool& paused) const
    {
        // Set before the lookup, so a stale handle reads as not paused.
        paused = false;
        return WithVoice(channel,
                         [&](const Voice& voice)
                         {
                             paused = voice.paused;
                             return Result::Ok;
                         });
    }

    Result SoundSystem::SetVolume(ChannelHandle channel, float volume)
    {
        return WithVoice(channel,
                         [&](Voice& voice)
                         {
                             // Checked before the limit below, because std::max would let a NaN in
                             // its first argument through.
                             if (!std::isfinite(volume))
                                 return Result::InvalidParameter;
                             // Negative volumes become silence; there is no upper limit here.
                             voice.volume = std::max(volume, 0.0f);
                             return Result::Ok;
                         });
    }

    Result SoundSystem::GetVolume(ChannelHandle channel, float& volume) const
    {
        return WithVoice(channel,
                         [&](const Voice& voice)
                         {
                             volume = voice.volume;
                             return Result::Ok;
                         });
    }

    Result SoundSystem::SetMode(ChannelHandle channel, unsigned mode)
    {
        return WithVoice(channel,
                         [&](Voice& voice)
                         {
                             // Only the loop bit is taken from `mode`. The loop count stays as it
                             // was and counts again when looping is switched back on.
                             voice.loop = (mode & LoopNormal) != 0;
                             return Result::Ok;
                         });
    }

    Result SoundSystem::SetLoopCount(ChannelHandle channel, int count)
    {
        return WithVoice(channel,
                         [&](Voice& voice)
                         {
                             // -1 is the lowest count accepted; -2 is refused and leaves the old
                             // count in place.
                             if (count < -1)
                                 return Result::InvalidParameter;
                             voice.loopCount = count;
                             return Result::Ok;
                         });
    }

    Result SoundSystem::GetLoopCount(ChannelHandle channel, int& count) const
    {
        count = 0;
        return WithVoice(channel,
                         [&](const Voice& voice)
                         {
                             // With looping off the answer is 0 even if a count is stored: after
                             // SetLoopCount(3) on a voice that does not loop this gives 0, and 3
                             // once SetMode turns looping on.
                             count = voice.loop ? voice.loopCount : 0;
                             return Result::Ok;
                         });
    }

    Result SoundSystem::SetPitch(ChannelHandle channel, float rate)
    {
        return WithVoice(channel,
                         [&](Voice& voice)
                         {
                             // std::clamp hands a NaN back unchanged, so it has to be refused
                             // here.
                             if (!std::isfinite(rate))
                                 return Result::InvalidParameter;
                             // Out-of-range rates are limited, not refused, and still report Ok:
                             // -1 becomes 0, and GetPitch returns the limited value.
                             voice.rate = std::clamp(rate, 0.0f, MostPlaybackRate);
                             return Result::Ok;
                         });
    }

    Result SoundSystem::GetPitch(ChannelHandle channel, float& rate) const
    {
        return WithVoice(channel,
                         [&](const Voice& voice)
                         {
                             rate = voice.rate;
                             return Result::Ok;
                         });
    }

    Result SoundSystem::SetPan(ChannelHandle channel, float pan)
    {
        return WithVoice(channel,
                         [&](Voice& voice)
                         {
                             if (!std::isfinite(pan))
                                 return Result::InvalidParameter;
                             // A finite pan beyond either side is held at that side: 1.5 is stored
                             // as 1.
                             voice.pan = std::clamp(pan, -1.0f, 1.0f);
                             return Result::Ok;
                         });
    }

    Result SoundSystem::GetPan(ChannelHandle channel, float& pan) const
    {
        return WithVoice(channel,
                         [&](const Voice& voice)
                         {
                             pan = voice.pan;
                             return Result::Ok;
                         });
    }

    // A voice counts as playing while its handle is valid, so a paused one does too. Once it has
    // ended the result is InvalidHandle and `playing` is false.
    Result SoundSystem::IsPlaying(ChannelHandle channel, bool& playing) const
    {
        const Result result = WithVoice(channel, [](const Voice&) { return Result::Ok; });
        playing = result == Result::Ok;
        return result;
    }

    Result SoundSystem::Stop(ChannelHandle channel)
    {
        return WithVoice(channel,
                         [&](Voice&)
                         {
                             // WithVoice has already matched the handle, so its index is in range,
                             // and the lock that EndVoice relies on is held.
                             EndVoice(channel.index);
                             return Result::Ok;
                         });
    }

    Result SoundSystem::AddEffect(ChannelHandle channel, int position, EffectHandle handle)
    {
        std::lock_guard lock(mutex);
        Voice* voice = FindVoice(channel);
        Effect* effect = FindEffect(handle);
        if (voice == nullptr || effect == nullptr)
            return Result::InvalidHandle;
        if (position < 0)
            return Result::InvalidParameter;
        // Detached before the room is checked, so an effect can be moved within its own full
        // chain. `position` therefore counts the chain without it.
        DetachEffect(*effect, handle);
        if (voice->chainLength == voice->chain.size())
            return Result::InvalidParameter;
        // A position past the end means the end: with two effects in the chain, 5 becomes 2.
        const std::size_t at = std::min(static_cast<std::size_t>(position), voice->chainLength);
        auto begin = voice->chain.begin();
        // Shifts the later effects up by one, from the back since the ranges overlap. Adding at
        // the end moves nothing.
        std::move_backward(begin + static_cast<std::ptrdiff_t>(at),
                           begin + static_cast<std::ptrdiff_t>(voice->chainLength),
                           begin + static_cast<std::ptrdiff_t>(voice->chainLength + 1));
        voice->chain[at] = handle;
        ++voice->chainLength;
        effect->Reset();
        // The link back to the voice must match the chain entry, as DetachEffect finds the chain
        // through it.
        effect->channel = channel;
        return Result::Ok;
    }

    std::vector<EffectHandle> SoundSystem::GetEffects(ChannelHandle channel) const
    {
        std::lock_guard lock(mutex);
        const Voice* voice = FindVoice(channel);
        if (voice == nullptr)
            return {};
        // A copy in chain order, which the caller can keep while the chain goes on changing.
        return {voice->chain.begin(), voice->chain.begin() + static_cast<std::ptrdiff_t>(voice->chainLength)};
    }

    // Called on the output's thread for each block; `stereo` has room for two floats per frame. It
    // waits for the lock rather than skip a block.
    void SoundSystem::Render(float* stereo, int frames)
    {
        // The buffer starts as silence, which is also the result when no voice plays. A negative
        // frame count is treated as 0.
        std::memset(stereo, 0, sizeof(float) * 2 * static_cast<std::size_t>(std::max(frames, 0)));
        // Tried without waiting first, so the clock is read only when another call holds the lock.
        std::unique_lock lock(mutex, std::try_to_lock);
        if (!lock.owns_lock())
        {
            const auto asked = std::chrono::steady_clock::now();
            lock.lock();
            const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
            // Shorter waits are left out of the figures that Close logs.
            if (waited > MixWaits::Counted)
            {
                ++mixWaits.count;
                mixWaits.total += waited;
                mixWaits.longest = std::max(mixWaits.longest, waited);
            }
        }
        FlushDenormals flush;
        std::array<VoiceJob, VoiceGroup> jobs;
        std::array<std::uint32_t, VoiceGroup> indices{};
        int count = 0;
        const auto renderGroup = [&]
        {
            // All groups of a block go into the same buffer, one after the other.
            RenderVoices(jobs.data(), count, stereo, frames, sampleRate);
            // Voices that ran out are ended only after their group is rendered, as the jobs point
            // at them until then. `indices` leads from a job back to its place in `voices`.
            for (int j = 0; j < count; ++j)
                if (jobs[static_cast<std::size_t>(j)].ended)
                    EndVoice(indices[static_cast<std::size_t>(j)]);
            count = 0;
        };
        for (std::uint32_t i = 0; i < voices.size(); ++i)
        {
            Voice& voice = *voices[i];
            // A paused voice is passed over entirely, so it keeps its position and its effects.
            if (!voice.active || voice.paused)
                continue;
            SoundData* sound = FindSound(voice.sound);
            if (sound == nullptr)
            {
                EndVoice(i);
                continue;
            }
            VoiceJob& job = jobs[static_cast<std::size_t>(count)];
            job.voice = &voice;
            job.sound = sound;
            // The job array is reused from group to group, so the count left by an earlier voice
            // must be cleared.
            job.effectCount = 0;
            for (std::size_t e = 0; e < voice.chainLength; ++e)
                if (Effect* effect = FindEffect(voice.chain[e]))
                    job.effects[job.effectCount++] = effect;
            indices[static_cast<std::size_t>(count++)] = i;
            if (count == VoiceGroup)
                renderGroup();
        }
        // Renders the last, partly filled group: if VoiceGroup were 8, nineteen playing voices
        // would go as 8, 8 and 3.
        if (count > 0)
            renderGroup();
        // A second line behind the setters' ranges: whatever a voice was set to, the output and the
        // reverb after it get a mix they can play.
        HoldToFullScale(stereo, 2 * static_cast<std::size_t>(std::max(frames, 0)));
    }
} // namespace AudioBackend
