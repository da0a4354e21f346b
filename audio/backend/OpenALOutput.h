#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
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
        // How much mixed sound waits between the mix and the device, in blocks of frames.
        struct Queue
        {
            int buffers;
            int blockFrames;
        };
        // A device's queue rides over a feeding thread that a busy machine runs late (and over a
        // device thread that catches up a late start in one burst) for up to about 0.15 s, at a
        // latency of 0.19 s at 44.1 kHz; short blocks keep the queue near full between refills.
        static constexpr Queue DeviceQueue{16, 512};
        // Rendering into memory has no thread to wait for: a short queue in long, cheap blocks.
        static constexpr Queue LoopbackQueue{4, 2048};

        // Null (the reason logged) when no device can be opened.
        static std::unique_ptr<OpenALOutput> OpenDevice(int sampleRate = 44100);
        static std::unique_ptr<OpenALOutput> OpenLoopback(int sampleRate = 44100, Queue queue = LoopbackQueue);
        ~OpenALOutput() override;

        int SampleRate() const override { return sampleRate; }
        void Start(MixFunction function) override;
        void Stop() override;
        void SetReverb(const ReverbProperties& properties) override;

        bool HasReverb() const { return effectSlot != 0; }
        // Loopback only: the next frames of the device's output, interleaved stereo. The mix
        // reaches it after the queue's length (QueuedFrames). With `refill` the queue is refilled
        // after each block, as a prompt feeding thread does; without, nothing refills it meanwhile,
        // as when the feeding thread is late.
        void RenderLoopback(float* stereo, int frames, bool refill = true);
        int QueuedFrames() const { return queue.buffers * queue.blockFrames; }
        // How many times the source ran dry (the device played silence) and was started again.
        int Underruns() const { return underruns; }

    private:
        OpenALOutput() = default;
        bool Setup(bool loopback, int rate, Queue shape);
        void Feed();
        // Puts a fresh block into each buffer the source has played, and starts the source again
        // when it ran dry.
        void Refill();
        void QueueBlock(unsigned buffer);
        void Release();

        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
        bool loopback = false;
        Queue queue = DeviceQueue;
        int sampleRate = 44100;
        unsigned source = 0;
        std::vector<unsigned> buffers;
        unsigned effect = 0;
        unsigned effectSlot = 0;
        bool eaxReverb = false;
        MixFunction mix;
        std::vector<float> block;
        std::atomic<int> underruns{0};
        std::atomic<bool> running{false};
        // The feeding thread waits on this between refills, so that Stop wakes it at once.
        std::mutex feederMutex;
        std::condition_variable feederWake;
        std::thread feeder;
    };
} // namespace AudioBackend
