#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorPreferences.h"
#include "editor/EditorWindow.h"

namespace EDITOR
{
    // A named, ordered group of windows; the host draws each dock as panes side by side.
    struct Dock
    {
        std::string name;
        // In the order they were added; no two share a name.
        std::vector<std::shared_ptr<EditorWindow>> windows;
        bool open = true;
        // False only for "Main".
        bool secondary = false;
        // A dock made to show one asset in a plain asset window.
        bool assetWindow = false;
    };

    // A window and the name of the dock that holds it.
    struct HeldWindow
    {
        std::string dock;
        std::shared_ptr<EditorWindow> window;
    };

    // The editor object: every dock and the one preferences record. One per process; windows and
    // modules reach it through `Editor::Active()`, which the host sets before anything else.
    class Editor
    {
    public:
        // Does nothing when a dock of that name exists.
        void AddDock(const std::string& dockName, bool secondary, bool assetWindow);
        // Creates a missing dock (secondary); a window whose name the dock already holds is refused.
        void AddWindow(const std::string& dockName, std::shared_ptr<EditorWindow> window);
        Dock* FindDock(const std::string& dockName);
        // The windows that show a file (a stored path or any name of it): each window named after
        // the file, in whichever dock, and beside it in its dock the companions named after that
        // window ("Properties##<its name>"). Empty for a name of no file.
        std::vector<HeldWindow> WindowsOfFile(const std::string& path);
        // The window that holds the file's document (a stored path or any name of it), in whichever
        // dock: a file is told by what it resolves to, never by how it was written. No window when
        // none shows it; tool windows beside a document are not documents.
        HeldWindow DocumentOfFile(const std::string& path);
        // The file a dock opened on a document shows, as it is named now (its document window's file);
        // none for "Main" and for a dock without a document.
        std::optional<std::filesystem::path> DockFile(const Dock& dock) const;
        // The name for a new dock on the file's document: the file's name ("Crate.json"), or, where a
        // dock of that name shows another file, the name with the file's folder ("Crate.json
        // (Archetypes)"); never the name of a dock that shows another file.
        std::string NewDockName(const std::filesystem::path& file) const;
        // The folder that tells a file from others of its name: its folder below Content
        // ("Archetypes", "Levels/Scenes"), else its folder as it is ("EditorAssets/Icons").
        static std::string FolderTitle(const std::filesystem::path& file);
        // Closes the window at once, asking nothing: it is told (OnClose), its steps leave the undo
        // history, its dock lets it go.
        void CloseWindow(const std::string& dockName, const std::shared_ptr<EditorWindow>& window);
        // Closes each of the windows; an opened asset's dock that is left without a document
        // closes the tool windows it kept beside it too (as closing its tab does).
        void CloseWindows(const std::vector<HeldWindow>& windows);
        // An undo or a redo changed the window's document: a window that is back to its saved document
        // is saved again (EditorWindow::SettleIfAsSaved), and so are the windows beside it that show
        // that document (its properties, outliner, details), which an edit there marked too. Windows
        // are found by address among the docks: a window no dock holds is not reached.
        void NoteStep(const EditorWindow* window);
        // The dock's document was renamed: the dock takes the new name, and the host follows it.
        void RenameDock(const std::string& from, const std::string& to);
        // Set by the host, which keeps what it draws of each dock by the dock's name.
        std::function<void(const std::string& from, const std::string& to)> dockRenamed;
        // Set by the host: brings the window (when a dock still holds it) and its dock to the front.
        std::function<void(const EditorWindow* window)> showWindow;

        static Editor* Active();
        static void SetActive(Editor* editor);

        std::vector<Dock> docks;
        EditorPreferences preferences;
    };
}
