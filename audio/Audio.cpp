#include "audio/Audio.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "audio/AudioMessages.h"
#include "audio/AudioSystem.h"
#include "audio/SettingRanges.h"
#include "audio/backend/Effect.h"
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

    bool Bind(const std::string& handle, const std::string& path, bool stream)
    {
        if (Find(handle) != nullptr)
            return false;
        Load(handle, path, stream);
        if (Find(handle)->sound)
            return true;
        Audio::ReleaseSound(handle);
        return false;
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

    std::string Shown(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    // Whether a setter may use the value: the one rule of every number set on the sounds. One outside
    // its range is refused with one error naming the range and what stays: a value dropped without a
    // word is taken for one that took effect, and one taken beyond what plays is reported as if heard.
    bool Accepts(const SettingRange& range, float value, const char* setter, const std::string& what,
                 const std::string& kept)
    {
        if (range.Holds(value))
            return true;
        LogError(AudioMessages::SettingRefused, setter, what.c_str(), static_cast<double>(range.least),
                 static_cast<double>(range.most), kept.c_str());
        return false;
    }

    // A sound's own setting, as the refusal names it: `volume of "drum"`.
    std::string SettingOf(const char* setting, const Record& record)
    {
        return std::string(setting) + " of \"" + record.handle + "\"";
    }

    // A sound's volume, pitch or speed: refused, or kept in the record.
    bool KeepSetting(float Record::*field, const SettingRange& range, float value, const char* setter,
                     const char* setting, Record& record)
    {
        if (!Accepts(range, value, setter, SettingOf(setting, record), Shown(record.*field)))
            return false;
        record.*field = value;
        return true;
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

    // A cutoff the filter cannot take (the back end would keep the old one) is refused; without a
    // filter none is made.
    bool AcceptsCutoff(float cutoff, const char* setter, const char* setting, const Record& record,
                       EffectHandle existing)
    {
        return Accepts(SettingRanges::Cutoff, cutoff, setter, SettingOf(setting, record),
                       existing ? Shown(Parameter(existing)) : "off");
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
        if ((type == "Music" || type == "SFX") &&
            !Accepts(SettingRanges::Volume, value, "SetTypeVolume", type + " volume", Shown(system.TypeVolume(type))))
            return;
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

    bool BindSound(const std::string& handle, const std::string& path)
    {
        return Bind(handle, path, false);
    }

    bool BindStream(const std::string& handle, const std::string& path)
    {
        return Bind(handle, path, true);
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
        if (record == nullptr ||
            !KeepSetting(&Record::volume, SettingRanges::Volume, value, "SetVolume", "volume", *record))
            return;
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
        if (record == nullptr ||
            !KeepSetting(&Record::pitch, SettingRanges::Pitch, value, "SetPitch", "pitch", *record))
            return;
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
        if (record == nullptr ||
            !KeepSetting(&Record::speed, SettingRanges::Speed, value, "SetSpeed", "speed", *record))
            return;
        SoundSystem& backend = TheAudioSystem().Backend();
        backend.SetPitch(record->channel, value); // never negative: nothing plays backwards
        backend.SetEffectParameter(record->pitchEffect, 0, AudioSystem::PitchFactor(record->pitch, value));
    }

    float GetLowPass(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? Parameter(record->lowPassEffect) : 0.0f;
    }

    void SetLowPass(const std::string& handle, float cutoff)
    {
        Record* record = Find(handle);
        if (record != nullptr && AcceptsCutoff(cutoff, "SetLowPass", "low-pass cutoff", *record, record->lowPassEffect))
            Filter(*record, record->lowPassEffect, EffectType::LowPass, cutoff, AudioSystem::LowPassPosition);
    }

    float GetHighPass(const std::string& handle)
    {
        const Record* record = Find(handle);
        return record != nullptr ? Parameter(record->highPassEffect) : 0.0f;
    }

    void SetHighPass(const std::string& handle, float cutoff)
    {
        Record* record = Find(handle);
        if (record != nullptr &&
            AcceptsCutoff(cutoff, "SetHighPass", "high-pass cutoff", *record, record->highPassEffect))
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
