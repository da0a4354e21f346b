#pragma once

// Every message the sound back end logs, once, by name: tests name the message instead of
// retyping it. Placeholders are filled with "%s" arguments only.
namespace AudioBackend::Messages
{
    // path, reason
    inline constexpr const char* CannotOpenFile = "Audio: cannot open \"%s\": %s";
    inline constexpr const char* NoDevice = "Audio: no sound device could be opened; the game runs without sound";
    inline constexpr const char* NoReverb = "Audio: the sound device offers no EFX reverb; reverb is off";
    // reason
    inline constexpr const char* OutputFailed = "Audio: the sound output could not be set up: %s";
} // namespace AudioBackend::Messages
