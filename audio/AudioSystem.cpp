/*
 * Turns the AudioSource components of the active world into calls on the sound back end, once per
 * frame. A component and its Sound record are tied by the soundHandle text: Update first hands out
 * handles, then drops records whose handle is no longer held, then finds or creates each source's
 * record, carries out its requests and steers what is playing. Startup has to come first because
 * it gives the back end its output. The back end's own Update runs last, when the settings of the
 * frame are all in place.
 */
#include "audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "audio/AudioListener.h"
#include "audio/AudioMessages.h"
#include "audio/AudioSource.h"
#include "audio/ReverbPresets.h"
#include "audio/ReverbZone.h"
#include "audio/SettingRanges.h"
#include "audio/backend/BackendMessages.h"
#include "audio/backend/Effect.h"
#include "audio/backend/OpenALOutput.h"
#include "engine/LogSystem.h"
#include "engine/Random.h"
#include "engine/Save.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "engine/platform/ContentPath.h"

using namespace AudioBackend;

namespace
{
    std::unique_ptr<AudioOutput> DeviceOrSilence()
    {
        if (auto device = OpenALOutput::OpenDevice())
            return device;
        // Kept for the whole process: a later Startup tries the device again but does not repeat
        // the warning.
        static bool told = false;
        if (!told)
        {
            LogWarning("%s", Messages::NoDevice);
            told = true;
        }
        return std::make_unique<NullOutput>(NullOutput::Pace::Clocked);
    }

    // The factory lives inside the function, so it is built on first use and SetOutputFactory can
    // replace it before an AudioSystem exists.
    AudioSystem::OutputFactory& Factory()
    {
        static AudioSystem::OutputFactory factory = DeviceOrSilence;
        return factory;
    }

    bool Contains(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    // Points into the transform component itself, null when the entity has none; callers test it
    // and use it only within the frame.
    const glm::vec3* GlobalPosition(EntityManager& world, EntityID id)
    {
        const auto* transform = EntityGetComponent<ECS::Transform>(world, id);
        return transform != nullptr ? &transform->globalPosition : nullptr;
    }

    // Pan of a source dx to the right of the listener, full at `width`; finite whatever the inputs.
    float Pan(float dx, float width)
    {
        // Has to come before the width test: there a NaN or zero dx would fail the comparison with
        // 0 and be panned hard left.
        if (dx == 0.0f || std::isnan(dx))
            return 0.0f;
        // Written as a negation so that a NaN width lands here too. Update passes volume *
        // fullPanDistance, which is 0 for a silent source; with no usable width the sign of dx
        // alone picks the side.
        if (!(width > 0.0f) || !std::isfinite(width))
            return dx > 0.0f ? 1.0f : -1.0f;
        // With a width of 200, a dx of 50 gives 0.25 and a dx of -500 is held at -1.
        return std::clamp(dx / width, -1.0f, 1.0f);
    }

    // The zones' weighted average around the listener (all zeros when it lies in none).
    ReverbProperties ZoneReverb(EntityManager& world, const glm::vec3& listener)
    {
        ReverbProperties sum{};
        int count = 0;
        for (EntityID id : ECS::View<ECS::ReverbZone>(world))
        {
            const auto* zone = EntityGetComponent<ECS::ReverbZone>(world, id);
            const glm::vec3* position = GlobalPosition(world, id);
            if (zone == nullptr || position == nullptr || !(zone->radius > 0.0f))
                continue;
            // 1 at the zone's centre, falling evenly to 0 at its edge: radius 10 and distance 4
            // give 0.6. The negated tests around it also skip a NaN radius or distance.
            const float weight = (zone->radius - glm::distance(*position, listener)) / zone->radius;
            if (!(weight > 0.0f))
                continue;
            const ReverbProperties values = AudioSystem::GetReverbProperties(*zone);
            for (int i = 0; i < ReverbValueCount; ++i)
                sum[static_cast<std::size_t>(i)] += values[static_cast<std::size_t>(i)] * zone->intensity * weight;
            ++count;
        }
        // Divides by the number of zones reached, not by the sum of their weights, so a lone
        // zone's values still shrink towards 0 with distance. The test avoids 0/0 when the
        // listener lies in no zone.
        if (count > 0)
            for (float& value : sum)
                value /= static_cast<float>(count);
        for (float& value : sum)
            if (!std::isfinite(value))
                value = 0.0f;
        return sum;
    }
} // namespace

AudioSystem::AudioSystem() : SystemSingleton("Audio System") {}

void AudioSystem::SetOutputFactory(OutputFactory factory)
{
    // An empty std::function would throw when Startup calls it, so it stands for the default
    // instead. A new factory takes effect at the next Startup.
    Factory() = factory ? std::move(factory) : OutputFactory(DeviceOrSilence);
}

bool AudioSystem::Startup()
{
    backend.Init(DefaultChannelCount, Factory()());
    musicEnabled = true;
    effectsEnabled = true;
    // A throw skips the assignment, so the volume being read keeps the value it had, as does one
    // still to be read. Startup returns true all the same: unreadable volumes do not stop the
    // audio.
    try
    {
        // By the rule Audio.SetTypeVolume sets them by: one it would refuse is never played at.
        const SettingRange& range = SettingRanges::Volume;
        musicVolume = Save::GetFloatBetween("musicVolume", musicVolume, range.least, range.most, false);
        effectsVolume = Save::GetFloatBetween("sfxVolume", effectsVolume, range.least, range.most, false);
    }
    catch (const std::exception& e)
    {
        LogWarning(AudioMessages::VolumesUnreadable, e.what());
    }
    return true;
}

void AudioSystem::StoreVolumes()
{
    // Nothing derived from std::exception gets out of here, because Shutdown calls this first and
    // must still go on to release the sounds.
    try
    {
        Save::SetFloat("musicVolume", musicVolume, false);
        Save::SetFloat("sfxVolume", effectsVolume, false);
    }
    catch (const std::exception& e)
    {
        LogWarning(AudioMessages::VolumesUnstored, e.what());
    }
}

void AudioSystem::Shutdown()
{
    StoreVolumes();
    // Records are released while the back end is still open, since ReleaseRecord calls into it.
    // handleCounter is not reset, so handles that components keep across a restart do not clash
    // with new ones.
    for (auto& record : scriptSounds)
        ReleaseRecord(*record);
    scriptSounds.clear();
    sourceSounds.clear();
    backend.Close();
    started = false;
}

// The comparison is exact, case included: "music" is just another type and gets 1.
float AudioSystem::TypeVolume(const std::string& type) const
{
    if (type == "Music")
        return musicVolume;
    if (type == "SFX")
        return effectsVolume;
    return 1.0f;
}

float AudioSystem::PitchFactor(float pitch, float speed)
{
    // The channel's playback rate moves the pitch along with the tempo, and this factor takes that
    // back out. Pitch 1 at speed 2 gives 0.5: the doubled rate raises the sound an octave and the
    // shifter lowers it by one.
    const float factor = std::fabs(pitch / speed);
    if (std::isnan(factor))
        return 1.0f;
    return std::isinf(factor) ? MaxEffectValue(EffectType::PitchShift) : factor;
}

bool AudioSystem::TypeMuted(const std::string& type) const
{
    return (type == "Music" && !musicEnabled) || (type == "SFX" && !effectsEnabled);
}

// Overwrites the slot without releasing what it held, so the slot must be empty when this is
// called.
void AudioSystem::CreateDSP(EffectHandle& slot, EffectType type, float value)
{
    slot = backend.CreateEffect(type);
    backend.SetEffectParameter(slot, 0, value);
}

ReverbProperties AudioSystem::GetReverbProperties(const ECS::ReverbZone& zone)
{
    // Only letter case and spaces are forgiven: "Stone Room" becomes "stoneroom". A preset that is
    // found wins over the zone's own values.
    std::string name = Platform::ToLowerAscii(zone.preset);
    std::erase(name, ' ');
    if (auto preset = ReverbPresets::Find(name))
        return *preset;
    // Filled by position, so this order must stay the index order of ReverbProperties, the same
    // one the concert hall entry in ReverbPresets.cpp relies on.
    return {zone.decayTime,    zone.earlyDelay, zone.lateDelay,    zone.hfReference,
            zone.hfDecayRatio, zone.diffusion,  zone.density,      zone.lowShelfFrequency,
            zone.lowShelfGain, zone.highCut,    zone.earlyLateMix, zone.wetLevel};
}

SoundHandle AudioSystem::OpenSound(const std::string& path, bool stream, unsigned mode)
{
    const auto native = Platform::ContentPath(path);
    // A refused path is logged as the data spelled it, and the back end is not asked to open
    // anything.
    if (!native)
    {
        LogWarning(Messages::CannotOpenFile, path.c_str(), AudioMessages::PathOutsideGame);
        return {};
    }
    return stream ? backend.CreateStream(native->string(), mode) : backend.CreateSound(native->string(), mode);
}

void AudioSystem::ReleaseRecord(Sound& record)
{
    backend.ReleaseSound(record.sound);
    // Goes through pointers so that the record's own slots are emptied, leaving no stale handle
    // for a later call. The filter slots may already be empty here.
    for (EffectHandle* effect : {&record.pitchEffect, &record.lowPassEffect, &record.highPassEffect})
    {
        backend.ReleaseEffect(*effect);
        *effect = {};
    }
    record.sound = {};
    record.channel = {};
}

// Needed after each play, because PlaySound returns a new channel. A source's record has a pitch
// effect from its creation; the filters exist only while wanted.
void AudioSystem::AttachEffects(const Sound& record)
{
    backend.AddEffect(record.channel, PitchPosition, record.pitchEffect);
    if (record.lowPassEffect)
        backend.AddEffect(record.channel, LowPassPosition, record.lowPassEffect);
    if (record.highPassEffect)
        backend.AddEffect(record.channel, HighPassPosition, record.highPassEffect);
}

std::string AudioSystem::ResolveSourcePath(const ECS::AudioSource& source) const
{
    // The type decides first; for a type that is neither "Music" nor "SFX", a streamed source
    // counts as music. An "SFX" source with the path "step" ends up as
    // "./Content/RawAssets/SFX/step.ogg".
    const bool music = source.type == "Music" || (source.type != "SFX" && source.streaming);
    std::string path = source.filepath;
    // Either folder will do, so a music source may name a file in the effects folder and keep its
    // path.
    if (!Contains(path, musicFolder) && !Contains(path, effectsFolder))
        path = (music ? musicFolder : effectsFolder) + path;
    if (!Contains(path, ".ogg") && !Contains(path, ".wav") && !Contains(path, ".mp3"))
        path += music ? musicExtension : effectsExtension;
    return path;
}

// The record is kept even when its file could not be opened, so opening is not tried again each
// frame, only once a changed file path brings a new handle. The returned reference survives growth
// of the vector, which holds pointers.
AudioSystem::Sound& AudioSystem::CreateSourceRecord(const ECS::AudioSource& source)
{
    auto record = std::make_unique<Sound>();
    record->handle = source.soundHandle;
    const std::string path = ResolveSourcePath(source);
    record->sound = source.streaming ? OpenSound(path, true, LoopNormal | TwoD) : OpenSound(path, false, TwoD);
    CreateDSP(record->pitchEffect, EffectType::PitchShift, 1.0f);
    if (source.lowPassFilter)
        CreateDSP(record->lowPassEffect, EffectType::LowPass, source.lowPassCutoff);
    if (source.highPassFilter)
        CreateDSP(record->highPassEffect, EffectType::HighPass, source.highPassCutoff);
    sourceSounds.push_back(std::move(record));
    return *sourceSounds.back();
}

void AudioSystem::UpdateFilter(Sound& record, EffectHandle& slot, bool wanted, EffectType type, float cutoff,
                               int position)
{
    if (wanted)
    {
        // Before the first play the record has no channel to add the effect to; AttachEffects then
        // puts the filter in place when the sound starts.
        if (!slot)
        {
            CreateDSP(slot, type, cutoff);
            backend.AddEffect(record.channel, position, slot);
        }
        else
        {
            backend.SetEffectParameter(slot, 0, cutoff);
        }
    }
    else if (slot)
    {
        backend.ReleaseEffect(slot);
        // Emptying the slot is what lets the filter be created afresh when it is switched on
        // again.
        slot = {};
    }
}

void AudioSystem::Update()
{
    // The first call after a start leaves the sources untouched; their play requests wait for the
    // second.
    if (!started)
    {
        started = true;
        return;
    }
    EntityManager& world = EntityManager::Active();
    const ECS::View<ECS::AudioSource> sources(world);

    // File changes and new handles.
    std::unordered_set<std::string> handles;
    // This pass must finish before records are dropped, since the set has to hold the handles of
    // all sources. If two copies share "3" and one changes its file, it gets a new handle while
    // the other keeps "3" and its sound.
    for (EntityID id : sources)
    {
        ECS::AudioSource& source = *sources.Get<ECS::AudioSource>(id);
        if (source.filepath != source.previousFilepath)
        {
            source.previousFilepath = source.filepath;
            source.soundHandle.clear();
        }
        if (source.soundHandle.empty())
            source.soundHandle = std::to_string(handleCounter++);
        handles.insert(source.soundHandle);
    }

    // Records no source refers to any more.
    std::erase_if(sourceSounds,
                  [&](std::unique_ptr<Sound>& record)
                  {
                      if (handles.contains(record->handle))
                          return false;
                      // Must happen before erase_if destroys the record, as the handles to give
                      // back are stored in it.
                      ReleaseRecord(*record);
                      return true;
                  });

    // The listener is the first entity with one; without a transform it cannot be placed.
    const glm::vec3* listenerPosition = nullptr;
    const ECS::AudioListener* listener = nullptr;
    for (EntityID id : ECS::View<ECS::AudioListener>(world))
    {
        listener = EntityGetComponent<ECS::AudioListener>(world, id);
        listenerPosition = GlobalPosition(world, id);
        break;
    }
    // Zone weights depend on the listener only: computed once, when first needed.
    std::optional<ReverbProperties> zoneReverb;

    for (EntityID id : sources)
    {
        ECS::AudioSource& source = *sources.Get<ECS::AudioSource>(id);
        auto found = std::find_if(sourceSounds.begin(), sourceSounds.end(),
                                  [&](const auto& record) { return record->handle == source.soundHandle; });
        // Copies with the same handle reach the same record, so the settings of the last one
        // visited stand for the frame.
        Sound& record = found != sourceSounds.end() ? **found : CreateSourceRecord(source);

        UpdateFilter(record, record.lowPassEffect, source.lowPassFilter, EffectType::LowPass, source.lowPassCutoff,
                     LowPassPosition);
        UpdateFilter(record, record.highPassEffect, source.highPassFilter, EffectType::HighPass, source.highPassCutoff,
                     HighPassPosition);

        const float typeVolume = TypeVolume(source.type);
        bool startedNow = false;
        if (source.play && typeVolume > 0.0f)
        {
            // Started paused and let go once volume, pan and pitch are set, so the mixer never
            // plays a block of it unsteered.
            record.channel = backend.PlaySound(record.sound, true);
            startedNow = true;
            if (source.looping)
            {
                backend.SetMode(record.channel, LoopNormal | TwoD);
                backend.SetLoopCount(record.channel, -1);
            }
            else
            {
                backend.SetMode(record.channel, TwoD);
            }
            AttachEffects(record);
            // Drawn once per play and then kept, so the sound does not waver from frame to frame.
            // A range of 0.2 gives a factor from 0.9 to 1.1.
            source.volumeVariation = 1.0f + Random::RangeFloat(-source.volumeRange / 2, source.volumeRange / 2);
            source.pitchVariation = 1.0f + Random::RangeFloat(-source.pitchRange / 2, source.pitchRange / 2);
            source.speedVariation = 1.0f + Random::RangeFloat(-source.speedRange / 2, source.speedRange / 2);
        }
        // Cleared even when the type volume was 0: such a request is dropped, and turning the
        // volume up later does not start the sound.
        source.play = false;

        // Comes after the play request, so with both set the stop reaches the channel just
        // started.
        if (source.stop)
        {
            backend.Stop(record.channel);
            source.stop = false;
        }

        bool playing = false;
        if (record.channel)
            backend.IsPlaying(record.channel, playing);
        if (playing)
        {
            float volume = source.volumeVariation * source.volume;
            float pan = 0.0f;
            ReverbProperties reverb{};
            const glm::vec3* sourcePosition = GlobalPosition(world, id);
            if (listener != nullptr && listenerPosition != nullptr && source.positional && sourcePosition != nullptr)
            {
                // Uses the volume before distance lowers it, so it must stay above the
                // attenuation. At volume 0.5 and a fullPanDistance of 200, the pan is full at 100
                // units.
                pan = Pan(sourcePosition->x - listenerPosition->x, volume * listener->fullPanDistance);
                const float distance = glm::distance(*sourcePosition, *listenerPosition);
                const float hearing = listener->hearingDistance;
                // Falls evenly with distance, and the volume also sets the reach. Volume 0.5 with
                // a hearing distance of 1000 gives 0.25 at 250 units and silence from 500 on.
                volume = hearing > 0.0f ? std::max(0.0f, (volume * hearing - distance) / hearing) : 0.0f;
                if (source.reverb)
                {
                    if (!zoneReverb)
                        zoneReverb = ZoneReverb(world, *listenerPosition);
                    reverb = *zoneReverb;
                }
            }
            backend.SetPan(record.channel, pan);
            // The type volume is applied each frame, so setting it to 0 silences a playing sound
            // without stopping it.
            const float channelVolume = volume * typeVolume;
            backend.SetVolume(record.channel, std::isfinite(channelVolume) ? channelVolume : 0.0f);
            backend.SetEffectParameter(
                record.pitchEffect, 0,
                PitchFactor(source.pitch * source.pitchVariation, source.speed * source.speedVariation));
            const float rate = std::fabs(source.speed * source.speedVariation);
            backend.SetPitch(record.channel, std::isfinite(rate) ? rate : 1.0f);

            // Global: the last playing source of the frame decides.
            reverbProperties = reverb;
            // A source that takes no reverb sends zeros, which replace what an earlier source set
            // in this frame.
            backend.SetReverbProperties(reverb);
        }
        if (startedNow)
            backend.SetPaused(record.channel, false);
    }
    backend.Update();
}
