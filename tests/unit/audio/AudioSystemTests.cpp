/*
 * Drives the audio system one update at a time on the fixture's null output and checks how
 * sources, listeners and reverb zones become channels, volumes, pans, effects and reverb. A
 * typical test places entities, calls Start to spend the idle first update, sets play, updates
 * again and reads the result back from the backend. A source is tied to its record by soundHandle,
 * which an update assigns, so RecordOf has to come after that update. The last tests restart the
 * system instead, because type volumes are read from the save document in Startup and stored in
 * Shutdown.
 */
#include <gtest/gtest.h>

#include <limits>

#include "AudioSystemFixture.h"
#include "audio/Audio.h"
#include "audio/AudioListener.h"
#include "audio/AudioMessages.h"
#include "audio/AudioSource.h"
#include "audio/ReverbPresets.h"
#include "audio/ReverbZone.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/Platform.h"
#include "support/TestSupport.h"

using namespace AudioBackend;

namespace AudioSystemTestsLocal
{
    class AudioSourceTest : public AudioSystemTest
    {
    protected:
        // Sets globalPosition as well as position, because these tests run only the audio update
        // and distances follow the global one.
        EntityID Place(float x, float y = 0.0f)
        {
            const EntityID id = world.CreateEntity();
            auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
            transform->position = {x, y, 0.0f};
            transform->globalPosition = {x, y, 0.0f};
            return id;
        }

        // Tests keep the returned reference while adding further components, so they rely on
        // component addresses staying put.
        ECS::AudioSource& Source(EntityID id, const std::string& file, const std::string& type = "SFX")
        {
            auto* source = EntityManager::AddComponent<ECS::AudioSource>(world, id);
            source->filepath = file;
            source->type = type;
            return *source;
        }

        // Intensity is fixed at 1, which leaves a zone's weight to distance and radius alone: 50
        // away with radius 100 gives 1 - 50/100 = 0.5.
        ECS::ReverbZone& Zone(EntityID id, float radius, const std::string& preset)
        {
            auto* zone = EntityManager::AddComponent<ECS::ReverbZone>(world, id);
            zone->radius = radius;
            zone->intensity = 1.0f;
            zone->preset = preset;
            return *zone;
        }

        // Looks only among the sources' records; sounds loaded by scripts are kept in a separate
        // list.
        AudioSystem::Sound& RecordOf(const ECS::AudioSource& source)
        {
            AudioSystem::Sound* record = Record(audio.sourceSounds, source.soundHandle);
            EXPECT_NE(record, nullptr);
            return *record;
        }

        // Past the first update, which does nothing.
        void Start() { audio.Update(); }
    };
} // namespace
using namespace AudioSystemTestsLocal;

TEST_F(AudioSourceTest, PathsTakeTheFolderAndExtensionOfTheirType)
{
    // A path that already starts with the content folder keeps it; any other gets the folder of
    // its type. For a type that is neither SFX nor Music, streaming picks the Music folder and its
    // absence the SFX one. ".ogg" is added unless a known extension is there, and the match is
    // case-sensitive, so "a.WAV" becomes "a.WAV.ogg".
    struct Case
    {
        const char* file;
        const char* type;
        bool streaming;
        const char* path;
    } cases[] = {
        {"step", "SFX", false, "./Content/RawAssets/SFX/step.ogg"},
        {"Music/theme.wav", "Music", false, "./Content/RawAssets/Music/Music/theme.wav"},
        {"./Content/RawAssets/SFX/hit.mp3", "SFX", false, "./Content/RawAssets/SFX/hit.mp3"},
        {"./Content/RawAssets/Music/x", "SFX", false, "./Content/RawAssets/Music/x.ogg"},
        {"line", "Voice", true, "./Content/RawAssets/Music/line.ogg"},
        {"line", "Voice", false, "./Content/RawAssets/SFX/line.ogg"},
        {"", "SFX", false, "./Content/RawAssets/SFX/.ogg"},
        {"a.WAV", "SFX", false, "./Content/RawAssets/SFX/a.WAV.ogg"},
    };
    for (const Case& c : cases)
    {
        ECS::AudioSource source;
        source.filepath = c.file;
        source.type = c.type;
        source.streaming = c.streaming;
        EXPECT_EQ(audio.ResolveSourcePath(source), c.path) << c.file << " " << c.type;
    }
}

TEST_F(AudioSourceTest, TheFirstUpdateDoesNothingAndPlayStartsOnTheNext)
{
    ECS::AudioSource& source = Source(Place(0), "step.wav");
    // Set before the idle update on purpose: the request has to survive it and be honoured by the
    // next one.
    source.play = true;
    audio.Update();
    EXPECT_TRUE(source.play);
    EXPECT_TRUE(source.soundHandle.empty());
    EXPECT_TRUE(audio.sourceSounds.empty());

    audio.Update();
    EXPECT_FALSE(source.play);
    // The handle is the counter's value from before its last increment, as decimal text: a counter
    // now at 8 means handle "7".
    EXPECT_EQ(source.soundHandle, std::to_string(audio.handleCounter - 1));
    EXPECT_TRUE(Playing(RecordOf(source).channel));
    EXPECT_EQ(source.volumeVariation, 1.0f); // ranges of 0 draw no variation
    // Mixes real samples, which shows that the tone reaches the output and not merely that the
    // channel calls itself playing.
    EXPECT_EQ(AudioSignals::Rms(AudioSignals::Render(audio.Backend(), 4410), 0) > 0.1f, true);

    // Stop is a request like play, cleared by the update that carries it out. The record outlives
    // it, so RecordOf still finds it below.
    source.stop = true;
    audio.Update();
    EXPECT_FALSE(source.stop);
    EXPECT_FALSE(Playing(RecordOf(source).channel));
}

TEST_F(AudioSourceTest, DistanceAttenuatesAndPansFromTheListener)
{
    const EntityID listenerEntity = Place(-100.0f);
    EntityManager::AddComponent<ECS::AudioListener>(world, listenerEntity);
    ECS::AudioSource& positional = Source(Place(0), "step.wav");
    ECS::AudioSource& flat = Source(Place(300), "hit.wav");
    flat.positional = false;
    flat.volume = 0.7f;
    audio.effectsVolume = 0.5f;
    Start();
    positional.play = flat.play = true;
    audio.Update();

    // 9 is a value no check expects, so a getter that wrote nothing would be noticed.
    float pan = 9.0f;
    audio.Backend().GetPan(RecordOf(positional).channel, pan);
    // The listener is 100 to the left, with the default pan distance of 200 and hearing distance
    // of 1000: the pan is 100/200 = 0.5 and the volume (1 - 100/1000) * 0.5 = 0.45.
    EXPECT_FLOAT_EQ(pan, 0.5f);
    EXPECT_FLOAT_EQ(Volume(RecordOf(positional).channel), 0.9f * 0.5f);
    // A source that is not positional ignores its 400 units of distance: centred, with only its
    // own volume times the effects volume, 0.7 * 0.5 = 0.35.
    audio.Backend().GetPan(RecordOf(flat).channel, pan);
    EXPECT_EQ(pan, 0.0f);
    EXPECT_FLOAT_EQ(Volume(RecordOf(flat).channel), 0.7f * 0.5f);

    // Beyond hearing the volume is 0; on the listener the pan is 0 and nothing is NaN.
    EntityGetComponent<ECS::Transform>(world, listenerEntity)->globalPosition = {-2000.0f, 0.0f, 0.0f};
    audio.Update();
    EXPECT_EQ(Volume(RecordOf(positional).channel), 0.0f);
    EntityGetComponent<ECS::Transform>(world, listenerEntity)->globalPosition = {0.0f, 0.0f, 0.0f};
    // With distance and hearing distance both 0 a plain quotient would be 0/0; the expected volume
    // is 0.
    EntityGetComponent<ECS::AudioListener>(world, listenerEntity)->hearingDistance = 0.0f;
    audio.Update();
    audio.Backend().GetPan(RecordOf(positional).channel, pan);
    EXPECT_EQ(pan, 0.0f);
    EXPECT_EQ(Volume(RecordOf(positional).channel), 0.0f);
}

TEST_F(AudioSourceTest, ZonesAroundTheListenerWeighTheReverb)
{
    EntityManager::AddComponent<ECS::AudioListener>(world, Place(0));
    const ECS::ReverbZone& stoneZone = Zone(Place(0), 100.0f, "Stone Room"); // weight 1
    ECS::ReverbZone& custom = Zone(Place(50), 100.0f, "Studio");             // weight 0.5, its own values
    custom.decayTime = 1000.0f;
    custom.wetLevel = -6.0f;
    Zone(Place(500), 100.0f, "Cave"); // out of reach
    Zone(Place(0), 0.0f, "Cave");     // no radius: ignored
    ECS::AudioSource& source = Source(Place(10), "step.wav");
    Start();
    source.play = true;
    audio.Update();

    // The zone says "Stone Room" and the lookup here "stoneroom"; both must lead to the same
    // values, which the assertion settles before they are used below.
    const ReverbProperties stone = *ReverbPresets::Find("stoneroom");
    ASSERT_EQ(AudioSystem::GetReverbProperties(stoneZone), stone);
    // The weighted values are divided by the number of zones in reach, 2, and not by the sum of
    // the weights, 1.5. The second zone adds 1000 * 0.5 = 500 to the decay time, and nothing to
    // the high cut, which it leaves at 0.
    EXPECT_FLOAT_EQ(audio.reverbProperties[DecayTime], (stone[DecayTime] + 1000.0f * 0.5f) / 2.0f);
    EXPECT_FLOAT_EQ(audio.reverbProperties[WetLevel], (stone[WetLevel] - 6.0f * 0.5f) / 2.0f);
    EXPECT_FLOAT_EQ(audio.reverbProperties[HighCut], stone[HighCut] / 2.0f);
    EXPECT_EQ(audio.Backend().GetReverbProperties(), audio.reverbProperties);
}

TEST_F(AudioSourceTest, TheLastPlayingSourceDecidesTheReverb)
{
    EntityManager::AddComponent<ECS::AudioListener>(world, Place(0));
    Zone(Place(0), 100.0f, "Concert Hall");
    ECS::AudioSource& first = Source(Place(10), "step.wav");
    ECS::AudioSource& second = Source(Place(20), "hit.wav");
    ECS::AudioSource& music = Source(Place(0), "theme.ogg", "Music");
    music.positional = false;
    Start();
    // The music source stays idle for now. Although it was created last, it has no say until it
    // plays, so the second effect decides.
    first.play = second.play = true;
    audio.Update();
    // A single zone at weight 1 leaves the preset's numbers unchanged, which allows an exact
    // comparison.
    const ReverbProperties hall = {3900, 20, 29, 5000, 70, 100, 100, 250, 0, 5650, 80, -9.8f};
    EXPECT_EQ(audio.reverbProperties, hall);

    music.play = true; // processed last, not positional: no reverb at all
    // Nothing is mixed between the two updates, so neither effect has run out; both are still
    // playing and lose to the music all the same.
    audio.Update();
    EXPECT_EQ(audio.reverbProperties, ReverbProperties{});
    EXPECT_EQ(audio.Backend().GetReverbProperties(), ReverbProperties{});
}

TEST_F(AudioSourceTest, AChangedFileReleasesTheOldSoundAndWaitsForPlay)
{
    ECS::AudioSource& source = Source(Place(0), "step.wav");
    Start();
    source.play = true;
    // Looping rules out the sound merely ending, so the silence checked further down comes from
    // the changed file.
    source.looping = true;
    audio.Update();
    const std::string oldHandle = source.soundHandle;
    // Copied out because the record holding it is gone after the file changes.
    const ChannelHandle oldChannel = RecordOf(source).channel;
    int loops = 0;
    audio.Backend().GetLoopCount(oldChannel, loops);
    // -1 stands for looping without end.
    EXPECT_EQ(loops, -1);

    source.filepath = "hit.wav";
    audio.Update();
    EXPECT_NE(source.soundHandle, oldHandle);
    EXPECT_EQ(Record(audio.sourceSounds, oldHandle), nullptr);
    EXPECT_FALSE(Playing(oldChannel));
    // The new record replaces the old one; they do not pile up as the file changes.
    EXPECT_EQ(audio.sourceSounds.size(), 1u);
    EXPECT_TRUE(RecordOf(source).sound);
    EXPECT_FALSE(RecordOf(source).channel);

    // A destroyed source's record goes in the next update.
    world.DestroyEntity(source.owner);
    // From here on the source reference points at a destroyed component, so only the system's own
    // list is examined.
    audio.Update();
    EXPECT_TRUE(audio.sourceSounds.empty());
}

TEST_F(AudioSourceTest, AMissingFileStaysSilentAndIsTriedOnce)
{
    TestSupport::LogCapture log;
    ECS::AudioSource& source = Source(Place(0), "");
    Start();
    source.play = true;
    audio.Update();
    audio.Update();
    EXPECT_FALSE(source.play);
    EXPECT_FALSE(RecordOf(source).sound);
    EXPECT_FALSE(RecordOf(source).channel);
    // Two updates, one message: the source gets a handle and a record even though no sound opened,
    // so the second update does not try the same path again.
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_NE(log.Texts()[0].find("SFX/.ogg"), std::string::npos);

    // A different path counts as a new file and is tried again. This one climbs out of the game's
    // folder and is refused with a message of its own.
    source.filepath = "../../etc/passwd";
    audio.Update();
    ASSERT_EQ(log.Texts().size(), 2u);
    EXPECT_NE(log.Texts()[1].find(AudioMessages::PathOutsideGame), std::string::npos);
}

TEST_F(AudioSourceTest, FiltersFollowTheirFlagsAtTheirPlaces)
{
    ECS::AudioSource& source = Source(Place(0), "step.wav");
    source.looping = true;
    source.highPassFilter = true;
    Start();
    source.play = true;
    audio.Update();
    // Records are held by unique_ptr, so this reference stays valid through the updates below as
    // long as the record itself is not released.
    AudioSystem::Sound& record = RecordOf(source);
    EXPECT_EQ(audio.Backend().GetEffects(record.channel),
              (std::vector<EffectHandle>{record.pitchEffect, record.highPassEffect}));

    source.lowPassFilter = true;
    source.lowPassCutoff = 800.0f;
    audio.Update();
    // The low-pass filter was switched on last yet sits ahead of the high-pass one: an effect goes
    // to its fixed place in the chain and is not appended.
    EXPECT_EQ(audio.Backend().GetEffects(record.channel),
              (std::vector<EffectHandle>{record.pitchEffect, record.lowPassEffect, record.highPassEffect}));
    float cutoff = 0.0f;
    // Parameter 0 is the cutoff for a filter; for the pitch effect the same index holds the pitch
    // factor.
    audio.Backend().GetEffectParameter(record.lowPassEffect, 0, cutoff);
    EXPECT_EQ(cutoff, 800.0f);

    source.highPassFilter = false;
    audio.Update();
    // Switching a filter off clears its handle in the record too, not only its place on the
    // channel.
    EXPECT_FALSE(record.highPassEffect);
    EXPECT_EQ(audio.Backend().GetEffects(record.channel),
              (std::vector<EffectHandle>{record.pitchEffect, record.lowPassEffect}));
}

TEST_F(AudioSourceTest, PitchAndSpeedSteerTheChannel)
{
    ECS::AudioSource& source = Source(Place(0), "step.wav");
    source.looping = true;
    source.speed = 2.0f;
    Start();
    source.play = true;
    audio.Update();
    AudioSystem::Sound& record = RecordOf(source);
    float rate = 0.0f, factor = 0.0f;
    audio.Backend().GetPitch(record.channel, rate);
    audio.Backend().GetEffectParameter(record.pitchEffect, 0, factor);
    // Speed is applied as the channel's rate, which would raise the pitch with it, so the effect
    // is given pitch divided by speed: 1 / 2 = 0.5.
    EXPECT_EQ(rate, 2.0f);
    EXPECT_EQ(factor, 0.5f); // pitch 1 kept at double speed

    source.speed = 0.0f; // no NaN: the factor is held at the shifter's top
    audio.Update();
    audio.Backend().GetEffectParameter(record.pitchEffect, 0, factor);
    EXPECT_EQ(factor, 2.0f);
}

TEST_F(AudioSourceTest, AZeroTypeVolumeDropsThePlayRequest)
{
    ECS::AudioSource& source = Source(Place(0), "theme.ogg", "Music");
    audio.musicVolume = 0.0f;
    Start();
    source.play = true;
    audio.Update();
    // The request is used up and not kept waiting, so raising the music volume later does not
    // start the sound by itself.
    EXPECT_FALSE(source.play);
    EXPECT_FALSE(RecordOf(source).channel);
}

TEST_F(AudioSourceTest, TypeVolumesAreReadAtStartAndStoredAtShutdown)
{
    audio.musicVolume = 0.25f;
    audio.effectsVolume = 0.75f;
    audio.Shutdown();
    // -1 is no valid volume, so as the default it shows a missing key. The last argument chooses
    // between the two save documents.
    EXPECT_EQ(Save::GetFloat("musicVolume", -1.0f, false), 0.25f);
    EXPECT_EQ(Save::GetFloat("sfxVolume", -1.0f, false), 0.75f);
    EXPECT_EQ(Save::GetFloat("musicVolume", -1.0f, true), -1.0f); // the local document only

    // Overwrites both fields so that the values seen after Startup can only have come from the
    // save document.
    audio.musicVolume = audio.effectsVolume = 1.0f;
    audio.Startup();
    EXPECT_EQ(audio.musicVolume, 0.25f);
    EXPECT_EQ(audio.effectsVolume, 0.75f);
}

// One rule for a type volume, whether the start reads it from the save document or a script sets
// it: a share of full loudness. A stored value the rule refuses reads as the default, told once with
// the file and the key, and stays in the file through the store at shutdown and every write; a
// script's value it refuses is not taken. The edges are volumes.
TEST_F(AudioSourceTest, AVolumeIsReadAndSetByOneRuleAndARefusedStoredOneStaysInTheFile)
{
    const auto file = *Platform::UserFolder(Platform::Folder::Local) / "save.json";
    const struct
    {
        // Raw JSON text, pasted into the file as it stands: a string brings its own quotes. JSON
        // has no literal for NaN or infinity, so those are stored as strings, and a bare true
        // reads as 1.
        const char* stored;
        float value; // as a script would set it
        bool volume;
    } cases[] = {
        {R"("loud")", std::numeric_limits<float>::quiet_NaN(), false},
        {R"("NaN")", std::numeric_limits<float>::quiet_NaN(), false},
        {R"("Infinity")", std::numeric_limits<float>::infinity(), false},
        {R"("-Infinity")", -std::numeric_limits<float>::infinity(), false},
        {"-0.5", -0.5f, false},
        {"1e+30", 1e30f, false},
        {"1.5", 1.5f, false},
        {"true", 1.0f, true},
        {"0", 0.0f, true},
        {"1", 1.0f, true},
        {"0.4", 0.4f, true},
    };
    for (const auto& c : cases)
    {
        const std::string text = std::string(R"({"musicVolume":)") + c.stored + R"(,"sfxVolume":0.6,"visits":3})";
        TestSupport::WriteFile(file, text);
        // The order matters: Shutdown stores the running volumes in the save document, the reset
        // drops that document, and only then is the file just written loaded. The log capture
        // starts later still, so it counts Startup's messages alone.
        audio.Shutdown();
        Save::ResetForTests();
        Save::LoadFiles();
        audio.musicVolume = 1.0f;
        TestSupport::LogCapture log;
        audio.Startup();
        EXPECT_EQ(audio.musicVolume, c.volume ? c.value : 1.0f) << c.stored;
        EXPECT_EQ(audio.effectsVolume, 0.6f) << c.stored;
        if (c.volume)
            EXPECT_TRUE(log.Texts().empty()) << c.stored << ::testing::PrintToString(log.Texts());
        else
        {
            ASSERT_EQ(log.Texts().size(), 1u) << c.stored << ::testing::PrintToString(log.Texts());
            // rfind from position 0 tests for a prefix. Only the first four characters of the
            // stored text are compared, so 1e+30 is checked as "1e+3" however the rest is printed.
            EXPECT_EQ(log.Texts()[0].rfind("[Warning]: " + file.string() + ": \"musicVolume\" holds " +
                                               std::string(c.stored).substr(0, 4),
                                           0),
                      0u)
                << log.Texts()[0];
        }
        // A run that only counts a visit: the volumes are stored at every write, and the file keeps
        // what the user wrote.
        Save::SetInt("visits", 4, false);
        // Stored and written twice, because a refused value must also survive a second round, not
        // only the first write.
        audio.StoreVolumes();
        Save::SaveFiles();
        audio.StoreVolumes();
        Save::SaveFiles();
        // The whole text is compared, so 0.6 must not come back with the extra digits of a float
        // widened to double; only the visit count may differ.
        EXPECT_EQ(TestSupport::ReadFile(file),
                  std::string(R"({"musicVolume":)") + c.stored + R"(,"sfxVolume":0.6,"visits":4})")
            << c.stored;

        // The setter takes what the reader takes, and nothing else.
        audio.musicVolume = 0.25f;
        const TestSupport::LogCapture setLog;
        Audio::SetTypeVolume("Music", c.value);
        EXPECT_EQ(audio.musicVolume, c.volume ? c.value : 0.25f) << c.stored;
        // Compared with the flag rather than just expected, so the check works both ways: a
        // refused value must give this error and an accepted one must not.
        EXPECT_EQ(setLog.Contains("[Error]: Audio.SetTypeVolume: the Music volume must be a number from 0 to 1; it "
                                  "stays 0.25"),
                  !c.volume)
            << c.stored;
    }
}

// The editor reads the volumes at its start and stores them at its end; a game started by Play
// wrote others in between. Volumes stored as they were read are no change of the editor's.
TEST_F(AudioSourceTest, VolumesStoredAsTheyWereReadAreNotWrittenOverANewerSave)
{
    const auto file = *Platform::UserFolder(Platform::Folder::Local) / "save.json";
    TestSupport::WriteFile(file, R"({"musicVolume":0.7,"sfxVolume":0.6})");
    audio.Shutdown();
    // Loaded between Shutdown and Startup, because Startup is where the volumes are taken from the
    // save document.
    Save::LoadFiles();
    audio.Startup();
    EXPECT_EQ(audio.musicVolume, 0.7f);
    EXPECT_EQ(audio.effectsVolume, 0.6f);
    const std::string played = R"({"musicVolume":0.3,"sfxVolume":0.2})";
    // Changes the file behind the running system: nothing is loaded again, so it still holds 0.7
    // and 0.6 in memory.
    TestSupport::WriteFile(file, played);
    audio.Shutdown();
    Save::SaveFiles();
    // If storing unchanged volumes counted as a change, SaveFiles would have put 0.7 and 0.6 back
    // over the newer 0.3 and 0.2.
    EXPECT_EQ(TestSupport::ReadFile(file), played);
}
