#pragma once
#include <string>

// Sounds driven by name: scripts, console commands, buttons and sliders load a file under a
// handle of their choosing and steer it through these calls. A handle that names no loaded
// sound is not an error: getters answer 0, false, "SOUND NOT FOUND" or "INVALID_HANDLE" and
// everything else does nothing. Paths are used as given (no folder or extension added). Every number
// set here has its range (SettingRanges.h: volumes 0 to 1, pitch 1/16 to 16, speed 0 to 16, cutoffs
// 10 to 22000); a value outside it, or not a number, is refused with one error naming the setter, the
// range and the value that stays.
namespace Audio
{
    float GetTypeVolume(const std::string& type);
    // "Music" or "SFX": the type volume, applied at once to that type's script sounds.
    void SetTypeVolume(const std::string& type, float value);
    // "Music" or "SFX": flips the type's mute switch and applies it to that type's script sounds.
    void ToggleMute(const std::string& type);
    // Unless the handle exists: a new sound of type "SFX", decoded whole.
    void LoadSound(const std::string& handle, const std::string& path);
    // Unless the handle exists: a new sound of type "Music", decoded while it plays.
    void LoadStream(const std::string& handle, const std::string& path);
    // As LoadSound and LoadStream, for the console's "bindsound" and "bindmusic": a file that does
    // not open leaves nothing under the handle, which stays free for one that does. Whether this
    // call bound a sound (false too when the handle was taken).
    bool BindSound(const std::string& handle, const std::string& path);
    bool BindStream(const std::string& handle, const std::string& path);
    bool SoundPlaying(const std::string& handle);
    // Plays once, unless its type is muted or its type volume is 0 or below.
    void PlaySound(const std::string& handle);
    bool SoundLooping(const std::string& handle);
    // Plays looping, silently when its type is muted or its type volume is 0 or below.
    void LoopSound(const std::string& handle);
    std::string GetType(const std::string& handle);
    void SetType(const std::string& handle, const std::string& type);
    float GetVolume(const std::string& handle);
    void SetVolume(const std::string& handle, float value);
    float GetPitch(const std::string& handle);
    void SetPitch(const std::string& handle, float value);
    float GetSpeed(const std::string& handle);
    void SetSpeed(const std::string& handle, float value);
    float GetLowPass(const std::string& handle);
    void SetLowPass(const std::string& handle, float cutoff);
    float GetHighPass(const std::string& handle);
    void SetHighPass(const std::string& handle, float cutoff);
    bool GetPaused(const std::string& handle);
    void SetPaused(const std::string& handle, bool paused);
    void StopSound(const std::string& handle);
    void ReleaseSound(const std::string& handle);
    std::string GetPathFromHandle(const std::string& handle);
} // namespace Audio
