#pragma once
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/backend/AudioOutput.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace AudioBackend
{
    // The mix played through OpenAL Soft: one streaming source fed with mixed blocks through a
    // buffer queue, with a send into one EFX reverb slot (the global reverb).
    //
    // Device: the default sound device; a thread of its own keeps the queue filled.
    // Loopback: no device; the owner renders the output into memory (tests, benchmarks).
    class OpenALOutput : public AudioOutput
    {
    public:
        // Null (the reason logged) when no device can be opened.
        static std::unique_ptr<OpenALOutput> OpenDevice(int sampleRate = 44100);
        static std::unique_ptr<OpenALOutput> OpenLoopback(int sampleRate = 44100);
        ~OpenALOutput() override;

        int SampleRate() const override { return sampleRate; }
        void Start(MixFunction function) override;
        void Stop() override;
        void SetReverb(const ReverbProperties& properties) override;

        bool HasReverb() const { return effectSlot != 0; }
        // Loopback only: the next frames of the device's output, interleaved stereo. The mix
        // reaches it after the queue's length (QueuedFrames).
        void RenderLoopback(float* stereo, int frames);
        int QueuedFrames() const { return BufferCount * blockFrames; }

    private:
        static constexpr int BufferCount = 4;
        // A device wants short blocks (latency); rendering into memory is cheaper in long ones.
        static constexpr int DeviceBlockFrames = 512;
        static constexpr int LoopbackBlockFrames = 2048;

        OpenALOutput() = default;
        bool Setup(bool loopback, int rate);
        void Feed();
        void QueueBlock(unsigned buffer);
        void Release();

        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
        bool loopback = false;
        int blockFrames = DeviceBlockFrames;
        int sampleRate = 44100;
        unsigned source = 0;
        unsigned buffers[BufferCount] = {};
        unsigned effect = 0;
        unsigned effectSlot = 0;
        bool eaxReverb = false;
        MixFunction mix;
        std::vector<float> block;
        std::atomic<bool> running{false};
        std::thread feeder;
    };
} // namespace AudioBackend
