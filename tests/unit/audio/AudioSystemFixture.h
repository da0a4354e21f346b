#pragma once
#include <memory>
#include <string>

#include "../assets/ContentFixture.h"
#include "audio/AudioSystem.h"
#include "audio/backend/SoundSystem.h"
#include "engine/Save.h"
#include "support/ActiveWorld.h"
#include "support/AudioSignals.h"

// The audio system started on a manual null output inside a content folder holding a few tones;
// tests mix with Backend().Render and steer the active world.
class AudioSystemTest : public ActiveWorldTest
{
protected:
    void SetUp() override
    {
        ActiveWorldTest::SetUp();
        Save::ResetForTests();
        const auto root = content.Root() / "Content" / "RawAssets";
        AudioSignals::WriteTone(root / "SFX" / "step.wav", 440.0f, 0.5f);
        AudioSignals::WriteTone(root / "SFX" / "hit.wav", 880.0f, 0.2f);
        AudioSignals::WriteTone(root / "Music" / "theme.ogg", 220.0f, 1.0f, 2);
        AudioSystem::SetOutputFactory([] { return std::make_unique<AudioBackend::NullOutput>(); });
        audio.musicVolume = 1.0f;
        audio.effectsVolume = 1.0f;
        audio.Startup();
    }

    void TearDown() override
    {
        audio.Shutdown();
        AudioSystem::SetOutputFactory(nullptr);
        Save::ResetForTests();
        ActiveWorldTest::TearDown();
    }

    // A script sound's or a source's record by handle (null when missing).
    static AudioSystem::Sound* Record(std::vector<std::unique_ptr<AudioSystem::Sound>>& list, const std::string& handle)
    {
        for (auto& record : list)
            if (record->handle == handle)
                return record.get();
        return nullptr;
    }

    bool Playing(AudioBackend::ChannelHandle channel)
    {
        bool playing = false;
        audio.Backend().IsPlaying(channel, playing);
        return playing;
    }

    float Volume(AudioBackend::ChannelHandle channel)
    {
        float volume = -1.0f;
        audio.Backend().GetVolume(channel, volume);
        return volume;
    }

    AssetTests::ContentFixture content;
    AudioSystem& audio = AudioSystem::Get();
};
