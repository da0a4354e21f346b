/*
 * Drives a whole SoundSystem through its handles and judges it by the samples it mixes, the
 * results it returns and the lines it logs. The fixture writes two tones to a temporary directory,
 * starts the system and loads them; a test then plays a sound, steers the channel it gets and
 * calls Render, which moves playback on by the frames asked for. State read after a Render
 * therefore belongs to a known frame, and lengths can be checked to within a few frames. Once a
 * sound, effect or channel is gone, its old handle must answer InvalidHandle, even when its slot
 * is in use again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "audio/backend/BackendMessages.h"
#include "audio/backend/SoundSystem.h"
#include "support/AudioSignals.h"
#include "support/TestSupport.h"

using namespace AudioBackend;
using AudioSignals::Rate;

namespace SoundSystemTestsLocal
{
    // A back end on the manual null output with a one-second tone and a short one.
    class SoundSystemTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // At 44100 Hz the long tone is 44100 frames and the short one 4410, the Rate / 10 that
            // the expected lengths below are built from.
            AudioSignals::WriteTone(dir.Path() / "tone.wav", 440.0f, 1.0f);
            AudioSignals::WriteTone(dir.Path() / "short.wav", 440.0f, 0.1f);
            system.Init(DefaultChannelCount);
            tone = system.CreateSound((dir.Path() / "tone.wav").string(), TwoD);
            shortTone = system.CreateSound((dir.Path() / "short.wav").string(), TwoD);
            // Checked here because a null sound would make the tests fail later, as channels that
            // never play.
            ASSERT_TRUE(tone);
            ASSERT_TRUE(shortTone);
        }

        // Drops the result on purpose: for a handle that is no longer valid IsPlaying still writes
        // false, so a channel that ended, was stopped or was taken over reads as not playing.
        bool Playing(ChannelHandle channel) const
        {
            bool playing = false;
            system.IsPlaying(channel, playing);
            return playing;
        }

        // Members are destroyed in reverse order, so the directory outlives the system that plays
        // streams from it.
        TestSupport::TempDir dir;
        SoundSystem system;
        SoundHandle tone, shortTone;
    };
} // namespace
using namespace SoundSystemTestsLocal;

TEST_F(SoundSystemTest, ASoundPlaysOnceThenItsChannelIsGone)
{
    const ChannelHandle channel = system.PlaySound(shortTone);
    EXPECT_TRUE(Playing(channel));
    // Rate / 5 is 8820 frames, twice the tone's 4410: the sound ends inside this one call and the
    // rest of the mix must be silent.
    const auto mix = AudioSignals::Render(system, Rate / 5);
    EXPECT_FALSE(Playing(channel));
    EXPECT_NEAR(AudioSignals::LastAudibleFrame(mix), Rate / 10, 2);
    // Starts as true, so the check below shows that the call writes false even while it answers
    // InvalidHandle.
    bool playing = true;
    EXPECT_EQ(system.IsPlaying(channel, playing), Result::InvalidHandle);
    EXPECT_FALSE(playing);
    EXPECT_EQ(system.SetVolume(channel, 0.5f), Result::InvalidHandle);
}

TEST_F(SoundSystemTest, LoopModesAndLoopCounts)
{
    // One way to play the 0.1 s tone. A loop count is the number of repeats after the first pass:
    // 2 gives three passes, 3 * 4410 = 13230 frames, 0 gives a single one, and -1 loops without
    // end.
    struct Case
    {
        unsigned mode;
        int loopCount;
        bool setCount;
        int expectedFrames; // -1: still playing after a second
        int reportedCount;
    } cases[] = {
        {TwoD, 0, false, Rate / 10, 0},
        {LoopOff | TwoD, 0, false, Rate / 10, 0},
        {LoopNormal | TwoD, -1, false, -1, -1},
        {LoopNormal | TwoD, 2, true, 3 * Rate / 10, 2},
        {LoopNormal | TwoD, 0, true, Rate / 10, 0},
        {TwoD, 3, true, Rate / 10, 0}, // a count without looping does nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " count " << c.loopCount);
        const ChannelHandle channel = system.PlaySound(shortTone);
        system.SetMode(channel, c.mode);
        // Left unset, the count read back is the one that goes with the mode: -1 for LoopNormal, 0
        // otherwise.
        if (c.setCount)
            system.SetLoopCount(channel, c.loopCount);
        // 99 is none of the expected counts, so a GetLoopCount that wrote nothing would fail the
        // check.
        int count = 99;
        system.GetLoopCount(channel, count);
        EXPECT_EQ(count, c.reportedCount);
        const auto mix = AudioSignals::Render(system, Rate);
        if (c.expectedFrames < 0)
        {
            EXPECT_TRUE(Playing(channel));
            // Still audible in the very last frame rendered, so the loop did not run dry within
            // its ten passes.
            EXPECT_EQ(AudioSignals::LastAudibleFrame(mix), Rate - 1);
            // Otherwise this endless channel would sound on in the mix of the next case.
            system.Stop(channel);
        }
        else
        {
            EXPECT_FALSE(Playing(channel));
            EXPECT_NEAR(AudioSignals::LastAudibleFrame(mix), c.expectedFrames, 3);
        }
    }
}

TEST_F(SoundSystemTest, ASoundCreatedLoopingLoopsUntilItsModeSaysOnce)
{
    // Here the looping comes from the sound's own mode; no channel call asks for it.
    const SoundHandle looping = system.CreateSound((dir.Path() / "short.wav").string(), LoopNormal | TwoD);
    const ChannelHandle forever = system.PlaySound(looping);
    AudioSignals::Render(system, Rate / 2);
    EXPECT_TRUE(Playing(forever));
    const ChannelHandle once = system.PlaySound(looping);
    // Changes this channel alone: the other one plays the same sound and must keep looping.
    system.SetMode(once, TwoD);
    // Twice the length of the tone, enough for the single pass to end while the looping channel
    // goes on.
    AudioSignals::Render(system, Rate / 5);
    EXPECT_FALSE(Playing(once));
    EXPECT_TRUE(Playing(forever));
}

TEST_F(SoundSystemTest, PauseHoldsThePlaceAndStopEndsTheChannel)
{
    const ChannelHandle channel = system.PlaySound(shortTone);
    // Rate / 20 is 2205 frames, half of the tone; the other 2205 must still be there after the
    // pause.
    AudioSignals::Render(system, Rate / 20);
    system.SetPaused(channel, true);
    bool paused = false;
    EXPECT_EQ(system.GetPaused(channel, paused), Result::Ok);
    EXPECT_TRUE(paused);
    // The pause lasts ten times the length of the tone. Had the place moved on meanwhile, nothing
    // would be left to hear afterwards. LastAudibleFrame gives -1 for a silent mix.
    const auto silent = AudioSignals::Render(system, Rate);
    EXPECT_EQ(AudioSignals::LastAudibleFrame(silent), -1);
    EXPECT_TRUE(Playing(channel));

    system.SetPaused(channel, false);
    const auto rest = AudioSignals::Render(system, Rate / 5);
    EXPECT_NEAR(AudioSignals::LastAudibleFrame(rest), Rate / 20, 3); // the other half
    EXPECT_FALSE(Playing(channel));

    const ChannelHandle stopped = system.PlaySound(tone);
    EXPECT_EQ(system.Stop(stopped), Result::Ok);
    EXPECT_FALSE(Playing(stopped));
    EXPECT_EQ(AudioSignals::LastAudibleFrame(AudioSignals::Render(system, 1000)), -1);
    // A stopped channel is gone, not merely silent, so a second Stop finds no channel to act on.
    EXPECT_EQ(system.Stop(stopped), Result::InvalidHandle);
}

TEST_F(SoundSystemTest, TheThirtyThirdChannelTakesOverTheOldest)
{
    std::vector<ChannelHandle> channels;
    // Plays as many sounds as Init was given channels, so each one is in use and the next
    // PlaySound has to take one over. The tone lasts a second and nothing is rendered here, so no
    // channel ends by itself.
    for (int i = 0; i < DefaultChannelCount; ++i)
        channels.push_back(system.PlaySound(tone));
    for (const ChannelHandle& channel : channels)
        EXPECT_TRUE(Playing(channel));

    const ChannelHandle newest = system.PlaySound(tone);
    EXPECT_TRUE(Playing(newest));
    EXPECT_FALSE(Playing(channels[0]));
    EXPECT_EQ(newest.index, channels[0].index); // same voice, newer generation
    EXPECT_NE(newest.generation, channels[0].generation);
    // The stolen handle steers nothing: the new sound keeps its own settings.
    EXPECT_EQ(system.SetVolume(channels[0], 0.0f), Result::InvalidHandle);
    // Starts at 0, the volume the stolen handle tried to set: reading 1 shows both that GetVolume
    // wrote its answer and that the new sound kept its default.
    float volume = 0.0f;
    system.GetVolume(newest, volume);
    EXPECT_EQ(volume, 1.0f);
    for (std::size_t i = 1; i < channels.size(); ++i)
        EXPECT_TRUE(Playing(channels[i]));

    // Age counts from the start of play, not from the index: the first voice has just been
    // restarted, so the second is now the oldest and goes next.
    system.PlaySound(tone);
    EXPECT_FALSE(Playing(channels[1]));
    EXPECT_TRUE(Playing(newest));
}

TEST_F(SoundSystemTest, ReleasedSoundsAndEffectsAnswerInvalid)
{
    const ChannelHandle channel = system.PlaySound(tone);
    const EffectHandle effect = system.CreateEffect(EffectType::LowPass);
    // The effect is put on a playing channel first, so that releasing it has a chain to leave.
    ASSERT_EQ(system.AddEffect(channel, 0, effect), Result::Ok);

    EXPECT_EQ(system.ReleaseEffect(effect), Result::Ok);
    EXPECT_TRUE(system.GetEffects(channel).empty()); // released effects leave their channel first
    float value = 0.0f;
    EXPECT_EQ(system.GetEffectParameter(effect, 0, value), Result::InvalidHandle);
    EXPECT_EQ(system.ReleaseEffect(effect), Result::InvalidHandle);

    EXPECT_EQ(system.ReleaseSound(tone), Result::Ok);
    EXPECT_FALSE(Playing(channel)); // its channels stop with it
    // Playing a released sound gives a null channel, which tests as false.
    EXPECT_FALSE(system.PlaySound(tone));
    EXPECT_EQ(system.ReleaseSound(tone), Result::InvalidHandle);

    // A new sound may take the slot, never the old handle.
    const SoundHandle next = system.CreateSound((dir.Path() / "tone.wav").string(), TwoD);
    // The index is reused, so the handles can differ only in what else they carry. Code that
    // compared indices alone would take the new sound for the old one.
    EXPECT_EQ(next.index, tone.index);
    EXPECT_NE(next, tone);
}

TEST_F(SoundSystemTest, EffectsKeepTheirPlacesInTheChain)
{
    const ChannelHandle channel = system.PlaySound(tone);
    const EffectHandle pitch = system.CreateEffect(EffectType::PitchShift);
    const EffectHandle low = system.CreateEffect(EffectType::LowPass);
    const EffectHandle high = system.CreateEffect(EffectType::HighPass);
    // The chain grows as pitch, then pitch and high, then pitch, low and high: the last call
    // inserts at place 1 and moves the high-pass back.
    system.AddEffect(channel, 0, pitch);
    system.AddEffect(channel, 2, high); // past the end: appended
    system.AddEffect(channel, 1, low);
    EXPECT_EQ(system.GetEffects(channel), (std::vector<EffectHandle>{pitch, low, high}));

    // An effect follows the newest channel it is added to.
    const ChannelHandle second = system.PlaySound(tone);
    // An effect sits in one chain at a time: adding it here takes it out of the first channel,
    // whose other two close up in the same order.
    system.AddEffect(second, 0, pitch);
    EXPECT_EQ(system.GetEffects(channel), (std::vector<EffectHandle>{low, high}));
    EXPECT_EQ(system.GetEffects(second), (std::vector<EffectHandle>{pitch}));
    // A place past the end is appended, but a negative one is refused.
    EXPECT_EQ(system.AddEffect(second, -1, low), Result::InvalidParameter);
}

TEST_F(SoundSystemTest, EffectParametersAreCheckedAgainstTheirRanges)
{
    const EffectHandle pitch = system.CreateEffect(EffectType::PitchShift);
    const EffectHandle low = system.CreateEffect(EffectType::LowPass);
    float value = 0.0f;
    // The cases build on each other, since both effects keep their values from one to the next: a
    // refused set must leave what the case before it stored. The pitch shift clamps, 8 to 2 and 0
    // to 0.5, and refuses only NAN, while the low-pass refuses 0 outright.
    struct Case
    {
        EffectHandle effect;
        int index;
        float set;
        Result result;
        float read;
    } cases[] = {
        {pitch, 0, 1.5f, Result::Ok, 1.5f},
        {pitch, 0, 8.0f, Result::Ok, 2.0f},
        {pitch, 0, 0.0f, Result::Ok, 0.5f},
        {pitch, 0, NAN, Result::InvalidParameter, 0.5f},
        {low, 0, 500.0f, Result::Ok, 500.0f},
        {low, 0, 0.0f, Result::InvalidParameter, 500.0f},
        {low, 1, 2.0f, Result::InvalidParameter, 500.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(system.SetEffectParameter(c.effect, c.index, c.set), c.result) << c.set;
        // Reads parameter 0 even where the case sets parameter 1, to show that the refused index
        // did not spill into it.
        system.GetEffectParameter(c.effect, 0, value);
        EXPECT_EQ(value, c.read) << c.set;
    }
}

// A float file may hold anything. Decoded, whole or streamed, its samples beyond full scale are held
// there and one that is not a number is silence, so none reaches a channel's filter, whose feedback
// would keep it for the rest of the play (and the interpolation between two huge samples of opposite
// signs would overflow): the tone after them comes through the filters as it was made.
TEST_F(SoundSystemTest, AFilesSamplesBeyondFullScaleOrNotNumbersNeverReachAFilter)
{
    const float inf = std::numeric_limits<float>::infinity(), largest = std::numeric_limits<float>::max();
    // Seven bad samples come first, so a filter that let one into its feedback would carry it
    // through the whole tone behind them.
    std::vector<float> samples = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, largest, -largest, 1e30f, -2.0f};
    for (int f = 0; f < Rate / 2; ++f)
        samples.push_back(0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * f / Rate)));
    AudioSignals::WriteSamples(dir.Path() / "spoiled.wav", samples);
    for (const bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "streamed" : "decoded whole");
        const std::string path = (dir.Path() / "spoiled.wav").string();
        const SoundHandle sound = stream ? system.CreateStream(path, TwoD) : system.CreateSound(path, TwoD);
        ASSERT_TRUE(sound);
        // Played with true and let go by SetPaused below, once both filters are in place, so the
        // bad samples at the start of the file have to pass through them.
        const ChannelHandle channel = system.PlaySound(sound, true);
        const EffectHandle low = system.CreateEffect(EffectType::LowPass);
        const EffectHandle high = system.CreateEffect(EffectType::HighPass);
        // Far below the tone's 440 Hz, so the high-pass leaves its level nearly untouched.
        system.SetEffectParameter(high, 0, 100.0f);
        system.AddEffect(channel, 0, low);
        system.AddEffect(channel, 1, high);
        system.SetPaused(channel, false);
        const auto mix = AudioSignals::Render(system, Rate / 2);
        EXPECT_TRUE(std::all_of(mix.begin(), mix.end(), [](float v) { return std::isfinite(v); }));
        // Measured from frame 4410 to 21950, clear of the bad samples and of the filters settling.
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
        EXPECT_NEAR(AudioSignals::Rms(mix, 0, Rate / 10, Rate / 2 - 100), 0.5f / std::sqrt(2.0f), 0.02f);
        EXPECT_NEAR(AudioSignals::Frequency(mix, 0, Rate / 10, Rate / 2 - 100), 440.0f, 2.0f);
        system.ReleaseEffect(low);
        system.ReleaseEffect(high);
        system.ReleaseSound(sound);
    }
}

TEST_F(SoundSystemTest, NullSoundsAndChannelsAreHarmless)
{
    TestSupport::LogCapture log;
    const SoundHandle missing = system.CreateSound((dir.Path() / "missing.wav").string(), TwoD);
    EXPECT_FALSE(missing);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_NE(log.Texts()[0].find("missing.wav"), std::string::npos);

    // Starts with the four letters that open an Ogg page, so the name and the first bytes look
    // right and only decoding can find it out.
    TestSupport::WriteFile(dir.Path() / "corrupt.ogg", "OggS this is not a vorbis stream at all");
    EXPECT_FALSE(system.CreateStream((dir.Path() / "corrupt.ogg").string(), LoopNormal | TwoD));
    EXPECT_FALSE(system.CreateSound((dir.Path() / "corrupt.ogg").string(), TwoD));
    // The second, identical line only counts up the first.
    ASSERT_EQ(log.Texts().size(), 2u);
    EXPECT_NE(log.Texts()[1].find("corrupt.ogg"), std::string::npos);

    const ChannelHandle channel = system.PlaySound(missing);
    EXPECT_FALSE(channel);
    // Both start at values a failed call must not leave behind: the flag has to become false and
    // the count 0.
    bool flag = true;
    int count = 5;
    EXPECT_EQ(system.IsPlaying(channel, flag), Result::InvalidHandle);
    EXPECT_FALSE(flag);
    EXPECT_EQ(system.GetPaused(channel, flag), Result::InvalidHandle);
    EXPECT_EQ(system.GetLoopCount(channel, count), Result::InvalidHandle);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(system.SetPaused(channel, true), Result::InvalidHandle);
    EXPECT_EQ(system.SetPan(channel, 1.0f), Result::InvalidHandle);
    EXPECT_EQ(system.SetPitch(channel, 2.0f), Result::InvalidHandle);
    EXPECT_EQ(system.SetMode(channel, LoopNormal), Result::InvalidHandle);
    EXPECT_EQ(system.SetLoopCount(channel, -1), Result::InvalidHandle);
    // The effect is a new, valid one, so the refusal is down to the channel.
    EXPECT_EQ(system.AddEffect(channel, 0, system.CreateEffect(EffectType::LowPass)), Result::InvalidHandle);
    EXPECT_EQ(system.Stop(channel), Result::InvalidHandle);
    EXPECT_EQ(system.ReleaseSound(missing), Result::InvalidHandle);
    EXPECT_EQ(AudioSignals::LastAudibleFrame(AudioSignals::Render(system, 512)), -1);
}

TEST_F(SoundSystemTest, AStreamDecodesWhilePlayingAndRestartsWhenPlayedAgain)
{
    AudioSignals::WriteTone(dir.Path() / "music.ogg", 330.0f, 0.5f, 2);
    const SoundHandle stream = system.CreateStream((dir.Path() / "music.ogg").string(), LoopNormal | TwoD);
    ASSERT_TRUE(stream);
    const ChannelHandle first = system.PlaySound(stream);
    const auto looped = AudioSignals::Render(system, Rate); // twice through the half second
    EXPECT_TRUE(Playing(first));
    EXPECT_NEAR(AudioSignals::Frequency(looped, 0), 330.0f, 3.0f);
    // The second half of the render is the second pass: more than 0.3 of the tone's 0.354 shows
    // that it is heard at full level.
    EXPECT_GT(AudioSignals::Rms(looped, 1, Rate / 2, Rate), 0.3f);

    const ChannelHandle second = system.PlaySound(stream);
    EXPECT_FALSE(Playing(first)); // one stream, one channel
    // Set before anything is rendered, so the sound's LoopNormal no longer applies and the stream
    // plays through once, 22050 frames from its start.
    system.SetMode(second, TwoD);
    const auto once = AudioSignals::Render(system, Rate);
    EXPECT_FALSE(Playing(second));
    EXPECT_NEAR(AudioSignals::LastAudibleFrame(once), Rate / 2, 64);
}
