#pragma once

// The audio system's own messages (the back end's are in backend/BackendMessages.h).
namespace AudioMessages
{
    // reason
    inline constexpr const char* VolumesUnreadable =
        "Audio: the stored volumes could not be read (%s); the defaults are used";
    inline constexpr const char* VolumesUnstored = "Audio: the volumes could not be stored (%s)";
    // type, the least and the most volume, the volume kept
    inline constexpr const char* TypeVolumeOutOfRange =
        "Audio.SetTypeVolume: the %s volume must be a number from %g to %g; it stays %g";
    // A sound's own setting refused in the same words: the setter, the setting, the handle, what the
    // value must be, the setting kept ("off" for a filter the sound does not have yet)
    inline constexpr const char* SoundSettingRefused = "Audio.%s: the %s of \"%s\" must be %s; it stays %s";
    inline constexpr const char* FiniteNumber = "a finite number";
    inline constexpr const char* CutoffInRange = "a number from 10 to 22000";
    // the reason given with the back end's CannotOpenFile
    inline constexpr const char* PathOutsideGame = "the path must stay inside the game's folder";
} // namespace AudioMessages
