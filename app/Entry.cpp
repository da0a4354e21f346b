#include "app/Entry.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "ai/BehaviorSystem.h"
#include "ai/PerceptionSystem.h"
#include "app/Program.h"
#include "app/StartCheck.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "audio/AudioSystem.h"
#include "debug/DebugSystem.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "engine/TestSystem.h"
#include "engine/TransformSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/Process.h"
#include "engine/platform/QuitSignals.h"
#include "engine/WindowSystem.h"
#include "graphics/widgets/ButtonSystem.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/particles/ParticleSystem.h"
#include "graphics/widgets/SliderSystem.h"
#include "graphics/text/TextSystem.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsSystem.h"
#include "physics/TriggerSystem.h"
#include "scripting/ScriptReload.h"
#include "scripting/ScriptingSystem.h"

namespace Entry
{
    std::string& EntrySceneName()
    {
        static std::string name = "MainScene";
        return name;
    }

    void AddEngineSystems()
    {
        Engine::AddSystem(&WindowSystem::Get());
        Engine::AddSystem(&LogSystem::Get());
        Engine::AddSystem(&AudioSystem::Get());
        Engine::AddSystem(&ButtonSystem::Get());
        Engine::AddSystem(&SliderSystem::Get());
        Engine::AddSystem(&SceneSystem::Get());
        Engine::AddSystem(&ScriptingSystem::Get());
        Engine::AddSystem(&AssetManager::Get());
        Engine::AddSystem(&BehaviorSystem::Get());
        Engine::AddSystem(&TransformSystem::Get());
        Engine::AddSystem(&CollisionSystem::Get());
        Engine::AddSystem(&PhysicsSystem::Get());
        Engine::AddSystem(&PerceptionSystem::Get());
        Engine::AddSystem(&ParticleSystem::Get());
        Engine::AddSystem(&GraphicsSystem::Get());
        Engine::AddSystem(&TriggerSystem::Get());
        Engine::AddSystem(&TextSystem::Get());
        Engine::AddSystem(&CameraSystem::Get());
        Engine::AddSystem(&TestSystem::Get());
    }

    bool DrawLoadingScene()
    {
        SceneSystem& scenes = SceneSystem::Get();
        if (!scenes.LoadScene("LoadingScene.json"))
            return false;
        scenes.SwitchScene("LoadingScene.json");
        scenes.PostUpdate();
        // The text first: the composite shows the text drawn before it, so the frame says "Loading".
        TextSystem::Get().Update();
        GraphicsSystem::Get().Update();
        return true;
    }

    StartCheck::Needs ContentNeeds(const char* program)
    {
        StartCheck::Needs needs;
        needs.program = program;
        // The text system's font and shaders: neither program starts its text without them.
        needs.paths = {"Content/", TextSystem::FontPath, TextSystem::VertexShaderPath, TextSystem::FragmentShaderPath};
        return needs;
    }

    bool FindsContent(const StartCheck::Needs& needs)
    {
        std::error_code error;
        const std::string refusal =
            StartCheck::Refusal(needs, std::filesystem::current_path(error), Platform::ExecutableFolder());
        if (refusal.empty())
            return true;
        LogError("%s", refusal.c_str());
        return false;
    }

    int Main(const std::vector<std::string>& arguments)
    {
        // Without its content the game would fail in many unrelated ways and write files there; an
        // entry scene that is not there leaves an empty window.
        StartCheck::Needs needs = ContentNeeds("the game");
        needs.entryScene = true;
        if (!arguments.empty())
            needs.entryArgument = arguments[0];
        if (!FindsContent(needs))
            return 1;
        // From here on an interrupt ends the program through its shutdown, as a window close does;
        // the terminal hears at once that it came, since a starved frame may take minutes to end.
        Platform::CatchQuitSignals(
            {"the game ends when the frame in progress ends, and writes its saves first (on a busy machine a "
             "frame can take minutes)",
             "the same request; the game still ends with its saves when the frame in progress ends (at once, "
             "without them, only once it has gone ten seconds without moving on)"});
        Program::Prepare();
        AddEngineSystems();
        Engine::AddSystem(&DebugSystem::Get());

        LogMessage("Running Engine...");
        const bool started = Engine::Init();
        // A quit the start asked for (the display gone) stands.
        if (!started)
            Engine::SetQuit(true);

        // The rest of the start is skipped by a program that already ends (its display gone).
        const auto startGoesOn = [started] { return started && !Engine::IsQuitting(); };
        if (startGoesOn())
        {
            // The loading scene is shown for one frame while the slower work below runs.
            Platform::DisplayStep("loading frame");
            if (DrawLoadingScene())
                WindowSystem::Get().ShowFrame();
        }
        if (startGoesOn())
        {
            // Saved script data follows the current scripts before the entry scene is built.
            Platform::DisplayStep("script refresh");
            ScriptReload::ReloadModifiedScripts();
        }
        if (startGoesOn())
        {
            // The entry scene is queued; the first frame's PostUpdate applies it.
            Platform::DisplayStep("entry scene");
            SceneSystem& scenes = SceneSystem::Get();
            if (!arguments.empty() && !arguments[0].empty())
                EntrySceneName() = arguments[0];
            const std::string entry = EntrySceneName();
            // A name that finds no single file is said here alone: the lookup would say it once more.
            const std::string scene = SceneSystem::NormaliseName(entry);
            const int matches = AssetDatabase::Get().CountMatches(scene);
            std::string reason = matches == 0 ? "no file has that name" : "more than one file has that name";
            if (scenes.IsLoaded(entry) || (matches == 1 && scenes.LoadScene(entry, reason)))
                scenes.SwitchScene(entry);
            else
                LogError("The entry scene %s could not be loaded: %s", scene.c_str(), reason.c_str());
        }

        Platform::DisplayStep("first frame");
        Engine::Run();
        return started ? Engine::ExitStatus() : 1;
    }
}
