#pragma once
#include <memory>
#include <string>

#include "editor/DockView.h"
#include "engine/System.h"

struct ImGuiContext;
struct ImGuiStyle;

namespace EDITOR
{
    class Editor;
    class EditorModule;
    struct EditorPreferences;

    // The editor program's last system: it owns the only ImGui context, the editor object and the
    // main module. Start-up (after every engine system, so that assets, scenes and the renderer
    // are ready): the context on the window, the editor made active with its saved preferences,
    // the module initialised, a log pane in the dock "Main". Each frame: the module's step, then
    // the docks (`DockView`). A request to close the editor while a window is unsaved is held
    // until the user has answered the question the docks then ask.
    class EditorHost : public SystemSingleton<EditorHost>
    {
    public:
        // Out of line: the editor object is only declared here.
        EditorHost();
        ~EditorHost();
        bool Startup() override;
        void Update() override;
        // Holds back the engine's quit (the window's close button included) while the user is
        // asked about unsaved windows.
        void PostUpdate() override;
        void Shutdown() override;

        // The frame's contents inside the current ImGui frame. A failure outside the windows'
        // own drawing is logged and the frame is closed, so it still renders.
        void DrawFrame();

        // Takes ".\EditorAssets\Preferences.json" when it is listed as editor preferences and
        // loads; otherwise the record keeps what it holds, and a file that is there but could not
        // be taken is renamed to "Preferences.json.bad" (logged). One that exists and cannot be
        // read at all is left in place and named with the system's reason, and the record's
        // `unreadable` keeps its saves from writing over it. True when the file was taken.
        static bool LoadPreferences(EditorPreferences& preferences);
        // The editor's colours on top of the shared dark ones: windows and popups opaque, since they
        // are drawn over the world view's picture and each other.
        static void Style(ImGuiStyle& style);
        // Removes the copies of entities that earlier editors kept for undo in ".\EditorAssets\Temp"
        // (undo now keeps them in memory), with their database entries: they belonged to one run's
        // history, and nothing else may take them for content (the game's start-up loads every
        // archetype it indexes). Done at start and end.
        static void ClearUndoCopies();
        // What ends the editor without asking anyone: "SIGINT" (a quit signal's name), or "the loss of
        // the display :0" (nobody can see a question there); empty when neither came.
        static std::string UnaskedEnding();
        // Ended without asking (`ending` names how: "SIGINT"): each document with unsaved changes is
        // written to a recovery copy, never over its file, and the log names the copy and the file
        // it belongs to, or why there is none (a document that did not read is not copied).
        static void KeepUnsavedDocuments(Editor& editor, const char* ending);
        static constexpr const char* OldUndoFolder = ".\\EditorAssets\\Temp\\";

        std::unique_ptr<Editor> editor;
        std::shared_ptr<EditorModule> module;
        DockView docks;
        ImGuiContext* context = nullptr;
        // The user has saved or discarded everything: the next quit goes through.
        bool quitConfirmed = false;
        // The frames run since a quit signal, for the input that came before it to reach its window.
        int signalEnding = 0;
        static constexpr int MaxSignalEndingFrames = 10;
    };
}
