#include "app/EditorEntry.h"

#include "app/Entry.h"
#include "app/Program.h"
#include "assets/AssetManager.h"
#include "editor/EditorHost.h"
#include "editor/MainModule.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "engine/WindowSystem.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/QuitSignals.h"
#include "graphics/render/GraphicsSystem.h"

namespace EditorEntry
{
    int Main()
    {
        // Its own files too: the icons its first windows load, and EditorAssets, where it keeps its
        // preferences. It starts without MainScene.json, which it then makes when saved.
        StartCheck::Needs needs = Entry::ContentNeeds("the editor");
        needs.paths.push_back("EditorAssets/");
        for (const std::string& file : EDITOR::MainModule::StartFiles())
            needs.paths.push_back(file);
        if (!Entry::FindsContent(needs))
            return 1;
        // From here on an interrupt ends the program through its shutdown, as a window close does;
        // the terminal hears at once that it came, since a starved frame may take minutes to end.
        Platform::CatchQuitSignals(
            {"the editor ends when the frame in progress ends, without asking: no file is saved over, and each "
             "document with unsaved changes is written to a recovery copy",
             "the same request; the editor still ends when the frame in progress ends (at once only once it has "
             "gone ten seconds without moving on)"});
        Program::Prepare();
        WindowSystem& window = WindowSystem::Get();
        window.title = "Marrowfen Editor";
        // What a quit signal or the display's loss does, from the start on.
        window.quitSignalMeaning = "the editor ends without asking; no file is saved over, and each document with "
                                   "unsaved changes is written to a recovery copy";
        // No game runs in the editor, so there is nothing to pause when its window loses focus.
        window.pauseGame = nullptr;
        // The game that Play starts writes "Log.txt" in the same per-user folder, from its start.
        LogSystem::Get().impl->fileName = "EditorLog.txt";

        // A reference in a document whose file does not read is the document's still: the editor
        // keeps it through every save (the game leaves it empty, and writes nothing back).
        AssetManager::Get().KeepUnreadReferences(true);
        Entry::AddEngineSystems();
        GraphicsSystem::Get().drawGameFrame = false;
        Engine::AddSystem(&EDITOR::EditorHost::Get());

        LogMessage("Running Engine...");
        const bool started = Engine::Init();
        // A quit the start asked for (the display gone) stands.
        if (!started)
            Engine::SetQuit(true);
        Platform::DisplayStep("first frame");
        Engine::Run();
        return started ? Engine::ExitStatus() : 1;
    }
}
