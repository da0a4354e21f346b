#pragma once

// The audio system's own messages (the back end's are in backend/BackendMessages.h).
namespace AudioMessages
{
    // reason
    inline constexpr const char* VolumesUnreadable =
        "Audio: the stored volumes could not be read (%s); the defaults are used";
    inline constexpr const char* VolumesUnstored = "Audio: the volumes could not be stored (%s)";
    // A value refused by its range (SettingRanges.h), for a type volume and a sound's own settings
    // alike: the setter, what is set ("SFX volume", "volume of \"drum\""), the least and the most
    // value, the value kept ("off" for a filter the sound does not have yet)
    inline constexpr const char* SettingRefused = "Audio.%s: the %s must be a number from %g to %g; it stays %s";
    // the reason given with the back end's CannotOpenFile
    inline constexpr const char* PathOutsideGame = "the path must stay inside the game's folder";
} // namespace AudioMessages
