#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AudioSystemFixture.h"
#include "audio/Audio.h"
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

// Every setter of a sound's numbers refuses a value it cannot use in the words of SetTypeVolume's
// refusal, and the value it had stays: dropped without a word, a bad value looks like one that took
// effect. A filter refused before it exists is not made.
TEST_F(ScriptSoundTest, EverySetterRefusesAValueItCannotUseAndSaysWhatStays)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Audio::LoadSound("drum", Step);
    Audio::LoopSound("drum");
    Audio::SetVolume("drum", 0.5f);
    Audio::SetPitch("drum", 1.5f);
    Audio::SetSpeed("drum", 2.0f);
    const AudioSystem::Sound& drum = Sound("drum");
    const auto effects = [&] { return audio.Backend().GetEffects(drum.channel); };
    const std::vector<EffectHandle> pitchOnly = {drum.pitchEffect};
    ASSERT_EQ(effects(), pitchOnly);

    struct Case
    {
        std::string what;
        std::function<void()> set;
        std::function<float()> read;
        float kept;
        std::string logged;
    };
    const auto refused = [](const char* setter, const char* setting, const char* needed, const char* kept)
    {
        return "[Error]: Audio." + std::string(setter) + ": the " + setting + " of \"drum\" must be " + needed +
               "; it stays " + kept;
    };
    const std::string finite = "a finite number", cutoff = "a number from 10 to 22000";
    std::vector<Case> cases;
    for (const float bad : {nan, inf, -inf})
    {
        const std::string shown = std::to_string(bad);
        cases.push_back({"volume " + shown, [=] { Audio::SetVolume("drum", bad); },
                         [] { return Audio::GetVolume("drum"); }, 0.5f,
                         refused("SetVolume", "volume", finite.c_str(), "0.5")});
        cases.push_back({"pitch " + shown, [=] { Audio::SetPitch("drum", bad); },
                         [] { return Audio::GetPitch("drum"); }, 1.5f,
                         refused("SetPitch", "pitch", finite.c_str(), "1.5")});
        cases.push_back({"speed " + shown, [=] { Audio::SetSpeed("drum", bad); },
                         [] { return Audio::GetSpeed("drum"); }, 2.0f,
                         refused("SetSpeed", "speed", finite.c_str(), "2")});
        cases.push_back({"type volume " + shown, [=] { Audio::SetTypeVolume("SFX", bad); },
                         [] { return Audio::GetTypeVolume("SFX"); }, 1.0f,
                         "[Error]: Audio.SetTypeVolume: the SFX volume must be a number from 0 to 1; it stays 1"});
    }
    // Without a filter, then with one.
    for (const char* kept : {"off", "700"})
        for (const float bad : {0.25f, 9.99f, 22000.5f, -700.0f, nan, inf})
        {
            const std::string shown = std::to_string(bad) + ", kept " + kept;
            const float keptValue = std::string(kept) == "off" ? 0.0f : 700.0f;
            cases.push_back({"low pass " + shown, [=] { Audio::SetLowPass("drum", bad); },
                             [] { return Audio::GetLowPass("drum"); }, keptValue,
                             refused("SetLowPass", "low-pass cutoff", cutoff.c_str(), kept)});
            cases.push_back({"high pass " + shown, [=] { Audio::SetHighPass("drum", bad); },
                             [] { return Audio::GetHighPass("drum"); }, keptValue,
                             refused("SetHighPass", "high-pass cutoff", cutoff.c_str(), kept)});
        }

    bool filtersMade = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.what.find("kept 700") != std::string::npos && !filtersMade)
        {
            // Nothing was made by the refusals; the ends of the range are taken.
            EXPECT_EQ(effects(), pitchOnly);
            TestSupport::LogCapture quiet;
            Audio::SetLowPass("drum", 10.0f);
            Audio::SetHighPass("drum", 22000.0f);
            EXPECT_EQ(Audio::GetLowPass("drum"), 10.0f);
            EXPECT_EQ(Audio::GetHighPass("drum"), 22000.0f);
            Audio::SetLowPass("drum", 700.0f);
            Audio::SetHighPass("drum", 700.0f);
            EXPECT_TRUE(quiet.Texts().empty()) << quiet.Texts().front();
            filtersMade = true;
        }
        TestSupport::LogCapture log;
        c.set();
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.logged});
        EXPECT_EQ(c.read(), c.kept);
    }
    EXPECT_TRUE(filtersMade);
    // What reached the channel stayed too.
    EXPECT_FLOAT_EQ(Volume(drum.channel), 0.5f);
    float rate = 0.0f;
    audio.Backend().GetPitch(drum.channel, rate);
    EXPECT_EQ(rate, 2.0f);
    EXPECT_EQ(effects(), (std::vector<EffectHandle>{drum.pitchEffect, drum.lowPassEffect, drum.highPassEffect}));
}
