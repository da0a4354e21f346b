#include <gtest/gtest.h>

#include <functional>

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
