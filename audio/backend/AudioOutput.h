#pragma once
#include <functional>

#include "audio/backend/SoundTypes.h"

namespace AudioBackend
{
    // Where the mix goes. The sound system hands its mix function to `Start`; an output pulls
    // interleaved stereo frames from it, on its own thread or when its owner asks.
    class AudioOutput
    {
    public:
        using MixFunction = std::function<void(float* stereo, int frames)>;

        virtual ~AudioOutput() = default;
        virtual int SampleRate() const = 0;
        virtual void Start(MixFunction mix) = 0;
        // No mix is pulled once this returns.
        virtual void Stop() = 0;
        virtual void SetReverb(const ReverbProperties& properties) = 0;
        // Main thread, once per frame.
        virtual void Update() {}
    };

    // Output without a device. Manual: nothing is pulled unless the owner renders (tests).
    // Clocked: each update mixes, and drops, as much sound as the steady clock says has been
    // played since the last one, so sounds still end on time when there is no sound card.
    class NullOutput : public AudioOutput
    {
    public:
        enum class Pace
        {
            Manual,
            Clocked
        };

        explicit NullOutput(Pace pace = Pace::Manual, int sampleRate = 44100);
        int SampleRate() const override { return sampleRate; }
        void Start(MixFunction function) override;
        void Stop() override;
        void SetReverb(const ReverbProperties& properties) override { reverb = properties; }
        void Update() override;

        const ReverbProperties& Reverb() const { return reverb; }

    private:
        Pace pace;
        int sampleRate;
        MixFunction mix;
        ReverbProperties reverb{};
        double lastTime = -1.0;
    };
} // namespace AudioBackend
