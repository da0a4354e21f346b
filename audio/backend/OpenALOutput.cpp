/*
 * Streams the sound a callback mixes through one OpenAL source and its queue of buffers. Setup
 * opens a device or a loopback renderer and makes the context, source, buffers and, where it can,
 * a reverb slot. Start fills the buffers and plays; from then on Refill swaps played buffers for
 * fresh ones, called by the Feed thread for a device and by RenderLoopback for a loopback. Refill
 * also drives WatchDepth and Deepen, which let the queue shrink and grow. Stop joins the thread
 * before it empties the source and drops the callback, as Feed uses both.
 */
#include "audio/backend/OpenALOutput.h"

#include <algorithm>
#include <chrono>
#include <string>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include "audio/backend/BackendMessages.h"
#include "audio/backend/EfxConversion.h"
#include "engine/LogSystem.h"

namespace AudioBackend
{
    std::unique_ptr<OpenALOutput> OpenALOutput::OpenDevice(int sampleRate)
    {
        std::unique_ptr<OpenALOutput> output(new OpenALOutput());
        if (!output->Setup(false, sampleRate, DeviceQueue))
            return nullptr;
        return output;
    }

    std::unique_ptr<OpenALOutput> OpenALOutput::OpenLoopback(int sampleRate, Queue queue)
    {
        std::unique_ptr<OpenALOutput> output(new OpenALOutput());
        if (!output->Setup(true, sampleRate, queue))
            return nullptr;
        return output;
    }

    // Stop comes first: the feeding thread must have ended before the context and source it works
    // on are destroyed.
    OpenALOutput::~OpenALOutput()
    {
        Stop();
        Release();
    }

    bool OpenALOutput::Setup(bool useLoopback, int rate, Queue shape)
    {
        loopback = useLoopback;
        // Two buffers at least, so that one can play while the other is refilled. The 0 holds the
        // place of mostBuffers, which needs the clamped depth and is set next.
        queue = {std::max(shape.buffers, 2), std::max(shape.blockFrames, 64), 0, std::max(shape.keptUpBlocks, 1)};
        queue.mostBuffers = std::max(shape.mostBuffers, queue.buffers);
        sampleRate = rate;
        if (loopback)
        {
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
            {
                LogWarning(Messages::OutputFailed, "no loopback rendering");
                return false;
            }
            device = alcLoopbackOpenDeviceSOFT(nullptr);
            if (device == nullptr || !alcIsRenderFormatSupportedSOFT(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
            {
                LogWarning(Messages::OutputFailed, "no float stereo loopback");
                Release();
                return false;
            }
        }
        else
        {
            device = alcOpenDevice(nullptr);
            if (device == nullptr)
                return false;
        }

        std::vector<ALCint> attributes = {ALC_FREQUENCY, rate, ALC_MAX_AUXILIARY_SENDS, 1};
        if (loopback)
        {
            // A loopback context must be told its output format, here the interleaved float stereo
            // that RenderLoopback hands out. Without the limiter, loud passages are not turned
            // down.
            attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                                 ALC_FLOAT_SOFT, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
        }
        attributes.push_back(0);
        context = alcCreateContext(device, attributes.data());
        if (context == nullptr || !alcMakeContextCurrent(context))
        {
            LogWarning(Messages::OutputFailed, "no OpenAL context");
            Release();
            return false;
        }
        if (!alIsExtensionPresent("AL_EXT_float32"))
        {
            LogWarning(Messages::OutputFailed, "no float buffers");
            Release();
            return false;
        }

        alGenSources(1, &source);
        buffers.assign(static_cast<std::size_t>(queue.buffers), 0u);
        alGenBuffers(queue.buffers, buffers.data());
        deepestBuffers = queue.buffers;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        if (alIsExtensionPresent("AL_SOFT_direct_channels"))
            alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);

        if (alcIsExtensionPresent(device, "ALC_EXT_EFX"))
        {
            alGetError();
            alGenEffects(1, &effect);
            alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
            // Remembers which reverb type was accepted, as SetReverb has to use the parameter
            // names of that type.
            eaxReverb = alGetError() == AL_NO_ERROR;
            if (!eaxReverb)
                alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
            alGenAuxiliaryEffectSlots(1, &effectSlot);
            // A slot of 0 means "no reverb" to HasReverb and SetReverb; the output still opens and
            // plays dry.
            if (alGetError() != AL_NO_ERROR)
                effectSlot = 0;
            else
                alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(effectSlot), 0, AL_FILTER_NULL);
        }
        if (effectSlot == 0)
            LogWarning("%s", Messages::NoReverb);
        if (alGetError() != AL_NO_ERROR)
        {
            LogWarning(Messages::OutputFailed, "OpenAL refused the source set-up");
            Release();
            return false;
        }
        block.assign(static_cast<std::size_t>(queue.blockFrames) * 2, 0.0f);
        return true;
    }

    // Copes with a half-made output: handles are checked before use and zeroed at the end, so the
    // destructor's call after a failed Setup finds nothing left to do.
    void OpenALOutput::Release()
    {
        if (context != nullptr)
        {
            alcMakeContextCurrent(context);
            if (source != 0)
            {
                alSourceStop(source);
                // Detaches the queued buffers; OpenAL refuses to delete a buffer that a source
                // still holds.
                alSourcei(source, AL_BUFFER, 0);
                alDeleteSources(1, &source);
                alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
            }
            if (effectSlot != 0)
                alDeleteAuxiliaryEffectSlots(1, &effectSlot);
            if (effect != 0)
                alDeleteEffects(1, &effect);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device != nullptr)
            alcCloseDevice(device);
        source = effect = effectSlot = 0;
        context = nullptr;
        device = nullptr;
    }

    // Needs `mix` set and a buffer that is out of the queue, since OpenAL refuses new data for a
    // queued one. alBufferData takes a copy, so the one scratch block serves all buffers.
    void OpenALOutput::QueueBlock(unsigned buffer)
    {
        mix(block.data(), queue.blockFrames);
        alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, block.data(), static_cast<ALsizei>(block.size() * sizeof(float)),
                     sampleRate);
        alSourceQueueBuffers(source, 1, &buffer);
    }

    // With DeviceQueue the depth goes 16, 32, 48, 64 and then stays; LoopbackQueue, at 4 of 4, has
    // no room and returns at once. If OpenAL cannot make the buffers, the depth is left as it was.
    void OpenALOutput::Deepen()
    {
        const int added = std::min(queue.buffers, queue.mostBuffers - static_cast<int>(buffers.size()));
        if (added <= 0)
            return;
        std::vector<unsigned> more(static_cast<std::size_t>(added), 0u);
        alGetError();
        alGenBuffers(added, more.data());
        if (alGetError() != AL_NO_ERROR)
            return;
        for (unsigned buffer : more)
        {
            buffers.push_back(buffer);
            QueueBlock(buffer);
        }
        deepestBuffers = std::max(deepestBuffers, static_cast<int>(buffers.size()));
    }

    // Only marks buffers; Refill deletes them as they come back played. Say 32 buffers over a base
    // of 16: after 861 played blocks a lowest mark of 20 passes, as 20 - 16 reaches 16 / 4, and 16
    // buffers are marked. A lowest mark of 19 fails, and all 32 stay for another watch.
    void OpenALOutput::WatchDepth(int played, int left)
    {
        // Buffers already marked to go do not count as depth, or they would be marked twice.
        const int depth = static_cast<int>(buffers.size()) - retiring;
        if (depth <= queue.buffers)
            return;
        keptUpFor += played;
        lowestLeft = std::min(lowestLeft, left);
        if (keptUpFor < queue.keptUpBlocks)
            return;
        // Kept up: a step shallower, the queue would still have held a quarter of a step at the
        // feed's latest refill. Otherwise the depth was needed, and the watch starts over.
        if (lowestLeft - queue.buffers >= queue.buffers / 4)
            retiring += std::min(queue.buffers, depth - queue.buffers);
        keptUpFor = 0;
        lowestLeft = depth;
    }

    void OpenALOutput::Start(MixFunction function)
    {
        // An earlier run's thread must be gone before `mix` and the buffers are set up again.
        Stop();
        if (context == nullptr)
            return;
        mix = std::move(function);
        alcMakeContextCurrent(context);
        for (unsigned buffer : buffers)
            QueueBlock(buffer);
        keptUpFor = retiring = 0;
        lowestLeft = static_cast<int>(buffers.size());
        alSourcePlay(source);
        if (!loopback)
        {
            // Set before the thread starts, since Feed leaves its loop as soon as it sees false.
            running = true;
            feeder = std::thread([this] { Feed(); });
        }
    }

    void OpenALOutput::Stop()
    {
        {
            // Under the mutex, so that the change cannot fall between Feed's test of `running` and
            // its sleep, where the wake-up would be lost.
            std::lock_guard lock(feederMutex);
            running = false;
        }
        feederWake.notify_all();
        if (feeder.joinable())
            feeder.join();
        // The thread is joined by now, so its statistics can be read without a lock. Since `mix`
        // is cleared below, a repeated Stop logs nothing.
        if (mix)
            LogFeedStatistics();
        if (context != nullptr && source != 0)
        {
            // Stopping marks all queued buffers as played, which lets the next line take them off
            // the source for a later Start.
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
        mix = nullptr;
    }

    int OpenALOutput::Refill()
    {
        ALint processed = 0, queued = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        WatchDepth(processed, queued - processed);
        for (ALint i = 0; i < processed; ++i)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(source, 1, &buffer);
            if (retiring > 0 && buffers.size() > static_cast<std::size_t>(queue.buffers))
            {
                if (const auto owned = std::find(buffers.begin(), buffers.end(), buffer); owned != buffers.end())
                {
                    // Given back: the queue plays one block shorter, with nothing skipped.
                    buffers.erase(owned);
                    alDeleteBuffers(1, &buffer);
                    --retiring;
                    continue;
                }
            }
            QueueBlock(buffer);
        }
        // Asked after the refill, because a source that ran out stays stopped even with new
        // buffers queued. Starting from AL_PLAYING, a failed query does not count as running dry.
        ALint state = AL_PLAYING;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING)
        {
            // Ran dry: the device played silence. Start again with the full queue, deeper than
            // the wait that emptied it was long when it can be; the watch for a feed that keeps up
            // starts over.
            ++underruns;
            retiring = 0;
            Deepen();
            keptUpFor = 0;
            lowestLeft = static_cast<int>(buffers.size());
            alSourcePlay(source);
        }
        return processed;
    }

    // Holds the mutex only to test `running` and to sleep, not during Refill, so Stop can clear
    // the flag while a block is being mixed.
    void OpenALOutput::Feed()
    {
        // Other outputs (tests) may make their own context current meanwhile.
        const bool threadContext = alcIsExtensionPresent(device, "ALC_EXT_thread_local_context") == ALC_TRUE;
        // Sets the context for this thread alone; without the extension it uses the one Start made
        // current for the process.
        if (threadContext)
            alcSetThreadContext(context);
        // Woken a few times per block: a played buffer is refilled soon after, so the queue stays
        // near full for when this thread is next scheduled late. A waiting thread costs nothing.
        using Clock = std::chrono::steady_clock;
        // A quarter of a block: 250000 * 512 / 44100 gives 2902 microseconds.
        const auto interval = std::chrono::microseconds(250000LL * queue.blockFrames / sampleRate);
        const double blockSeconds = static_cast<double>(queue.blockFrames) / sampleRate;
        auto lastRefill = Clock::now();
        std::unique_lock lock(feederMutex);
        while (running)
        {
            lock.unlock();
            const auto now = Clock::now();
            const int played = Refill();
            // Seconds of sound played minus seconds gone by. With 16 buffers of 512 frames at 44.1
            // kHz the limit below is 4 blocks, about 46 ms: 10 blocks (116 ms) played within 3 ms
            // come to 113 ms and count as a burst.
            const double beyond = played * blockSeconds - std::chrono::duration<double>(now - lastRefill).count();
            if (beyond > 0.25 * queue.buffers * blockSeconds)
            {
                ++statistics.deviceBursts;
                statistics.largestBurst = std::max(statistics.largestBurst, beyond);
            }
            // The time from before the refill, so that time spent mixing counts towards the next
            // gap.
            lastRefill = now;
            lock.lock();
            const auto asked = Clock::now() + interval;
            feederWake.wait_for(lock, interval, [this] { return !running; });
            const double late = std::chrono::duration<double>(Clock::now() - asked).count();
            if (running && late > blockSeconds)
            {
                ++statistics.lateWakes;
                statistics.latestWake = std::max(statistics.latestWake, late);
            }
        }
        lock.unlock();
        if (threadContext)
            alcSetThreadContext(nullptr);
    }

    void OpenALOutput::LogFeedStatistics() const
    {
        if (statistics.lateWakes > 0)
            LogMessage(Messages::FeedWokeLate, statistics.lateWakes, statistics.latestWake * 1000.0);
        if (statistics.deviceBursts > 0)
            LogMessage(Messages::DeviceCaughtUp, statistics.deviceBursts, statistics.largestBurst * 1000.0);
        if (underruns > 0)
            LogMessage(Messages::FeedRanDry, underruns.load(), 1000.0 * deepestBuffers * queue.blockFrames / sampleRate,
                       1000.0 * QueuedFrames() / sampleRate);
    }

    void OpenALOutput::RenderLoopback(float* stereo, int frames, bool refill)
    {
        if (!loopback || !mix)
            return;
        alcMakeContextCurrent(context);
        while (frames > 0)
        {
            // Renders at most one block before each refill, so that the queue stays near full:
            // 5000 frames with blocks of 2048 go as 2048, 2048 and 904.
            const int n = std::min(frames, queue.blockFrames);
            alcRenderSamplesSOFT(device, stereo, n);
            if (refill)
                Refill();
            stereo += 2 * n;
            frames -= n;
        }
    }

    void OpenALOutput::SetReverb(const ReverbProperties& properties)
    {
        if (effectSlot == 0)
            return;
        alcMakeContextCurrent(context);
        const EaxReverb r = ToEaxReverb(properties);
        if (!r.on)
        {
            // Detaching the effect silences the slot; the effect object stays for the next call
            // that turns reverb on.
            alAuxiliaryEffectSloti(effectSlot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            return;
        }
        if (eaxReverb)
        {
            alEffectf(effect, AL_EAXREVERB_DENSITY, r.density);
            alEffectf(effect, AL_EAXREVERB_DIFFUSION, r.diffusion);
            alEffectf(effect, AL_EAXREVERB_GAIN, r.gain);
            alEffectf(effect, AL_EAXREVERB_GAINHF, r.gainHF);
            alEffectf(effect, AL_EAXREVERB_GAINLF, r.gainLF);
            alEffectf(effect, AL_EAXREVERB_DECAY_TIME, r.decayTime);
            alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, r.decayHFRatio);
            alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, r.reflectionsGain);
            alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, r.reflectionsDelay);
            alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, r.lateReverbGain);
            alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, r.lateReverbDelay);
            alEffectf(effect, AL_EAXREVERB_HFREFERENCE, r.hfReference);
            alEffectf(effect, AL_EAXREVERB_LFREFERENCE, r.lfReference);
        }
        else
        {
            // The standard reverb has no low-frequency gain and no reference frequencies, so those
            // three values are dropped.
            alEffectf(effect, AL_REVERB_DENSITY, r.density);
            alEffectf(effect, AL_REVERB_DIFFUSION, r.diffusion);
            alEffectf(effect, AL_REVERB_GAIN, r.gain);
            alEffectf(effect, AL_REVERB_GAINHF, r.gainHF);
            alEffectf(effect, AL_REVERB_DECAY_TIME, r.decayTime);
            alEffectf(effect, AL_REVERB_DECAY_HFRATIO, r.decayHFRatio);
            alEffectf(effect, AL_REVERB_REFLECTIONS_GAIN, r.reflectionsGain);
            alEffectf(effect, AL_REVERB_REFLECTIONS_DELAY, r.reflectionsDelay);
            alEffectf(effect, AL_REVERB_LATE_REVERB_GAIN, r.lateReverbGain);
            alEffectf(effect, AL_REVERB_LATE_REVERB_DELAY, r.lateReverbDelay);
        }
        // A slot takes an effect's values when the effect is attached again.
        alAuxiliaryEffectSloti(effectSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
    }
} // namespace AudioBackend
