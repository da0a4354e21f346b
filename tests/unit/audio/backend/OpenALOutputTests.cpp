#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "audio/backend/BackendMessages.h"
#include "audio/backend/OpenALOutput.h"
#include "audio/backend/SoundSystem.h"
#include "support/AudioSignals.h"
#include "support/TestSupport.h"

using namespace AudioBackend;
using AudioSignals::Rate;

// These run on OpenAL Soft's loopback rendering and its null device (ALSOFT_DRIVERS=null in
// the test environment): no sound card is needed.
namespace OpenALOutputTestsLocal
{
    class OpenALOutputTest : public ::testing::Test
    {
    protected:
        void SetUp() override { AudioSignals::WriteTone(dir.Path() / "burst.wav", 440.0f, 0.2f); }

        // Renders the output of `seconds` while a 0.2 s burst plays from the start.
        std::vector<float> RenderBurst(const ReverbProperties& reverb, float seconds)
        {
            latency = 0;
            auto output = OpenALOutput::OpenLoopback(Rate);
            EXPECT_NE(output, nullptr);
            if (!output)
                return {};
            OpenALOutput* loopback = output.get();
            latency = loopback->QueuedFrames();
            SoundSystem system;
            system.Init(DefaultChannelCount, std::move(output));
            system.SetReverbProperties(reverb);
            system.Update();
            system.PlaySound(system.CreateSound((dir.Path() / "burst.wav").string(), TwoD));
            std::vector<float> stereo(static_cast<std::size_t>(seconds * Rate) * 2);
            loopback->RenderLoopback(stereo.data(), static_cast<int>(stereo.size() / 2));
            return stereo;
        }

        TestSupport::TempDir dir;
        int latency = 0; // frames between the mix and the output
    };
} // namespace
using namespace OpenALOutputTestsLocal;

TEST_F(OpenALOutputTest, TheMixComesOutOfTheLoopback)
{
    const auto stereo = RenderBurst(ReverbProperties{}, 0.5f);
    ASSERT_FALSE(stereo.empty());
    // The queue delays the mix by a few blocks; the burst comes out whole, both sides alike.
    const float expected = 0.5f / std::sqrt(2.0f);
    EXPECT_NEAR(AudioSignals::Rms(stereo, 0, latency + 1000, latency + Rate / 5 - 1000), expected, 0.03f);
    EXPECT_NEAR(AudioSignals::Rms(stereo, 1, latency + 1000, latency + Rate / 5 - 1000), expected, 0.03f);
    EXPECT_NEAR(AudioSignals::Frequency(stereo, 0, latency, latency + Rate / 5), 440.0f, 2.0f);
    EXPECT_LT(AudioSignals::Rms(stereo, 0, latency + Rate / 5 + 1000), 1e-4f);
}

TEST_F(OpenALOutputTest, TheReverbLeavesATail)
{
    const ReverbProperties hall = {3900, 20, 29, 5000, 70, 100, 100, 250, 0, 5650, 80, -9.8f};
    const auto stereo = RenderBurst(hall, 0.8f);
    ASSERT_FALSE(stereo.empty());
    const int afterBurst = latency + Rate / 5 + 2000;
    EXPECT_GT(AudioSignals::Rms(stereo, 0, afterBurst, afterBurst + Rate / 10), 1e-3f);
}

TEST_F(OpenALOutputTest, TheDeviceOutputPlaysInRealTime)
{
    auto output = OpenALOutput::OpenDevice(Rate);
    ASSERT_NE(output, nullptr) << "OpenAL Soft's null device is expected (ALSOFT_DRIVERS=null)";
    SoundSystem system;
    system.Init(DefaultChannelCount, std::move(output));
    const ChannelHandle channel = system.PlaySound(system.CreateSound((dir.Path() / "burst.wav").string(), TwoD));
    bool playing = true;
    const auto start = std::chrono::steady_clock::now();
    while (playing && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        system.IsPlaying(channel, playing);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(playing);
    EXPECT_GT(elapsed, 0.1); // not mixed ahead of time
    system.Close();
}

// The device's queue rendered into memory: the device plays on while nothing refills the queue for
// 0.15 s at a time (a feeding thread that a busy machine runs late, or a device thread catching up
// in one burst), then the queue is refilled for a moment. The tone never stops.
TEST_F(OpenALOutputTest, TheDeviceQueueRidesOverALateFeedingThread)
{
    AudioSignals::WriteTone(dir.Path() / "long.wav", 440.0f, 3.0f);
    auto output = OpenALOutput::OpenLoopback(Rate, OpenALOutput::DeviceQueue);
    ASSERT_NE(output, nullptr);
    OpenALOutput* device = output.get();
    const int latency = device->QueuedFrames();
    EXPECT_LE(latency, Rate / 5); // at most a fifth of a second between the mix and the device
    SoundSystem system;
    system.Init(DefaultChannelCount, std::move(output));
    system.PlaySound(system.CreateSound((dir.Path() / "long.wav").string(), TwoD));

    const int late = Rate * 15 / 100;
    const int prompt = Rate / 50;
    const int rounds = 8;
    std::vector<float> stereo(static_cast<std::size_t>(latency + rounds * (late + prompt)) * 2);
    float* at = stereo.data();
    device->RenderLoopback(at, latency);
    at += 2 * latency;
    for (int round = 0; round < rounds; ++round)
    {
        device->RenderLoopback(at, late, false);
        at += 2 * late;
        device->RenderLoopback(at, prompt);
        at += 2 * prompt;
    }
    EXPECT_EQ(device->Underruns(), 0);
    const int window = Rate / 100;
    std::vector<double> gaps; // seconds into the output of each 10 ms without the tone
    for (int first = latency; first + window <= static_cast<int>(stereo.size() / 2); first += window)
        if (AudioSignals::Rms(stereo, 0, first, first + window) < 0.25f)
            gaps.push_back(static_cast<double>(first) / Rate);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent windows, the first at " << gaps.front() << " s";
}

// A feeding thread late for longer than the queue (0.3 s against 0.19 s): the source runs dry once
// and the queue deepens, so that the same wait again, and again, plays through. The shutdown's log
// line says how often it ran dry and how deep the queue became.
TEST_F(OpenALOutputTest, AfterRunningDryTheQueueDeepensSoTheSameLateFeedPlaysThrough)
{
    AudioSignals::WriteTone(dir.Path() / "long.wav", 440.0f, 4.0f);
    auto output = OpenALOutput::OpenLoopback(Rate, OpenALOutput::DeviceQueue);
    ASSERT_NE(output, nullptr);
    OpenALOutput* device = output.get();
    const int shortQueue = device->QueuedFrames();
    TestSupport::LogCapture log;
    SoundSystem system;
    system.Init(DefaultChannelCount, std::move(output));
    system.PlaySound(system.CreateSound((dir.Path() / "long.wav").string(), TwoD));

    const int late = Rate * 3 / 10;
    ASSERT_GT(late, shortQueue);
    const int prompt = Rate / 20;
    std::vector<float> stereo(static_cast<std::size_t>(shortQueue + 3 * (late + prompt)) * 2);
    float* at = stereo.data();
    device->RenderLoopback(at, shortQueue);
    at += 2 * shortQueue;
    // {underruns after the round, first frame of the round}
    std::vector<std::pair<int, int>> rounds;
    for (int round = 0; round < 3; ++round)
    {
        const int first = static_cast<int>((at - stereo.data()) / 2);
        device->RenderLoopback(at, late, false);
        at += 2 * late;
        device->RenderLoopback(at, prompt);
        at += 2 * prompt;
        rounds.emplace_back(device->Underruns(), first);
    }
    EXPECT_EQ(rounds[0].first, 1) << "the first wait is longer than the short queue";
    EXPECT_EQ(rounds[2].first, 1) << "the deeper queue rides over the same wait";
    EXPECT_GE(device->QueuedFrames(), late);
    EXPECT_LE(device->QueuedFrames(), OpenALOutput::DeviceQueue.mostBuffers * OpenALOutput::DeviceQueue.blockFrames);

    // The last two rounds are heard whole: no 10 ms without the tone.
    const int window = Rate / 100;
    std::vector<double> gaps;
    for (int first = rounds[1].second; first + window <= static_cast<int>(stereo.size() / 2); first += window)
        if (AudioSignals::Rms(stereo, 0, first, first + window) < 0.25f)
            gaps.push_back(static_cast<double>(first) / Rate);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent windows, the first at " << gaps.front() << " s";

    // The account is written as the output closes, which ends the device: its queue is read first.
    const double queuedMs = 1000.0 * device->QueuedFrames() / Rate;
    system.Close();
    char ranDry[200];
    std::snprintf(ranDry, sizeof ranDry, Messages::FeedRanDry, 1, queuedMs, queuedMs);
    EXPECT_TRUE(log.Contains(std::string("[Message]: ") + ranDry)) << ::testing::PrintToString(log.Texts());
}

// Three ever longer waits deepen the queue to its deepest (0.74 s). Waits of 0.25 s every two
// seconds then keep it as deep as they need, no deeper (a step shallower it would still have run
// dry); once the feed keeps up it shrinks back to the short queue, step by step and without a gap,
// so a sound stopped then falls silent as soon as it did before the first wait.
TEST_F(OpenALOutputTest, OnceTheFeedKeepsUpTheDeepenedQueueShrinksBack)
{
    AudioSignals::WriteTone(dir.Path() / "second.wav", 440.0f, 1.0f); // loops without a seam
    auto output = OpenALOutput::OpenLoopback(Rate, OpenALOutput::DeviceQueue);
    ASSERT_NE(output, nullptr);
    OpenALOutput* device = output.get();
    const int shortQueue = device->QueuedFrames();
    const int block = OpenALOutput::DeviceQueue.blockFrames;
    const int deepest = OpenALOutput::DeviceQueue.mostBuffers * block;
    TestSupport::LogCapture log;
    SoundSystem system;
    system.Init(DefaultChannelCount, std::move(output));
    const ChannelHandle tone =
        system.PlaySound(system.CreateSound((dir.Path() / "second.wav").string(), LoopNormal | TwoD));
    ASSERT_EQ(system.SetLoopCount(tone, -1), Result::Ok);

    std::vector<float> stereo;
    const auto render = [&](double seconds, bool refill)
    {
        const int frames = static_cast<int>(seconds * Rate);
        stereo.resize(stereo.size() + 2 * static_cast<std::size_t>(frames));
        device->RenderLoopback(stereo.data() + stereo.size() - 2 * frames, frames, refill);
    };
    const auto now = [&] { return static_cast<int>(stereo.size() / 2); };

    render(0.5, true);
    for (const double wait : {0.3, 0.5, 0.7})
    {
        render(wait, false);
        render(0.1, true);
    }
    ASSERT_EQ(device->Underruns(), 3);
    ASSERT_EQ(device->QueuedFrames(), deepest);
    const int deepened = now();

    for (int round = 0; round < 20; ++round)
    {
        render(0.25, false);
        render(1.75, true);
    }
    EXPECT_EQ(device->Underruns(), 3) << "a wait the deepened queue rode over ran it dry";
    EXPECT_GE(device->QueuedFrames(), Rate / 4) << "shrank below what the waits needed";
    EXPECT_LT(device->QueuedFrames(), deepest) << "kept deeper than the waits needed";

    render(25.0, true);
    EXPECT_EQ(device->Underruns(), 3);
    EXPECT_EQ(device->QueuedFrames(), shortQueue) << "the queue did not shrink back";

    // Stopped between two blocks: what was queued plays out, then silence.
    const int stopped = now();
    ASSERT_EQ(system.Stop(tone), Result::Ok);
    render(1.0, true);
    const int window = Rate / 100;
    int silentFrom = now();
    for (int first = stopped; first + window <= now(); first += window)
        if (AudioSignals::Rms(stereo, 0, first, first + window) < 1e-3f)
        {
            silentFrom = first;
            break;
        }
    EXPECT_LE(silentFrom - stopped, shortQueue + block) << "the sound came out this late";

    // Heard whole from the deepest queue on, through every wait and every step back.
    std::vector<double> gaps;
    for (int first = deepened; first + window <= stopped; first += window)
        if (AudioSignals::Rms(stereo, 0, first, first + window) < 0.25f)
            gaps.push_back(static_cast<double>(first) / Rate);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent windows, the first at " << gaps.front() << " s";

    system.Close();
    const double ms = 1000.0 / Rate;
    char ranDry[200];
    std::snprintf(ranDry, sizeof ranDry, Messages::FeedRanDry, 3, deepest * ms, shortQueue * ms);
    EXPECT_TRUE(log.Contains(std::string("[Message]: ") + ranDry)) << ::testing::PrintToString(log.Texts());
}
