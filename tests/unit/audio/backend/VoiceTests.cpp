/*
 * Measures what a channel's settings do to the sound: volume, pan, speed and effects are set on a
 * playing channel, a stretch is rendered, and its level, pitch or length is compared with the
 * numbers expected. The settings must be made between PlaySound and Render to hold from the first
 * frame. Mixes are interleaved stereo, side 0 left and side 1 right, for mono files too. The last
 * test compares sample by sample instead, to hold the grouped mixing to the exact sum of its
 * channels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/backend/SoundSystem.h"
#include "support/AudioSignals.h"
#include "support/TestSupport.h"

using namespace AudioBackend;
using AudioSignals::Rate;

namespace VoiceTestsLocal
{
    class VoiceTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            AudioSignals::WriteTone(dir.Path() / "a440.wav", 440.0f, 1.0f);
            // Two channels at 22050 Hz, half the output rate, so this file also takes the stereo
            // and the resampling path.
            AudioSignals::WriteTone(dir.Path() / "stereo.wav", 440.0f, 1.0f, 2, 0.5f, 22050);
            system.Init(DefaultChannelCount);
        }

        // Plays the file, lets `steer` set the channel up, and mixes a second.
        template <typename Steer> std::vector<float> Play(const char* file, Steer steer)
        {
            const SoundHandle sound = system.CreateSound((dir.Path() / file).string(), TwoD);
            const ChannelHandle channel = system.PlaySound(sound);
            steer(channel);
            auto mix = AudioSignals::Render(system, Rate);
            // Releasing the sound stops its channel, so one call leaves nothing to be heard in the
            // next one's mix.
            system.ReleaseSound(sound);
            return mix;
        }

        TestSupport::TempDir dir;
        SoundSystem system;
    };
} // namespace
using namespace VoiceTestsLocal;

TEST_F(VoiceTest, VolumeScalesLinearly)
{
    const auto full = Play("a440.wav", [](ChannelHandle) {});
    const float reference = AudioSignals::Rms(full, 0);
    // Ties the reference to a known level, about 0.354 for a sine of amplitude 0.5; the checks
    // below are only relative to it.
    EXPECT_NEAR(reference, 0.5f / std::sqrt(2.0f), 0.01f);
    // 1.5 shows that volume may amplify: it must give 0.354 * 1.5, about 0.53, and not stop at 1.
    for (float volume : {0.5f, 0.0f, 1.5f})
    {
        const auto mix = Play("a440.wav", [&](ChannelHandle c) { system.SetVolume(c, volume); });
        EXPECT_NEAR(AudioSignals::Rms(mix, 0), reference * volume, 0.002f) << volume;
        EXPECT_NEAR(AudioSignals::Rms(mix, 1), reference * volume, 0.002f) << volume;
    }
}

TEST_F(VoiceTest, PanIsABalance)
{
    // The gains expected on each side. Panning only turns down the side it moves away from, in a
    // straight line: 0.5 leaves the right at 1 and takes the left to 1 - 0.5 = 0.5. Values beyond
    // the ends are clamped, so -5 acts as -1.
    struct Case
    {
        float pan, left, right;
    } cases[] = {{0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.0f}, {-5.0f, 1.0f, 0.0f}};
    for (const char* file : {"a440.wav", "stereo.wav"})
    {
        // The left side at centre serves as reference for both sides, which also checks that they
        // are equally loud there.
        const float reference = AudioSignals::Rms(Play(file, [](ChannelHandle) {}), 0);
        for (const Case& c : cases)
        {
            const auto mix = Play(file, [&](ChannelHandle channel) { system.SetPan(channel, c.pan); });
            EXPECT_NEAR(AudioSignals::Rms(mix, 0), reference * c.left, 0.003f) << file << " pan " << c.pan;
            EXPECT_NEAR(AudioSignals::Rms(mix, 1), reference * c.right, 0.003f) << file << " pan " << c.pan;
        }
    }
}

TEST_F(VoiceTest, SpeedIsThePlaybackRate)
{
    // The stereo file is at half the output rate: it is resampled on the way as well.
    for (const char* file : {"a440.wav", "stereo.wav"})
    {
        for (float speed : {1.0f, 2.0f, 0.5f})
        {
            const SoundHandle sound = system.CreateSound((dir.Path() / file).string(), TwoD);
            const ChannelHandle channel = system.PlaySound(sound);
            system.SetPitch(channel, speed);
            // Two seconds, since a one-second sound at speed 0.5 takes all of them.
            const auto mix = AudioSignals::Render(system, 2 * Rate);
            const int length = AudioSignals::LastAudibleFrame(mix) + 1;
            // 44100 frames at speed 1, 22050 at 2 and 88200 at 0.5, the last filling the render
            // exactly.
            const int expectedLength = static_cast<int>(static_cast<float>(Rate) / speed);
            EXPECT_NEAR(length, std::min(expectedLength, 2 * Rate), 8) << file << " speed " << speed;
            // Measured over the audible part only, because the silence behind it would pull the
            // result down. The tolerance is half a percent, 4.4 Hz for the 880 Hz of double speed.
            EXPECT_NEAR(AudioSignals::Frequency(mix, 0, 0, length), 440.0f * speed, 440.0f * speed * 0.005f)
                << file << " speed " << speed;
            system.ReleaseSound(sound);
        }
    }
}

TEST_F(VoiceTest, ChannelsMixBySum)
{
    const SoundHandle sound = system.CreateSound((dir.Path() / "a440.wav").string(), TwoD);
    // Both start before anything is rendered, so they run in phase and their amplitudes add: 2 *
    // 0.354, about 0.707. Out of step they would come out lower.
    system.PlaySound(sound);
    system.PlaySound(sound);
    const auto mix = AudioSignals::Render(system, Rate / 2);
    EXPECT_NEAR(AudioSignals::Rms(mix, 0), 2.0f * 0.5f / std::sqrt(2.0f), 0.01f);
}

// Channels are mixed in groups whose effects run side by side; each output frame must still be the
// channels' sum in channel order, each channel exactly as it sounds alone. Twenty channels make
// more than one group, with mono and stereo sounds and chains of every shape.
TEST_F(VoiceTest, ManyChannelsMixAsEachAloneAddedInTurn)
{
    constexpr int Count = 20;
    constexpr int Frames = Rate / 3;
    // Plays channel `k` of the set on `target` (its effects created there too).
    const auto play = [&](SoundSystem& target, int k)
    {
        // Every third channel, from k = 2 on, is stereo, so mono and stereo sounds alternate
        // within a group.
        const SoundHandle sound =
            target.CreateSound((dir.Path() / (k % 3 == 2 ? "stereo.wav" : "a440.wav")).string(), LoopNormal | TwoD);
        const ChannelHandle channel = target.PlaySound(sound);
        // Twenty tones of amplitude 0.5 * 0.1 add up to at most 1.0 before the effects.
        target.SetVolume(channel, 0.1f);
        // Pan runs from -1 to 0.9 and speed from 0.8 to 1.37, so no two channels sound the same
        // and a mix-up between them would show.
        target.SetPan(channel, -1.0f + 0.1f * static_cast<float>(k));
        target.SetPitch(channel, 0.8f + 0.03f * static_cast<float>(k));
        const auto effect = [&](EffectType type, float value)
        {
            const EffectHandle handle = target.CreateEffect(type);
            target.SetEffectParameter(handle, 0, value);
            // Place 16 is past the end of these chains, which hold three effects at most, so each
            // effect is appended in the order of the calls.
            target.AddEffect(channel, 16, handle);
        };
        // Channels 3, 11 and 15 get a shift of exactly 1, which puts one unshifted pitch effect in
        // each of the three chains that have one. The others range from 0.6 upwards.
        const float shift = k % 4 == 3 ? 1.0f : 0.6f + 0.07f * static_cast<float>(k);
        // The pitch shifter stands first, second or third in its chain, or is missing, so channels
        // mixed side by side reach it at different steps.
        switch (k % 5)
        {
        case 0:
            effect(EffectType::PitchShift, shift);
            effect(EffectType::LowPass, 2000.0f + 100.0f * static_cast<float>(k));
            effect(EffectType::HighPass, 100.0f + 10.0f * static_cast<float>(k));
            break;
        case 1:
            effect(EffectType::LowPass, 1500.0f);
            effect(EffectType::PitchShift, shift);
            break;
        case 2:
            effect(EffectType::HighPass, 300.0f);
            break;
        case 3:
            effect(EffectType::HighPass, 200.0f);
            effect(EffectType::LowPass, 5000.0f);
            effect(EffectType::PitchShift, shift);
            break;
        default:
            break; // no effects
        }
    };

    SoundSystem all;
    all.Init(DefaultChannelCount);
    for (int k = 0; k < Count; ++k)
        play(all, k);
    const auto mix = AudioSignals::Render(all, Frames);

    std::vector<float> sum(mix.size(), 0.0f);
    for (int k = 0; k < Count; ++k)
    {
        // A new system for each channel, so nothing left by the one before can change how it
        // sounds.
        SoundSystem alone;
        alone.Init(DefaultChannelCount);
        play(alone, k);
        const auto one = AudioSignals::Render(alone, Frames);
        // Added in the order of k, because float addition depends on its order and the comparison
        // below allows no rounding difference.
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += one[i];
    }
    // Two silent mixes would be equal as well, so first make sure there is something to compare.
    ASSERT_GT(AudioSignals::Rms(mix, 0), 0.01f);
    for (std::size_t i = 0; i < sum.size(); ++i)
        if (mix[i] != sum[i])
        {
            // Only the first difference is reported, out of 29400 samples. Sample 5, for example,
            // is frame 2, right.
            ADD_FAILURE() << "frame " << i / 2 << (i % 2 == 0 ? " left" : " right") << " is " << mix[i]
                          << " instead of " << sum[i];
            break;
        }
}
