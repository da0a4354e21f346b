#pragma once

// Every message the sound back end logs, once, by name: tests name the message instead of
// retyping it. Placeholders are filled with "%s" arguments, except in the sound feed's account
// (counts and milliseconds), written at shutdown when the feed was held up, and in the reason of a
// sound too long to be decoded whole (frames and hertz).
namespace AudioBackend::Messages
{
    // path, reason
    inline constexpr const char* CannotOpenFile = "Audio: cannot open \"%s\": %s";
    // The reason of a sound too long to be decoded whole, in three parts. The most in frames, its
    // duration and the file's rate; the frames its header says and their duration, where it says more;
    // the way it does play.
    inline constexpr const char* LongerThanASound =
        "it is longer than a sound decoded whole may be, %lld frames (%s at %d Hz)";
    inline constexpr const char* ItsHeaderSays = "; its header says %lld frames (%s)";
    inline constexpr const char* PlayItAsAStream = "; load it as a stream, as the music is";
    inline constexpr const char* NoDevice = "Audio: no sound device could be opened; the game runs without sound";
    inline constexpr const char* NoReverb = "Audio: the sound device offers no EFX reverb; reverb is off";
    // reason
    inline constexpr const char* OutputFailed = "Audio: the sound output could not be set up: %s";
    // count, the latest in milliseconds
    inline constexpr const char* FeedWokeLate =
        "Audio: the sound feed woke late %d times (waiting for a CPU), the latest %.0f ms late";
    // count, the largest in milliseconds
    inline constexpr const char* DeviceCaughtUp =
        "Audio: the sound feed saw the device catch up at once %d times (its own thread ran late), the "
        "largest %.0f ms ahead";
    // count, the deepest queue's and the last queue's latency in milliseconds
    inline constexpr const char* FeedRanDry =
        "Audio: the sound feed ran dry %d times: the device played silence; the queue grew to %.0f ms and "
        "was %.0f ms at the end";
    // count, total and longest in milliseconds
    inline constexpr const char* FeedWaitedForCalls =
        "Audio: the sound feed waited for the game's calls into the sound system %d times, %.0f ms in all, the "
        "longest %.0f ms";
} // namespace AudioBackend::Messages
