/*
 * Registers the Lua side of audio in one pass: three component classes whose fields scripts read
 * and write in place, then a table of free functions that work on sounds directly. The two halves
 * do not call each other here. A script either gets a component from an entity and changes its
 * fields, or calls `Audio` without any entity. Lua names are the string literals, so renaming a
 * C++ member leaves scripts working, while changing a literal breaks them.
 */
#include "audio/Audio.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "audio/ReverbZone.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// The three audio components and the namespace `Audio`, which steers the audio system's sounds by
// handle. A handle that names no sound is no error: the neutral answers come from the audio system.
void ScriptingSystem::InitAPI_Audio()
{
    using ECS::AudioListener;
    using ECS::AudioSource;
    using ECS::ReverbZone;

    // With the default options this makes `GetAudioListener(entity)`, `entity:GetAudioListener()`,
    // `ComponentID.AudioListener` and the constructor `AudioListener()`. The reference guard set
    // there checks on each access that the component still exists, so a script that keeps a
    // listener after its entity has lost it gets an error instead of stale memory.
    ScriptAPI::BeginComponentClass<AudioListener>(luaState, "AudioListener")
        .AddData("hearingDistance", &AudioListener::hearingDistance)
        .AddData("fullPanDistance", &AudioListener::fullPanDistance);

    // `play` and `stop` are data members here, not methods: a script assigns to them, and the
    // binding itself starts or stops nothing. The functions that act on a sound are those of
    // `Audio` below.
    ScriptAPI::BeginComponentClass<AudioSource>(luaState, "AudioSource")
        .AddData("filepath", &AudioSource::filepath)
        .AddData("type", &AudioSource::type)
        .AddData("play", &AudioSource::play)
        .AddData("stop", &AudioSource::stop)
        .AddData("looping", &AudioSource::looping)
        .AddData("streaming", &AudioSource::streaming)
        .AddData("positional", &AudioSource::positional)
        .AddData("reverb", &AudioSource::reverb)
        .AddData("volume", &AudioSource::volume)
        .AddData("pitch", &AudioSource::pitch)
        .AddData("speed", &AudioSource::speed)
        .AddData("lowPassFilter", &AudioSource::lowPassFilter)
        .AddData("lowPassCutoff", &AudioSource::lowPassCutoff)
        .AddData("highPassFilter", &AudioSource::highPassFilter)
        .AddData("highPassCutoff", &AudioSource::highPassCutoff)
        .AddData("volumeRange", &AudioSource::volumeRange)
        .AddData("pitchRange", &AudioSource::pitchRange)
        .AddData("speedRange", &AudioSource::speedRange);

    // Reached through the global getter only; its members begin with a capital letter.
    ScriptAPI::BeginComponentClass<ReverbZone>(luaState, "ReverbZone", {.getterForms = ScriptAPI::GlobalGetter})
        .AddData("Radius", &ReverbZone::radius)
        .AddData("Intensity", &ReverbZone::intensity)
        .AddData("Preset", &ReverbZone::preset)
        .AddData("DecayTime", &ReverbZone::decayTime)
        .AddData("EarlyDelay", &ReverbZone::earlyDelay)
        .AddData("LateDelay", &ReverbZone::lateDelay)
        .AddData("HFReference", &ReverbZone::hfReference)
        .AddData("HFDecayRatio", &ReverbZone::hfDecayRatio)
        .AddData("Diffusion", &ReverbZone::diffusion)
        .AddData("Density", &ReverbZone::density)
        .AddData("LowShelfFrequency", &ReverbZone::lowShelfFrequency)
        .AddData("LowShelfGain", &ReverbZone::lowShelfGain)
        .AddData("HighCut", &ReverbZone::highCut)
        .AddData("EarlyLateMix", &ReverbZone::earlyLateMix)
        .AddData("WetLevel", &ReverbZone::wetLevel);

    // The functions are bound by address, so the parameters and results a script sees follow the
    // C++ declarations, and a changed signature changes the script interface too. Giving one of
    // them an overload makes its plain `&Audio::` address ambiguous, and the line then needs a
    // cast or a lambda to pick one.
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Audio")
        .AddFunction("GetTypeVolume", &Audio::GetTypeVolume)
        .AddFunction("SetTypeVolume", &Audio::SetTypeVolume)
        .AddFunction("ToggleMute", &Audio::ToggleMute)
        .AddFunction("LoadSound", &Audio::LoadSound)
        .AddFunction("LoadStream", &Audio::LoadStream)
        .AddFunction("SoundPlaying", &Audio::SoundPlaying)
        .AddFunction("PlaySound", &Audio::PlaySound)
        .AddFunction("SoundLooping", &Audio::SoundLooping)
        .AddFunction("LoopSound", &Audio::LoopSound)
        .AddFunction("GetType", &Audio::GetType)
        .AddFunction("SetType", &Audio::SetType)
        .AddFunction("GetVolume", &Audio::GetVolume)
        .AddFunction("SetVolume", &Audio::SetVolume)
        .AddFunction("GetPitch", &Audio::GetPitch)
        .AddFunction("SetPitch", &Audio::SetPitch)
        .AddFunction("GetSpeed", &Audio::GetSpeed)
        .AddFunction("SetSpeed", &Audio::SetSpeed)
        .AddFunction("GetLowPass", &Audio::GetLowPass)
        .AddFunction("SetLowPass", &Audio::SetLowPass)
        .AddFunction("GetHighPass", &Audio::GetHighPass)
        .AddFunction("SetHighPass", &Audio::SetHighPass)
        .AddFunction("GetPaused", &Audio::GetPaused)
        .AddFunction("SetPaused", &Audio::SetPaused)
        .AddFunction("StopSound", &Audio::StopSound)
        .AddFunction("ReleaseSound", &Audio::ReleaseSound)
        .AddFunction("GetPathFromHandle", &Audio::GetPathFromHandle)
        .EndNamespace();
}
