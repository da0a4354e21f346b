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
            // Each time the source runs dry the queue deepens by `buffers`, up to this many.
            int mostBuffers;
            // A deepened queue gives `buffers` back after this many blocks played in which the feed
            // kept up: at every refill more than `buffers` and a quarter were still queued, so a
            // queue `buffers` shorter would have played them through, a quarter of that to spare.
            int keptUpBlocks;
        };
        // A device's queue rides over a feeding thread that a busy machine runs late (and over a
        // device thread that catches up a late start in one burst) for up to about 0.15 s, at a
        // latency of 0.19 s at 44.1 kHz; short blocks keep the queue near full between refills.
        // A machine that starves the feed for longer makes it run dry: the queue then deepens, as
        // far as 0.74 s, so that the next such wait plays through (a busier machine pays in latency
        // rather than in silence). Once the feed has kept up for 10 s the queue shrinks a step, back
        // to the short queue within 30 s of the last wait that needed the depth.
        static constexpr Queue DeviceQueue{16, 512, 64, 861};
        // Rendering into memory has no thread to wait for: a short queue in long, cheap blocks.
        static constexpr Queue LoopbackQueue{4, 2048, 4, 0};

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
        // Frames in the queue when it is full: its latency. Grows after the source ran dry and
        // shrinks back once the feed has kept up.
        int QueuedFrames() const { return static_cast<int>(buffers.size()) * queue.blockFrames; }
        // How many times the source ran dry (the device played silence) and was started again.
        int Underruns() const { return underruns; }

        // What held the device's feed up, counted by the feeding thread as it happens and logged
        // when the output stops (the parts that are not zero). Read after Stop.
        struct FeedStatistics
        {
            // The feeding thread woke more than a block after the time it asked for: it waited
            // for a CPU.
            int lateWakes = 0;
            double latestWake = 0.0; // seconds past the time asked for
            // The device took more than a quarter of the queue beyond what the time since the
            // last refill plays: its own thread ran late and caught up at once.
            int deviceBursts = 0;
            double largestBurst = 0.0; // seconds of sound beyond the time since the last refill
        };
        FeedStatistics Statistics() const { return statistics; }

    private:
        OpenALOutput() = default;
        bool Setup(bool loopback, int rate, Queue shape);
        void Feed();
        // Puts a fresh block into each buffer the source has played, and starts the source again
        // when it ran dry.
        // Returns the count of blocks played since the last refill.
        int Refill();
        void QueueBlock(unsigned buffer);
        // Adds a queue's worth of buffers, filled, up to the deepest queue.
        void Deepen();
        // Counts blocks played and the queue's lowest since the last change of its depth; after
        // enough of them in which the feed kept up, marks a step of buffers to be given back.
        void WatchDepth(int played, int left);
        void Release();
        void LogFeedStatistics() const;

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
        int deepestBuffers = 0;
        // Since the queue's depth last changed: blocks played, and the fewest blocks left queued
        // when the feed came to refill.
        int keptUpFor = 0;
        int lowestLeft = 0;
        int retiring = 0;          // played buffers to delete rather than queue again
        FeedStatistics statistics; // the feeding thread's own until it is joined
        std::atomic<bool> running{false};
        // The feeding thread waits on this between refills, so that Stop wakes it at once.
        std::mutex feederMutex;
        std::condition_variable feederWake;
        std::thread feeder;
    };
} // namespace AudioBackend
