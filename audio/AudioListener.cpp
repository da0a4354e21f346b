/*
 * Describes AudioListener to the reflection system: its parent type, and its two distances, each
 * tied to a property name by member pointer.
 */
#include "audio/AudioListener.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void AudioListener::RegisterType()
    {
        Reflection::AutoTypeRegister<AudioListener>("Audio Listener")
            .AddParent<Component>()
            .AddProperty("Hearing Distance", &AudioListener::hearingDistance)
            .AddProperty("Full Pan Distance", &AudioListener::fullPanDistance);
    }
} // namespace ECS
