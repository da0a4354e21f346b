/*
 * Runs short Lua scripts against the audio bindings while the real audio system works on a null
 * output. The fixture brings up audio first and scripting on top of it, then publishes two asset
 * paths as Lua globals for the scripts to load from. Within one test the cases share a single Lua
 * state and mixer and run in order, so a value set by one case is what a later one reads back. The
 * handle tests cover loaded and unknown names, and the last test covers the component classes
 * through an entity in the active world.
 */
#include <gtest/gtest.h>

#include "audio/AudioSource.h"
#include "audio/ReverbZone.h"
#include "engine/ecs/EntityManager.h"
#include "scripting/ScriptingSystem.h"
#include "unit/audio/AudioSystemFixture.h"
#include "unit/scripting/LuaTestRunner.h"

// The audio components and the namespace Audio from Lua, over the audio system on a null output.
namespace AudioAPITestsLocal
{
    // Derives from the audio fixture rather than the scripting one, so it has to start and stop
    // scripting itself and supply its own Cases.
    class AudioAPITest : public AudioSystemTest
    {
    protected:
        // Audio must be running before scripting starts, since the scripts call straight into it.
        void SetUp() override
        {
            AudioSystemTest::SetUp();
            // A failed start leaves SetUp here, and GoogleTest then skips the test body, so no
            // case runs without a Lua state. TearDown still runs.
            ASSERT_TRUE(ScriptingSystem::Get().Startup());
            // Both paths are relative, so they resolve against the working directory of the test
            // run.
            LuaTest::Run(ScriptingSystem::luaState, "Step = './Content/RawAssets/SFX/step.wav'\n"
                                                    "Theme = './Content/RawAssets/Music/theme.ogg'");
        }
        // Takes things down in the reverse order of SetUp: scripting goes while the audio system
        // it calls is still there.
        void TearDown() override
        {
            ScriptingSystem::Get().Shutdown();
            AudioSystemTest::TearDown();
        }
        // A case holds the script, then the error text it must raise, then the log line it must
        // leave; the last two are left out where a script simply has to succeed.
        static void Cases(std::initializer_list<LuaTest::Case> cases)
        {
            LuaTest::RunCases(ScriptingSystem::luaState, cases);
        }
    };
} // namespace
using namespace AudioAPITestsLocal;

// Follows the handle 'click' from LoadSound to ReleaseSound, so the order of the cases matters:
// moving one changes what the later ones find.
TEST_F(AudioAPITest, EveryFunctionOnAKnownHandle)
{
    // A refused value raises no Lua error; it logs one line and keeps the old setting. The volume
    // is set to 0.5, so after the attempt at 1e30 it must still read 0.5, and the pitch stays 2
    // after 1e9. The two bad Music volumes in one script, 1e39 and minus infinity, leave it at 1.
    // An argument of the wrong type is different: 'loud' raises an error from the argument
    // conversion.
    Cases({
        {"Audio.LoadSound('click', Step)\n"
         "assert(Audio.GetType('click') == 'SFX' and Audio.GetPathFromHandle('click') == Step)\n"
         "assert(Audio.GetVolume('click') == 1 and Audio.GetPitch('click') == 1 and Audio.GetSpeed('click') == 1)"},
        {"Audio.PlaySound('click'); assert(Audio.SoundPlaying('click') and not Audio.SoundLooping('click'))"},
        {"Audio.SetVolume('click', 0.5); assert(Audio.GetVolume('click') == 0.5)"},
        {"Audio.SetPitch('click', 2); assert(Audio.GetPitch('click') == 2)"},
        {"Audio.SetSpeed('click', 0.5); assert(Audio.GetSpeed('click') == 0.5)"},
        // The line that once left every later sample of the mix NaN: refused in one line, nothing played at it.
        {"Audio.SetVolume('click', 1e30); Audio.PlaySound('click'); assert(Audio.GetVolume('click') == 0.5)", "",
         "[Error]: Audio.SetVolume: the volume of \"click\" must be a number from 0 to 1; it stays 0.5"},
        {"Audio.SetPitch('click', 1e9); assert(Audio.GetPitch('click') == 2)", "",
         "[Error]: Audio.SetPitch: the pitch of \"click\" must be a number from 0.0625 to 16; it stays 2"},
        {"Audio.SetLowPass('click', 500); assert(Audio.GetLowPass('click') == 500)"},
        {"Audio.SetHighPass('click', 300); assert(Audio.GetHighPass('click') == 300)"},
        {"Audio.SetPaused('click', true); assert(Audio.GetPaused('click'))\n"
         "Audio.SetPaused('click', false); assert(not Audio.GetPaused('click'))"},
        {"Audio.LoopSound('click'); assert(Audio.SoundLooping('click') and Audio.SoundPlaying('click'))"},
        {"Audio.StopSound('click'); assert(not Audio.SoundPlaying('click'))"},
        {"Audio.SetType('click', 'Music'); assert(Audio.GetType('click') == 'Music')"},
        {"Audio.LoadStream('theme', Theme); assert(Audio.GetType('theme') == 'Music')"},
        {"Audio.SetTypeVolume('SFX', 0.25); assert(Audio.GetTypeVolume('SFX') == 0.25)\n"
         "assert(Audio.GetTypeVolume('Music') == 1 and Audio.GetTypeVolume('Voice') == 1)"},
        // A volume that is no volume would be saved as one the next start cannot read.
        {"Audio.SetTypeVolume('SFX', 0/0); assert(Audio.GetTypeVolume('SFX') == 0.25)", "",
         "[Error]: Audio.SetTypeVolume: the SFX volume must be a number from 0 to 1; it stays 0.25"},
        {"Audio.SetTypeVolume('Music', 1e39); Audio.SetTypeVolume('Music', -math.huge)\n"
         "assert(Audio.GetTypeVolume('Music') == 1)",
         "", "[Error]: Audio.SetTypeVolume: the Music volume must be a number from 0 to 1; it stays 1"},
        {"Audio.ToggleMute('Music'); Audio.ToggleMute('Music')"},
        {"Audio.ReleaseSound('click'); assert(Audio.GetType('click') == 'SOUND NOT FOUND')"},
        {"Audio.SetVolume('theme', 'loud')", "number expected"},
    });
}

// A handle that was never loaded must not stop a script: the setters and play calls do nothing,
// and the getters answer with fixed values.
TEST_F(AudioAPITest, EveryFunctionOnAnUnknownHandleAnswersNeutrally)
{
    // Numeric getters give 0, the state queries give false, and the two string getters give the
    // marker texts 'SOUND NOT FOUND' and 'INVALID_HANDLE'. The setters run first, so the zeros
    // also show that setting a volume of 0.1 or a pitch of 2 did not create an entry.
    Cases({
        {"for _, h in ipairs({'missing', nil}) do\n"
         "  Audio.PlaySound(h); Audio.LoopSound(h); Audio.SetType(h, 'Music'); Audio.SetVolume(h, 0.1)\n"
         "  Audio.SetPitch(h, 2); Audio.SetSpeed(h, 2); Audio.SetLowPass(h, 500); Audio.SetHighPass(h, 500)\n"
         "  Audio.SetPaused(h, true); Audio.StopSound(h); Audio.ReleaseSound(h)\n"
         "  assert(not Audio.SoundPlaying(h) and not Audio.SoundLooping(h) and not Audio.GetPaused(h))\n"
         "  assert(Audio.GetType(h) == 'SOUND NOT FOUND' and Audio.GetPathFromHandle(h) == 'INVALID_HANDLE')\n"
         "  assert(Audio.GetVolume(h) == 0 and Audio.GetPitch(h) == 0 and Audio.GetSpeed(h) == 0)\n"
         "  assert(Audio.GetLowPass(h) == 0 and Audio.GetHighPass(h) == 0)\n"
         "end"},
    });
}

TEST_F(AudioAPITest, AudioComponentClasses)
{
    // The entity gets a reverb zone and an audio source but no listener, which is why the last
    // case expects nil from both ways of asking for one.
    const EntityID entity = EntityManager::Active().CreateEntity();
    EntityManager::AddComponent<ECS::ReverbZone>(EntityManager::Active(), entity)->radius = 5.0f;
    EntityManager::AddComponent<ECS::AudioSource>(EntityManager::Active(), entity)->filepath = "step";
    luabridge::Push(ScriptingSystem::luaState, entity);
    lua_setglobal(ScriptingSystem::luaState, "e");
    // The reverb zone is reached only through the free function GetReverbZone(e), while the audio
    // source answers to both forms. Writes through `s` are read back through a fresh
    // GetAudioSource(e), which shows that both refer to the same component. Lua spells the zone's
    // member Radius; the lower-case name reads as nil.
    Cases({
        {"assert(ComponentID.AudioListener == 9 and ComponentID.AudioSource == 10 and ComponentID.ReverbZone == 11)"},
        {"assert(AudioListener.__ctype() == 'Audio Listener' and AudioListener.__type() == 'AudioListener')\n"
         "assert(ReverbZone.__ctype() == 'Reverb Zone' and ReverbZone.__type() == 'ReverbZone')\n"
         "assert(AudioSource.__ctype() == 'AudioSource')"},
        {"local l = AudioListener(); assert(l.hearingDistance == 1000 and l.fullPanDistance == 200)"},
        {"local z = ReverbZone(); assert(z.Preset == '' and z.radius == nil and z.Radius == 0 and z.WetLevel == 0)"},
        {"assert(GetReverbZone(e).Radius == 5 and e.GetReverbZone == nil)"},
        {"e:GetReverbZone()", "attempt to call"},
        {"local s = e:GetAudioSource(); assert(s.filepath == 'step' and s.type == 'SFX' and s.positional)\n"
         "s.play = true; s.volumeRange = 0.5; assert(GetAudioSource(e).play and GetAudioSource(e).volumeRange == 0.5)"},
        {"assert(e:GetAudioListener() == nil and GetAudioListener(e) == nil)"},
    });
    // The entity lives in the active world and not in the fixture, so the test has to remove it
    // itself.
    EntityManager::Active().DestroyEntity(entity);
}
