#include <memory>

#include "app/Entry.h"
#include "app/Program.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "assets/SceneSystem.h"
#include "audio/Audio.h"
#include "audio/AudioSystem.h"
#include "debug/ConsoleCommands.h"
#include "engine/Save.h"
#include "engine/WindowSystem.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/WindowClose.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/gpu/ShaderLoader.h"
#include "graphics/gpu/TextureLoader.h"
#include "graphics/widgets/UISounds.h"
#include "physics/PhysicsScriptHooks.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptDataLoader.h"
#include "scripting/ScriptLoader.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Watchdog.h"

namespace
{
    template <class Loader>
    void Offer(AssetType kind)
    {
        AssetManager::OfferLoader(kind, [] { return std::make_shared<Loader>(); });
    }

    // The Lua API in its fixed start-up order.
    void ConnectLuaAPI()
    {
        ScriptingSystem::SetAPISteps({
            &ScriptingSystem::InitAPI_Math, // vectors, ranges, Random, the math additions
            &ScriptingSystem::InitAPI_Engine,
            &ScriptingSystem::InitAPI_Logging,
            &ScriptingSystem::InitAPI_Time,
            &ScriptingSystem::InitAPI_Input, // the key constants first
            &ScriptingSystem::InitAPI_Save,
            &ScriptingSystem::InitAPI_Assets,
            &ScriptingSystem::InitAPI_Audio,
            &ScriptingSystem::InitAPI_SceneSystem,
            &ScriptingSystem::InitAPI_EntityManager,
            &ScriptingSystem::InitAPI_Entity,
            &ScriptingSystem::InitAPI_ScriptComponent,
            &ScriptingSystem::InitAPI_Tag,
            &ScriptingSystem::InitAPI_Transform,
            &ScriptingSystem::InitAPI_Graphics,
            &ScriptingSystem::InitAPI_Camera,
            &ScriptingSystem::InitAPI_Light,
            &ScriptingSystem::InitAPI_ParticleEmitter,
            &ScriptingSystem::InitAPI_Collider,
            &ScriptingSystem::InitAPI_Physics,
            &ScriptingSystem::InitAPI_Button,
            &ScriptingSystem::InitAPI_Text,
            &ScriptingSystem::InitAPI_Slider,
            &ScriptingSystem::InitAPI_Trigger,
            &ScriptingSystem::InitAPI_Behavior,
            &ScriptingSystem::InitAPI_Perception,
        });
    }

    void ConnectWindow()
    {
        WindowSystem& window = WindowSystem::Get();
        // The game's content may define no PauseGame of its own; then there is nothing to call.
        window.pauseGame = [] {
            if (SceneSystem::Get().currentScene != "mainmenu.json" && ScriptingSystem::HasGlobal("PauseGame"))
                ScriptingSystem::EvaluateLua("PauseGame()");
        };
        window.outputSizeChanged = [](std::uint32_t width, std::uint32_t height) {
            GraphicsSystem::Get().SetWindowSize(width, height);
        };
    }

    // The save documents are written once, by the window system at the very end of the shutdown,
    // after every system has stored what it keeps in them (the audio system its volumes). Where the
    // process ends before then, the watchdog has them written first: a finalizer that never ends
    // keeps the Lua state's close from ending, and a call that the time limit cannot stop freezes
    // the game during play, which a close request (or a quit signal: Ctrl+C, `kill`) then ends.
    // Once they are written, a repeated quit signal may end the process at once.
    void ConnectSaves()
    {
        luabridge::Watchdog::SetCloseWhileStuck(
            []
            {
                if (Platform::QuitSignal() != 0)
                    return true;
                if (!Platform::TakeCloseRequest(WindowSystem::Get().window))
                    return false;
                // The frozen frame never ends to say why the game ends.
                if (Platform::DisplayLost())
                    WindowSystem::Get().TellDisplayLost();
                return true;
            },
            []
            {
                if (AudioSystem& audio = AudioSystem::Get(); audio.System::started)
                    audio.StoreVolumes();
                Save::SaveFiles();
                Platform::NoteQuitSavesWritten();
            });
    }
}

namespace Program
{
    void ConnectSubsystems()
    {
        Offer<TextureLoader>(AssetType::Texture);
        Offer<ShaderLoader>(AssetType::Shader);
        Offer<ScriptLoader>(AssetType::Script);
        Offer<ScriptDataLoader>(AssetType::ScriptData);

        ConnectLuaAPI();
        ConnectWindow();
        ConnectSaves();

        // Buttons and sliders play their sounds by handle through the audio system.
        UISounds::Get().playSound = [](const std::string& handle) { Audio::PlaySound(handle); };
        UISounds::Get().setVolume = [](const std::string& handle, float volume) { Audio::SetVolume(handle, volume); };

        // An instantiated entity's script starts at once, so its onStart has run when the call returns.
        ECS::SetInstantiatedHook([](EntityManager& world, EntityID entity) {
            if (auto* script = EntityGetComponent<ECS::ScriptComponent>(world, entity))
                ScriptingSystem::Get().StartScript(*script);
        });

        InstallPhysicsScriptHooks();

        // The console variable "entry" is the entry's scene name; its sound commands reach the audio system.
        ConsoleHooks& console = GetConsoleHooks();
        console.entrySceneName = &Entry::EntrySceneName();
        const auto boundPath = [](const std::string& handle)
        {
            const std::string path = Audio::GetPathFromHandle(handle);
            return path == "INVALID_HANDLE" ? std::string() : path; // the getter's answer for no sound
        };
        console.audio = ConsoleAudio{&Audio::BindSound, &Audio::BindStream, &Audio::PlaySound, &Audio::LoopSound,
                                     &Audio::SetVolume, &Audio::SetPitch,   &Audio::SetSpeed,  &Audio::GetVolume,
                                     &Audio::GetPitch,  &Audio::GetSpeed,   boundPath,         &Audio::SoundPlaying};
    }
}
