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
    // the reason given with the back end's CannotOpenFile
    inline constexpr const char* PathOutsideGame = "the path must stay inside the game's folder";
} // namespace AudioMessages
