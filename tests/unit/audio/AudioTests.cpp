#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AudioSystemFixture.h"
#include "audio/Audio.h"
#include "audio/backend/OpenALOutput.h"
#include "audio/backend/SoundFile.h"
#include "support/TestSupport.h"

using namespace AudioBackend;

namespace AudioTestsLocal
{
    constexpr const char* Step = "./Content/RawAssets/SFX/step.wav";
    constexpr const char* Theme = "./Content/RawAssets/Music/theme.ogg";

    class ScriptSoundTest : public AudioSystemTest
    {
    protected:
        AudioSystem::Sound& Sound(const std::string& handle)
        {
            AudioSystem::Sound* record = Record(audio.scriptSounds, handle);
            EXPECT_NE(record, nullptr) << handle;
            return *record;
        }
        ChannelHandle Channel(const std::string& handle) { return Sound(handle).channel; }
    };
} // namespace
using namespace AudioTestsLocal;

TEST_F(ScriptSoundTest, EveryOperationAnswersAMissingHandleQuietly)
{
    Audio::LoadSound("click", Step);
    Audio::PlaySound("click");
    const std::string missing = "nothing";
    // The actions: each must leave the loaded sound and the list alone.
    const std::vector<std::function<void()>> actions = {
        [&] { Audio::PlaySound(missing); },          [&] { Audio::LoopSound(missing); },
        [&] { Audio::SetType(missing, "Music"); },   [&] { Audio::SetVolume(missing, 0.1f); },
        [&] { Audio::SetPitch(missing, 2.0f); },     [&] { Audio::SetSpeed(missing, 2.0f); },
        [&] { Audio::SetLowPass(missing, 500.0f); }, [&] { Audio::SetHighPass(missing, 500.0f); },
        [&] { Audio::SetPaused(missing, true); },    [&] { Audio::StopSound(missing); },
        [&] { Audio::ReleaseSound(missing); },
    };
    for (const auto& action : actions)
        action();
    EXPECT_EQ(audio.scriptSounds.size(), 1u);
    EXPECT_TRUE(Audio::SoundPlaying("click"));
    EXPECT_EQ(Audio::GetVolume("click"), 1.0f);

    EXPECT_FALSE(Audio::SoundPlaying(missing));
    EXPECT_FALSE(Audio::SoundLooping(missing));
    EXPECT_EQ(Audio::GetType(missing), "SOUND NOT FOUND");
    EXPECT_EQ(Audio::GetVolume(missing), 0.0f);
    EXPECT_EQ(Audio::GetPitch(missing), 0.0f);
    EXPECT_EQ(Audio::GetSpeed(missing), 0.0f);
    EXPECT_EQ(Audio::GetLowPass(missing), 0.0f);
    EXPECT_EQ(Audio::GetHighPass(missing), 0.0f);
    EXPECT_FALSE(Audio::GetPaused(missing));
    EXPECT_EQ(Audio::GetPathFromHandle(missing), "INVALID_HANDLE");
}

TEST_F(ScriptSoundTest, LoadedSoundsAnswerWithTheirOwnValues)
{
    Audio::LoadSound("click", Step);
    Audio::LoadSound("click", "./Content/RawAssets/SFX/hit.wav"); // refused: the handle exists
    Audio::LoadStream("theme", Theme);
    EXPECT_EQ(Audio::GetPathFromHandle("click"), Step);
    EXPECT_EQ(Audio::GetType("click"), "SFX");
    EXPECT_EQ(Audio::GetType("theme"), "Music");
    EXPECT_EQ(Audio::GetVolume("click"), 1.0f);
    EXPECT_EQ(Audio::GetPitch("click"), 1.0f);
    EXPECT_EQ(Audio::GetSpeed("click"), 1.0f);
    EXPECT_EQ(Audio::GetLowPass("click"), 0.0f); // no effect yet
    EXPECT_FALSE(Audio::SoundPlaying("click"));  // no channel yet
    EXPECT_FALSE(Audio::SoundLooping("click"));

    Audio::SetType("click", "Voice");
    EXPECT_EQ(Audio::GetType("click"), "Voice");
    Audio::SetVolume("click", 0.5f);
    Audio::PlaySound("click");
    EXPECT_TRUE(Audio::SoundPlaying("click"));
    EXPECT_FALSE(Audio::SoundLooping("click"));
    EXPECT_FLOAT_EQ(Volume(Channel("click")), 0.5f); // any other type plays at type volume 1

    Audio::SetPaused("click", true);
    EXPECT_TRUE(Audio::GetPaused("click"));
    Audio::SetPaused("click", false);
    EXPECT_FALSE(Audio::GetPaused("click"));

    Audio::SetLowPass("click", 700.0f);
    Audio::SetHighPass("click", 90.0f);
    EXPECT_EQ(Audio::GetLowPass("click"), 700.0f);
    EXPECT_EQ(Audio::GetHighPass("click"), 90.0f);
    const AudioSystem::Sound& click = Sound("click");
    EXPECT_EQ(audio.Backend().GetEffects(click.channel),
              (std::vector<EffectHandle>{click.pitchEffect, click.lowPassEffect, click.highPassEffect}));
    Audio::SetLowPass("click", 900.0f); // an existing effect only changes its cutoff
    EXPECT_EQ(Audio::GetLowPass("click"), 900.0f);
    EXPECT_EQ(audio.Backend().GetEffects(click.channel).size(), 3u);

    Audio::StopSound("click");
    EXPECT_FALSE(Audio::SoundPlaying("click"));

    Audio::ReleaseSound("click");
    EXPECT_EQ(Audio::GetPathFromHandle("click"), "INVALID_HANDLE");
    EXPECT_EQ(Audio::GetPathFromHandle("theme"), Theme);
}

TEST_F(ScriptSoundTest, SpeedTwoAtPitchOneKeepsThePitch)
{
    Audio::LoadSound("click", Step);
    Audio::LoopSound("click");
    Audio::SetSpeed("click", 2.0f);
    float rate = 0.0f, factor = 0.0f;
    audio.Backend().GetPitch(Channel("click"), rate);
    audio.Backend().GetEffectParameter(Sound("click").pitchEffect, 0, factor);
    EXPECT_EQ(rate, 2.0f);
    EXPECT_EQ(factor, 0.5f);
    Audio::SetPitch("click", 1.5f);
    audio.Backend().GetEffectParameter(Sound("click").pitchEffect, 0, factor);
    EXPECT_EQ(factor, 0.75f);
    EXPECT_EQ(Audio::GetPitch("click"), 1.5f);
    EXPECT_EQ(Audio::GetSpeed("click"), 2.0f);

    // A new play starts at the channel's own rate; the pitch stays in the effect.
    Audio::PlaySound("click");
    audio.Backend().GetPitch(Channel("click"), rate);
    EXPECT_EQ(rate, 1.0f);
    EXPECT_EQ(audio.Backend().GetEffects(Channel("click")), (std::vector<EffectHandle>{Sound("click").pitchEffect}));
}

TEST_F(ScriptSoundTest, MuteSilencesPlaysButNotLoops)
{
    audio.effectsVolume = 0.8f;
    Audio::LoadSound("click", Step);
    Audio::SetVolume("click", 0.5f);
    Audio::ToggleMute("SFX");
    Audio::PlaySound("click");
    EXPECT_FALSE(Audio::SoundPlaying("click"));
    Audio::LoopSound("click");
    EXPECT_TRUE(Audio::SoundPlaying("click"));
    EXPECT_TRUE(Audio::SoundLooping("click"));
    EXPECT_EQ(Volume(Channel("click")), 0.0f);

    // SetVolume does not look at the mute switch.
    Audio::SetVolume("click", 0.5f);
    EXPECT_FLOAT_EQ(Volume(Channel("click")), 0.4f);
    Audio::ToggleMute("SFX"); // unmuted: effects volume times own volume
    EXPECT_FLOAT_EQ(Volume(Channel("click")), 0.4f);
    Audio::ToggleMute("SFX");
    EXPECT_EQ(Volume(Channel("click")), 0.0f);
    Audio::ToggleMute("Voice"); // other types are never muted
    EXPECT_TRUE(audio.effectsEnabled == false && audio.musicEnabled);
}

TEST_F(ScriptSoundTest, TypeVolumesApplyAtOnceAndAZeroVolumeBlocksPlays)
{
    Audio::LoadStream("theme", Theme);
    Audio::LoadSound("click", Step);
    Audio::LoopSound("theme");
    Audio::LoopSound("click");
    Audio::SetVolume("theme", 0.5f);
    Audio::SetTypeVolume("Music", 0.0f);
    EXPECT_EQ(Audio::GetTypeVolume("Music"), 0.0f);
    EXPECT_EQ(Volume(Channel("theme")), 0.0f);
    EXPECT_FLOAT_EQ(Volume(Channel("click")), 1.0f); // other types untouched

    Audio::StopSound("theme");
    Audio::PlaySound("theme");
    EXPECT_FALSE(Audio::SoundPlaying("theme"));
    Audio::SetTypeVolume("Music", 0.6f);
    Audio::PlaySound("theme");
    EXPECT_TRUE(Audio::SoundPlaying("theme"));
    EXPECT_FLOAT_EQ(Volume(Channel("theme")), 0.3f);
    Audio::SetTypeVolume("Voice", 0.1f); // only the two types have volumes
    EXPECT_EQ(Audio::GetTypeVolume("Voice"), 1.0f);
}

TEST_F(ScriptSoundTest, AStreamPlaysOnceOrLoops)
{
    Audio::LoadStream("theme", Theme);
    Audio::PlaySound("theme");
    EXPECT_FALSE(Audio::SoundLooping("theme"));
    AudioSignals::Render(audio.Backend(), 3 * AudioSignals::Rate / 2);
    EXPECT_FALSE(Audio::SoundPlaying("theme"));

    Audio::LoopSound("theme");
    EXPECT_TRUE(Audio::SoundLooping("theme"));
    AudioSignals::Render(audio.Backend(), 3 * AudioSignals::Rate / 2);
    EXPECT_TRUE(Audio::SoundPlaying("theme"));
}

TEST_F(ScriptSoundTest, AnUnopenableFileStillHoldsItsHandle)
{
    TestSupport::LogCapture log;
    Audio::LoadSound("ghost", "./Content/RawAssets/SFX/none.wav");
    EXPECT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(Audio::GetPathFromHandle("ghost"), "./Content/RawAssets/SFX/none.wav");
    Audio::PlaySound("ghost");
    Audio::LoopSound("ghost");
    Audio::SetSpeed("ghost", 2.0f);
    Audio::SetLowPass("ghost", 100.0f);
    EXPECT_FALSE(Audio::SoundPlaying("ghost"));
    EXPECT_EQ(Audio::GetLowPass("ghost"), 100.0f);
    Audio::LoadSound("ghost", Step); // the handle is taken
    EXPECT_FALSE(Sound("ghost").sound);
}

// The console's "bindsound" and "bindmusic": a file that does not open binds nothing, and the handle
// stays free for one that does.
TEST_F(ScriptSoundTest, ABindingOfAFileThatDoesNotOpenLeavesTheHandleFree)
{
    TestSupport::LogCapture log;
    EXPECT_FALSE(Audio::BindSound("ghost", "./Content/RawAssets/SFX/none.wav"));
    EXPECT_FALSE(Audio::BindStream("ghost", "./Content/RawAssets/Music/none.ogg"));
    EXPECT_EQ(log.Texts().size(), 2u) << ::testing::PrintToString(log.Texts()); // each file's reason
    EXPECT_EQ(Audio::GetPathFromHandle("ghost"), "INVALID_HANDLE");
    EXPECT_TRUE(audio.scriptSounds.empty());

    EXPECT_TRUE(Audio::BindSound("ghost", Step));
    EXPECT_FALSE(Audio::BindStream("ghost", Theme)); // taken: it keeps its sound
    EXPECT_EQ(Audio::GetPathFromHandle("ghost"), Step);
    EXPECT_EQ(Audio::GetType("ghost"), "SFX");
    EXPECT_TRUE(Audio::BindStream("theme", Theme));
    EXPECT_EQ(Audio::GetType("theme"), "Music");
    Audio::PlaySound("ghost");
    EXPECT_TRUE(Audio::SoundPlaying("ghost"));
}

// A file longer than a sound decoded whole may be is refused as a sound, by each way one is loaded
// (a script's Audio.LoadSound, the console's and config.cfg's "bindsound", a button's sound), with one
// line naming the file, how long may be and how it does play: as a stream, which plays it.
TEST_F(ScriptSoundTest, ASoundTooLongToDecodeWholeIsNamedAndPlaysAsAStream)
{
    const std::string path = "./Content/RawAssets/SFX/long.flac";
    AudioSignals::WriteSilence(content.Root() / "Content/RawAssets/SFX/long.flac", MostDecodedFrames + 1);
    TestSupport::LogCapture log;
    EXPECT_FALSE(Audio::BindSound("long", path));
    ASSERT_EQ(log.Texts().size(), 1u);
    const std::string line = log.Texts()[0];
    EXPECT_NE(line.find("long.flac\": it is longer than a sound decoded whole may be, 8640000 frames"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("its header says 8640001 frames"), std::string::npos) << line;
    EXPECT_NE(line.find("load it as a stream"), std::string::npos) << line;

    EXPECT_TRUE(Audio::BindStream("long", path));
    Audio::PlaySound("long");
    EXPECT_TRUE(Audio::SoundPlaying("long"));
    EXPECT_EQ(log.Texts().size(), 1u);
}

// Every number set on the sounds follows one rule: a value in its setter's range is kept, and the
// getter reports it; any other (below, above, huge, not a number) is refused with one error that
// names the range and the value that stays, and nothing of it reaches the channel. A volume of 1e30
// once reached the mix and silenced it for good; a pitch of 1e9 was reported where the sound plays at
// most 16 times its own. A filter refused before it exists is not made.
TEST_F(ScriptSoundTest, EverySetterKeepsAValueInItsRangeAndRefusesAnyOtherInOneLine)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Across every range's ends; K: kept, R: refused.
    const std::vector<float> values = {-1.0f, 0.0f,  0.05f,    0.0625f,  0.5f, 1.0f,  1.5f, 9.99f, 10.0f,
                                       16.0f, 16.5f, 22000.0f, 22000.5f, 1e9f, 1e30f, nan,  inf,   -inf};
    struct Row
    {
        const char* setter;
        std::function<void(float)> set;
        std::function<float()> get;
        std::string refusal; // up to "it stays "
        std::string outcomes;
        std::string keptFirst; // what a refusal says stays before any value is kept
    };
    const auto of = [](const char* what, const char* range)
    { return std::string("the ") + what + " of \"drum\" must be a number from " + range + "; it stays "; };
    const std::vector<Row> rows = {
        {"SetTypeVolume", [](float v) { Audio::SetTypeVolume("SFX", v); }, [] { return Audio::GetTypeVolume("SFX"); },
         "the SFX volume must be a number from 0 to 1; it stays ", "RKKKKKRRRRRRRRRRRR", "1"},
        {"SetVolume", [](float v) { Audio::SetVolume("drum", v); }, [] { return Audio::GetVolume("drum"); },
         of("volume", "0 to 1"), "RKKKKKRRRRRRRRRRRR", "1"},
        {"SetPitch", [](float v) { Audio::SetPitch("drum", v); }, [] { return Audio::GetPitch("drum"); },
         of("pitch", "0.0625 to 16"), "RRRKKKKKKKRRRRRRRR", "1"},
        {"SetSpeed", [](float v) { Audio::SetSpeed("drum", v); }, [] { return Audio::GetSpeed("drum"); },
         of("speed", "0 to 16"), "RKKKKKKKKKRRRRRRRR", "1"},
        {"SetLowPass", [](float v) { Audio::SetLowPass("drum", v); }, [] { return Audio::GetLowPass("drum"); },
         of("low-pass cutoff", "10 to 22000"), "RRRRRRRRKKKKRRRRRR", "off"},
        {"SetHighPass", [](float v) { Audio::SetHighPass("drum", v); }, [] { return Audio::GetHighPass("drum"); },
         of("high-pass cutoff", "10 to 22000"), "RRRRRRRRKKKKRRRRRR", "off"},
    };

    for (const Row& row : rows)
    {
        ASSERT_EQ(row.outcomes.size(), values.size()) << row.setter;
        // A fresh sound, looping at the defaults.
        Audio::ReleaseSound("drum");
        audio.effectsVolume = 1.0f;
        Audio::LoadSound("drum", Step);
        Audio::LoopSound("drum");
        const AudioSystem::Sound& drum = Sound("drum");
        // What the channel plays: its volume, its rate and its effects with their values.
        const auto channel = [&]
        {
            std::vector<float> state = {Volume(drum.channel)};
            float value = 0.0f;
            audio.Backend().GetPitch(drum.channel, value);
            state.push_back(value);
            for (EffectHandle effect : audio.Backend().GetEffects(drum.channel))
            {
                audio.Backend().GetEffectParameter(effect, 0, value);
                state.push_back(value);
            }
            return state;
        };
        std::string kept = row.keptFirst;
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const float value = values[i];
            SCOPED_TRACE(std::string(row.setter) + " " + std::to_string(value));
            const float before = row.get();
            const auto played = channel();
            TestSupport::LogCapture log;
            row.set(value);
            if (row.outcomes[i] == 'K')
            {
                EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
                EXPECT_EQ(row.get(), value);
                char shown[32];
                std::snprintf(shown, sizeof shown, "%g", static_cast<double>(value));
                kept = shown;
            }
            else
            {
                EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Error]: Audio." + std::string(row.setter) + ": " +
                                                                row.refusal + kept});
                EXPECT_EQ(row.get(), before);
                EXPECT_EQ(channel(), played);
            }
        }
    }
}

// However loud a voice is set, the shared mix stays something the output can play. The mix goes
// through OpenAL Soft's loopback rendering with the hall's reverb on, as a sound card or the wave-file
// output gets it: one voice that the mix or the reverb could not hold left every later sample NaN,
// the music and every later sound gone. The theme is heard again, as before, once the voice is over.
TEST_F(ScriptSoundTest, NoVoiceCanSilenceTheMix)
{
    const float largest = std::numeric_limits<float>::max();
    struct Case
    {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"a script's volume of 1e30",
         []
         {
             Audio::SetVolume("p", 1e30f);
             Audio::PlaySound("p");
         }},
        {"a channel at volume 1e30 (the back end takes any finite volume, as an audio source's data may ask)",
         [this]
         {
             Audio::PlaySound("p");
             audio.Backend().SetVolume(Channel("p"), 1e30f);
         }},
        {"two channels at the largest volume, one each side (infinite sums of both signs)",
         [&, this]
         {
             for (const float pan : {-1.0f, 1.0f})
             {
                 Audio::PlaySound("p");
                 audio.Backend().SetVolume(Channel("p"), largest);
                 audio.Backend().SetPan(Channel("p"), pan);
             }
             Audio::PlaySound("p");
             audio.Backend().SetVolume(Channel("p"), largest);
         }},
    };
    const ReverbProperties hall = {3900, 20, 29, 5000, 70, 100, 100, 250, 0, 5650, 80, -9.8f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        audio.Shutdown();
        AudioSystem::SetOutputFactory([] { return OpenALOutput::OpenLoopback(AudioSignals::Rate); });
        audio.Startup();
        auto* output = dynamic_cast<OpenALOutput*>(audio.Backend().Output());
        ASSERT_NE(output, nullptr) << "no OpenAL Soft loopback output";
        audio.Backend().SetReverbProperties(hall);
        audio.Backend().Update();
        Audio::LoadStream("theme", Theme);
        Audio::LoadSound("p", Step);
        Audio::LoopSound("theme");

        const int second = AudioSignals::Rate;
        std::vector<float> stereo(static_cast<std::size_t>(4 * second) * 2);
        output->RenderLoopback(stereo.data(), second);
        {
            TestSupport::LogCapture log; // a refusal says so; what is checked here is the sound
            c.spoil();
        }
        output->RenderLoopback(stereo.data() + 2 * second, 3 * second);

        const auto notFinite = std::count_if(stereo.begin(), stereo.end(), [](float v) { return !std::isfinite(v); });
        EXPECT_EQ(notFinite, 0) << "of " << stereo.size() << " samples";
        const int before = second / 2, after = 7 * second / 2;
        for (int side : {0, 1})
        {
            const float heard = AudioSignals::Rms(stereo, side, before, before + second / 2);
            ASSERT_GT(heard, 0.1f);
            EXPECT_NEAR(AudioSignals::Rms(stereo, side, after, after + second / 2), heard, 0.25f * heard) << side;
            EXPECT_NEAR(AudioSignals::PeakFrequency(stereo, side, after, after + second / 2, 100.0f, 1000.0f), 220.0f,
                        3.0f)
                << side;
        }
        Audio::ReleaseSound("p");
        Audio::ReleaseSound("theme");
    }
}
