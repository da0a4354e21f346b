#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/backend/AudioOutput.h"
#include "audio/backend/Handles.h"
#include "audio/backend/SoundSystem.h"
#include "engine/System.h"

namespace ECS
{
    struct AudioSource;
    struct ReverbZone;
} // namespace ECS

// Plays the audio sources of the active world: opens their files on first use, carries out
// their play and stop requests, keeps their pitch, low-pass and high-pass effects, and pans,
// attenuates and reverberates them from the first listener and the reverb zones. Owns the
// "Music" and "SFX" type volumes (kept in the local save document) and the sounds scripts load
// by name (see Audio.h). Main thread only; back-end results are not reported, as the game's
// audio never was: an unopenable file is logged once by the back end and stays silent.
class AudioSystem : public SystemSingleton<AudioSystem>
{
public:
    // One sound: an audio source's (keyed by its sound handle) or a script's (keyed by a name).
    struct Sound
    {
        std::string handle;
        std::string path; // as the script functions received it
        AudioBackend::SoundHandle sound;
        AudioBackend::ChannelHandle channel; // of the last play
        AudioBackend::EffectHandle pitchEffect;
        AudioBackend::EffectHandle lowPassEffect;
        AudioBackend::EffectHandle highPassEffect;
        float pitch = 1.0f;
        float speed = 1.0f;
        float volume = 1.0f;
        std::string type = "SFX";
    };

    // Fixed places of the effects in a channel's chain.
    static constexpr int PitchPosition = 0;
    static constexpr int LowPassPosition = 1;
    static constexpr int HighPassPosition = 2;

    using OutputFactory = std::function<std::unique_ptr<AudioBackend::AudioOutput>()>;

    AudioSystem();

    bool Startup() override;
    void Update() override;
    void Shutdown() override;
    // Puts the two type volumes into the local save document (Shutdown does it too); a failure is
    // logged.
    void StoreVolumes();

    // Creates an effect of the type into the slot with parameter 0 set to the value.
    void CreateDSP(AudioBackend::EffectHandle& slot, AudioBackend::EffectType type, float value);
    // The zone's preset ("Concert Hall" selects concerthall) or its own twelve values.
    static AudioBackend::ReverbProperties GetReverbProperties(const ECS::ReverbZone& zone);
    // "Music": the music volume, "SFX": the effects volume, anything else 1.
    float TypeVolume(const std::string& type) const;
    // |pitch / speed|, the pitch-shift factor that keeps a pitch at a speed: 0/0 leaves the
    // pitch alone, x/0 is as high as the shifter goes.
    static float PitchFactor(float pitch, float speed);
    // Only "Music" and "SFX" can be muted.
    bool TypeMuted(const std::string& type) const;
    // Opens a file named in data (never outside the working folder); none when it cannot be opened.
    AudioBackend::SoundHandle OpenSound(const std::string& path, bool stream, unsigned mode);
    // Releases the record's sound and its effects.
    void ReleaseRecord(Sound& record);
    // Adds the record's effects to its channel at their fixed places.
    void AttachEffects(const Sound& record);

    // Where the mix goes; by default the sound device, else silence (said once in the log).
    // Tests give a manual output and render the back end themselves.
    static void SetOutputFactory(OutputFactory factory);
    AudioBackend::SoundSystem& Backend() { return backend; }

    std::uint32_t handleCounter = 0;
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    bool musicEnabled = true;
    bool effectsEnabled = true;
    AudioBackend::ReverbProperties reverbProperties{};
    std::vector<std::unique_ptr<Sound>> sourceSounds;
    std::vector<std::unique_ptr<Sound>> scriptSounds;
    bool started = false;
    std::string musicFolder = "./Content/RawAssets/Music/";
    std::string effectsFolder = "./Content/RawAssets/SFX/";
    std::string musicExtension = ".ogg";
    std::string effectsExtension = ".ogg";

    // The file a new source record opens: folder and extension added where missing.
    std::string ResolveSourcePath(const ECS::AudioSource& source) const;

private:
    Sound& CreateSourceRecord(const ECS::AudioSource& source);
    void UpdateFilter(Sound& record, AudioBackend::EffectHandle& slot, bool wanted, AudioBackend::EffectType type,
                      float cutoff, int position);

    AudioBackend::SoundSystem backend;
};
