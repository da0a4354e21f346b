#include "editor/Editor.h"

#include "editor/UndoRedo.h"

namespace EDITOR
{
    namespace
    {
        Editor* activeEditor = nullptr;
    }

    Editor* Editor::Active() { return activeEditor; }

    void Editor::SetActive(Editor* editor) { activeEditor = editor; }

    Dock* Editor::FindDock(const std::string& dockName)
    {
        for (Dock& dock : docks)
            if (dock.name == dockName)
                return &dock;
        return nullptr;
    }

    void Editor::RenameDock(const std::string& from, const std::string& to)
    {
        Dock* dock = FindDock(from);
        if (dock == nullptr || from == to || FindDock(to) != nullptr)
            return;
        dock->name = to;
        if (dockRenamed)
            dockRenamed(from, to);
    }

    void Editor::AddDock(const std::string& dockName, bool secondary, bool assetWindow)
    {
        if (FindDock(dockName) != nullptr)
            return;
        ReserveHistory(16);
        docks.push_back(Dock{dockName, {}, true, secondary, assetWindow});
    }

    void Editor::AddWindow(const std::string& dockName, std::shared_ptr<EditorWindow> window)
    {
        if (window == nullptr)
            return;
        Dock* dock = FindDock(dockName);
        if (dock == nullptr)
        {
            AddDock(dockName, true, false);
            dock = &docks.back();
        }
        for (const std::shared_ptr<EditorWindow>& held : dock->windows)
            if (held->name == window->name)
                return;
        dock->windows.push_back(std::move(window));
    }
}
