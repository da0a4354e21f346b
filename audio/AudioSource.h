#pragma once
#include <string>

#include "engine/ecs/Component.h"

namespace ECS
{
    // A sound or music file an entity plays, with its play requests and how it sounds. The
    // audio system clears "Play" and "Stop" when it carries them out; copies keep the sound
    // handle and variations, and so share the playing sound until their file path changes.
    struct AudioSource : Component
    {
        // A name or path; the audio system adds the content folder and extension it lacks.
        std::string filepath;
        // "Music", "SFX" or any other text (type volume 1).
        std::string type = "SFX";
        bool play = false;
        bool stop = false;
        bool looping = false;
        bool streaming = false;
        // Panned and attenuated from the listener.
        bool positional = true;
        // Takes part in reverb-zone weighting.
        bool reverb = true;
        float volume = 1.0f; // linear factor
        float pitch = 1.0f;  // pitch factor, tempo kept
        float speed = 1.0f;  // playback-rate factor
        bool lowPassFilter = false;
        float lowPassCutoff = 5000.0f; // hertz
        bool highPassFilter = false;
        float highPassCutoff = 200.0f; // hertz
        // Widths of the random variations drawn at each play.
        float volumeRange = 0.0f;
        float pitchRange = 0.0f;
        float speedRange = 0.0f;
        // Factors drawn at the last play: 1 + uniform in [-range/2, range/2].
        float volumeVariation = 0.0f;
        float pitchVariation = 0.0f;
        float speedVariation = 0.0f;
        // Key of the source's sound record in the audio system (decimal digits).
        std::string soundHandle;
        // The file path seen at the last update.
        std::string previousFilepath;

        static void RegisterType();
    };
} // namespace ECS

REFLECT_TYPE_NAME(struct, ECS::AudioSource)
