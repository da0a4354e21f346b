/*
 * Keeps one process-wide set of sound hooks, built on first use, and skips a call whose hook is
 * empty.
 */
#include "graphics/widgets/UISounds.h"

namespace UISounds
{
    Hooks& Get()
    {
        static Hooks hooks;
        return hooks;
    }

    void PlaySound(const std::string& handle)
    {
        if (Get().playSound)
            Get().playSound(handle);
    }

    void SetVolume(const std::string& handle, float volume)
    {
        if (Get().setVolume)
            Get().setVolume(handle, volume);
    }
}
