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
