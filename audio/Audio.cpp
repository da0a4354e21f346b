#include "audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/AudioMessages.h"
#include "audio/AudioSystem.h"
#include "engine/LogSystem.h"

using namespace AudioBackend;
using Record = AudioSystem::Sound;

namespace
{
    AudioSystem& TheAudioSystem()
    {
        return AudioSystem::Get();
    }

    Record* Find(const std::string& handle)
    {
        for (auto& record : TheAudioSystem().scriptSounds)
            if (record->handle == handle)
                return record.get();
        return nullptr;
    }

    void Load(const std::string& handle, const std::string& path, bool stream)
    {
        if (Find(handle) != nullptr)
            return;
        AudioSystem& system = TheAudioSystem();
        auto record = std::make_unique<Record>();
        record->handle = handle;
        record->path = path;
        record->sound = stream ? system.OpenSound(path, true, LoopNormal | TwoD) : system.OpenSound(path, false, TwoD);
        system.CreateDSP(record->pitchEffect, EffectType::PitchShift, 1.0f);
        record->type = stream ? "Music" : "SFX";
        system.scriptSounds.push_back(std::move(record));
    }

    // Every script sound of the type gets its type volume (or 0 while muted) times its own volume.
    void ApplyTypeVolume(const std::string& type, bool honourMute)
    {
        AudioSystem& system = TheAudioSystem();
        const float typeVolume = honourMute && system.TypeMuted(type) ? 0.0f : system.TypeVolume(type);
        for (auto& record : system.scriptSounds)
            if (record->type == type)
                system.Backend().SetVolume(record->channel, typeVolume * record->volume);
    }

    // Starts the record on a new channel, paused until the caller has set it up.
    void Start(Record& record)
    {
        record.channel = TheAudioSystem().Backend().PlaySound(record.sound, true);
    }

    void Filter(Record& record, EffectHandle& slot, EffectType type, float cutoff, int position)
    {
        AudioSystem& system = TheAudioSystem();
        if (slot)
        {
            system.Backend().SetEffectParameter(slot, 0, cutoff);
            return;
        }
        system.CreateDSP(slot, type, cutoff);
        if (record.channel)
            system.Backend().AddEffect(record.channel, position, slot);
    }

    float Parameter(EffectHandle effect)
    {
        float value = 0.0f;
        if (TheAudioSystem().Backend().GetEffectParameter(effect, 0, value) != Result::Ok)
            return 0.0f;
        return value;
    }
} // namespace

namespace Audio
{
    float GetTypeVolume(const std::string& type)
    {
        return TheAudioSystem().TypeVolume(type);
    }

    void SetTypeVolume(const std::string& type, float value)
    {
        AudioSystem& system = TheAudioSystem();
        // The rule the start reads the stored volumes by: one it would refuse is never stored.
        if (!AudioSystem::IsTypeVolume(value) && (type == "Music" || type == "SFX"))
        {
            LogError(AudioMessages::TypeVolumeOutOfRange, type.c_str(),
                     static_cast<double>(AudioSystem::LeastTypeVolume),
                     static_cast<double>(AudioSystem::MostTypeVolume), static_cast<double>(system.TypeVolume(type)));
            return;
        }
        if (type == "Music")
            system.musicVolume = value;
        else if (type == "SFX")
            system.effectsVolume = value;
        else
            return;
        ApplyTypeVolume(type, false);
    }

    void ToggleMute(const std::string& type)
    {
        AudioSystem& system = TheAudioSystem();
        if (type == "Music")
            system.musicEnabled = !system.musicEnabled;
        else if (type == "SFX")
            system.effectsEnabled = !system.effectsEnabled;
        else
            return;
        ApplyTypeVolume(type, true);
    }

    void LoadSound(const std::string& handle, const std::string& path)
    {
        Load(handle, path, false);
    }

    void LoadStream(const std::string& handle, const std::string& path)
    {
        Load(handle, path, true);
    }

    bool SoundPlaying(const std::string& handle)
    {
        const Record* record = Find(handle);
        bool playing = false;
        if (record != nullptr)
            TheAudioSystem().Backend().IsPlaying(record->channel, playing);
        return playing;
    }

    void PlaySound(const std::string& handle)
    {
        Record* record = Find(handle);
        if (record == nullptr)
            return;
        AudioSystem& system = TheAudioSystem();
        const float typeVolume = system.TypeVolume(record->type);
        if (typeVolume <= 0.0f || system.TypeMuted(record->type))
            return;
        Start(*record);
        SoundSystem& backend = system.Backend();
        backend.SetMode(record->channel, TwoD);
        backend.SetVolume(record->channel, typeVolume * record->volume);
        system.AttachEffects(*record);
        backend.SetPaused(record->channel, false);
    }

    bool SoundLooping(const std::string& handle)
    {
        const Record* record = Find(handle);
        int count = 0;
        if (record != nullptr)
            TheAudioSystem().Backend().GetLoopCount(record->channel, count);
        return count != 0;
    }

    void LoopSound(const std::string& handle)
    {
        Record* record = Find(handle);
        if (record == nullptr)
            return;
        AudioSystem& system = TheAudioSystem();
        SoundSystem& backend = system.Backend();
        Start(*record);
        backend.SetMode(record->channel, LoopNormal | TwoD);
        backend.SetLoopCount(record->channel, -1);
        const float typeVolume = system.TypeVolume(record->type);
        const bool audible = typeVolume > 0.0f && !system.TypeMuted(record->type);
        backend.SetVolume(record->channel, audible ? typeVolume * record->volume : 0.0f);
        system.AttachEffects(*record);
        backend.SetPaused(record->channel, false);
    }

    std::string GetType(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? record->type : "SOUND NOT FOUND";
    }

    void SetType(const std::string& handle, const std::string& type)
    {
        if (Record* record = Find(handle))
            record->type = type;
    }

    float GetVolume(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? record->volume : 0.0f;
    }

    void SetVolume(const std::string& handle, float value)
    {
        Record* record = Find(handle);
        if (record == nullptr)
            return;
        record->volume = value;
        const float typeVolume = TheAudioSystem().TypeVolume(record->type);
        TheAudioSystem().Backend().SetVolume(record->channel, typeVolume > 0.0f ? typeVolume * value : 0.0f);
    }

    float GetPitch(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? record->pitch : 0.0f;
    }

    void SetPitch(const std::string& handle, float value)
    {
        Record* record = Find(handle);
        if (record == nullptr)
            return;
        record->pitch = value;
        TheAudioSystem().Backend().SetEffectParameter(record->pitchEffect, 0,
                                                      AudioSystem::PitchFactor(value, record->speed));
    }

    float GetSpeed(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? record->speed : 0.0f;
    }

    void SetSpeed(const std::string& handle, float value)
    {
        Record* record = Find(handle);
        if (record == nullptr)
            return;
        record->speed = value;
        SoundSystem& backend = TheAudioSystem().Backend();
        backend.SetPitch(record->channel, std::fabs(value));
        backend.SetEffectParameter(record->pitchEffect, 0, AudioSystem::PitchFactor(record->pitch, value));
    }

    float GetLowPass(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? Parameter(record->lowPassEffect) : 0.0f;
    }

    void SetLowPass(const std::string& handle, float cutoff)
    {
        if (Record* record = Find(handle))
            Filter(*record, record->lowPassEffect, EffectType::LowPass, cutoff, AudioSystem::LowPassPosition);
    }

    float GetHighPass(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? Parameter(record->highPassEffect) : 0.0f;
    }

    void SetHighPass(const std::string& handle, float cutoff)
    {
        if (Record* record = Find(handle))
            Filter(*record, record->highPassEffect, EffectType::HighPass, cutoff, AudioSystem::HighPassPosition);
    }

    bool GetPaused(const std::string& handle)
    {
        const Record* record = Find(handle);
        bool paused = false;
        if (record != nullptr)
            TheAudioSystem().Backend().GetPaused(record->channel, paused);
        return paused;
    }

    void SetPaused(const std::string& handle, bool paused)
    {
        if (Record* record = Find(handle))
            TheAudioSystem().Backend().SetPaused(record->channel, paused);
    }

    void StopSound(const std::string& handle)
    {
        if (Record* record = Find(handle))
            TheAudioSystem().Backend().Stop(record->channel);
    }

    void ReleaseSound(const std::string& handle)
    {
        auto& sounds = TheAudioSystem().scriptSounds;
        auto it =
            std::find_if(sounds.begin(), sounds.end(), [&](const auto& record) { return record->handle == handle; });
        if (it == sounds.end())
            return;
        TheAudioSystem().ReleaseRecord(**it);
        sounds.erase(it);
    }

    std::string GetPathFromHandle(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? record->path : "INVALID_HANDLE";
    }
} // namespace Audio
