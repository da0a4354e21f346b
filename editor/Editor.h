#pragma once
#include <functional>
#include <memory>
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
        // Closes the window at once, asking nothing: it is told (OnClose), its steps leave the undo
        // history, its dock lets it go.
        void CloseWindow(const std::string& dockName, const std::shared_ptr<EditorWindow>& window);
        // Closes each of the windows; an opened asset's dock that is left without a document
        // closes the tool windows it kept beside it too (as closing its tab does).
        void CloseWindows(const std::vector<HeldWindow>& windows);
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
