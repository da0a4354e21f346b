#pragma once
#include "audio/backend/SoundTypes.h"

// What each number that scripts, the console, buttons, sliders and the local save document set on
// the sounds may be: one rule for all of them. A value outside its range, or not a number, is refused
// with one error naming the range and the value that stays (AudioMessages::SettingRefused); nothing
// plays at it, reports it or stores it.
struct SettingRange
{
    float least;
    float most;

    // False for a value that is not a number.
    constexpr bool Holds(float value) const { return value >= least && value <= most; }
};

namespace SettingRanges
{
    // A share of full loudness: the "Music" and "SFX" type volumes and each sound's own volume. A sound
    // louder than it was made would only clip: the mix is held at full scale.
    inline constexpr SettingRange Volume{0.0f, 1.0f};
    // A sound's playback rate (tempo and pitch together): 0 holds it where it is, and the back end
    // plays a sound at most 16 times as fast.
    inline constexpr SettingRange Speed{0.0f, AudioBackend::MostPlaybackRate};
    // A sound's pitch as a share of the recorded one, kept at any speed: four octaves either way,
    // as far as the fastest speed goes up. A pitch of 0 cannot be heard (the pitch shifter would play
    // it at half the speed's), nor can a negative one.
    inline constexpr SettingRange Pitch{1.0f / AudioBackend::MostPlaybackRate, AudioBackend::MostPlaybackRate};
    // The low-pass and high-pass cutoffs, in hertz: what the filters take.
    inline constexpr SettingRange Cutoff{AudioBackend::LeastCutoff, AudioBackend::MostCutoff};
} // namespace SettingRanges
