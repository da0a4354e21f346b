/*
 * Describes AudioSource to the reflection system, pairing each property name with the member that
 * holds it. Play and Stop are listed beside the lasting settings, so a request is just a bool that
 * AudioSystem::Update reads and clears.
 */
#include "audio/AudioSource.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void AudioSource::RegisterType()
    {
        // The drawn variations, soundHandle and previousFilepath are not registered:
        // AudioSystem::Update fills them in itself, the handle whenever it finds it empty and the
        // variations at each play.
        Reflection::AutoTypeRegister<AudioSource>("AudioSource")
            .AddParent<Component>()
            .AddProperty("Filepath", &AudioSource::filepath)
            .AddProperty("Type", &AudioSource::type)
            .AddProperty("Play", &AudioSource::play)
            .AddProperty("Stop", &AudioSource::stop)
            .AddProperty("Looping", &AudioSource::looping)
            .AddProperty("Streaming", &AudioSource::streaming)
            .AddProperty("Positional", &AudioSource::positional)
            .AddProperty("Reverb", &AudioSource::reverb)
            .AddProperty("Volume", &AudioSource::volume)
            .AddProperty("Volume Range", &AudioSource::volumeRange)
            .AddProperty("Pitch", &AudioSource::pitch)
            .AddProperty("Pitch Range", &AudioSource::pitchRange)
            .AddProperty("Speed", &AudioSource::speed)
            .AddProperty("Speed Range", &AudioSource::speedRange)
            .AddProperty("Low Pass Filter", &AudioSource::lowPassFilter)
            .AddProperty("Low Pass Filter Cutoff Frequency", &AudioSource::lowPassCutoff)
            .AddProperty("High Pass Filter", &AudioSource::highPassFilter)
            .AddProperty("High Pass Filter Cutoff Frequency", &AudioSource::highPassCutoff);
    }
} // namespace ECS
