#pragma once
#include <functional>
#include <string>

// The seam through which buttons and sliders play their sounds. The program connects it to the
// audio system's sound handles at start-up; until then nothing is played. A handle is a sound's
// name; one that names no loaded sound plays nothing.
namespace UISounds
{
    struct Hooks
    {
        std::function<void(const std::string& handle)> playSound;
        std::function<void(const std::string& handle, float volume)> setVolume;
    };

    Hooks& Get();

    // Each runs its hook when one is installed.
    void PlaySound(const std::string& handle);
    void SetVolume(const std::string& handle, float volume);
}
