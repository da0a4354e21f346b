/*
 * Keeps the docks and their windows in one vector, looked up by name, and answers which windows
 * show a given file. Window names and paths are both resolved through the asset database to one
 * key, so different spellings of a file compare equal. Windows beside a document are tied to it by
 * name alone: theirs ends with the document's. Renames are passed on to the host through a
 * callback, and closing a window also takes its steps out of the undo history.
 */
#include "editor/Editor.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "assets/AssetDatabase.h"
#include "editor/PaneLayout.h"
#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"

namespace EDITOR
{
    namespace
    {
        // Not owned: whoever sets it must clear it before the editor is destroyed, as the host
        // does when it shuts down.
        Editor* activeEditor = nullptr;
    }

    Editor* Editor::Active() { return activeEditor; }

    void Editor::SetActive(Editor* editor) { activeEditor = editor; }

    // The pointer leads into the docks vector, so it must not be used after a dock is added:
    // growing the vector may move them all.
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
        // A name already taken is refused, since docks are found by name and a second one would
        // never be reached.
        if (dock == nullptr || from == to || FindDock(to) != nullptr)
            return;
        // Renamed before the callback runs, so that a lookup by the new name already succeeds
        // there.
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
            // The lookup found no such dock, so AddDock has just appended one and it is the last.
            dock = &docks.back();
        }
        for (const std::shared_ptr<EditorWindow>& held : dock->windows)
            if (held->name == window->name)
                return;
        dock->windows.push_back(std::move(window));
    }

    namespace
    {
        // The file's key when the window's name is a name of one file; empty otherwise (tool
        // windows: "Properties##...", "ContentBrowser##").
        std::string FileKeyOfWindow(const std::string& windowName)
        {
            if (windowName.empty() || windowName.find("##") != std::string::npos)
                return {};
            AssetDatabase& database = AssetDatabase::Get();
            // A name that fits several files is treated like one that fits none, so a window is
            // never matched to the wrong one of them.
            if (database.CountMatches(windowName) != 1)
                return {};
            return AssetDatabase::GetRelativePath(database.ResolveShorthand(windowName));
        }

        bool CompanionNamedAfter(const std::string& companion, const std::string& document)
        {
            // The document's name must be the tail of a longer name: "Properties##Crate.json" (22
            // characters) is compared with "Crate.json" (10) from position 12. Being strictly
            // longer keeps a window from being its own companion.
            return companion.size() > document.size() &&
                   companion.compare(companion.size() - document.size(), document.size(), document) == 0;
        }
    } // namespace

    std::vector<HeldWindow> Editor::WindowsOfFile(const std::string& path)
    {
        std::vector<HeldWindow> found;
        AssetDatabase& database = AssetDatabase::Get();
        if (path.empty() || database.CountMatches(path) != 1)
            return found;
        const std::string key = AssetDatabase::GetRelativePath(database.ResolveShorthand(path));
        for (const Dock& dock : docks)
            for (const auto& window : dock.windows)
            {
                if (FileKeyOfWindow(window->name) != key)
                    continue;
                found.push_back({dock.name, window});
                for (const auto& companion : dock.windows)
                    if (CompanionNamedAfter(companion->name, window->name))
                        found.push_back({dock.name, companion});
            }
        // A companion named after two names of one file is listed once.
        std::vector<HeldWindow> distinct;
        // Compared by window, not by name, and the first mention stays, so the order of discovery
        // is kept.
        for (const HeldWindow& held : found)
            if (std::none_of(distinct.begin(), distinct.end(),
                             [&](const HeldWindow& other) { return other.window == held.window; }))
                distinct.push_back(held);
        return distinct;
    }

    void Editor::NoteStep(const EditorWindow* window)
    {
        for (Dock& dock : docks)
            for (const auto& held : dock.windows)
                if (held.get() == window)
                {
                    // Companions are marked saved only when the document itself settles; otherwise
                    // their flags stay as they are.
                    if (held->SettleIfAsSaved())
                        for (const auto& companion : dock.windows)
                            if (CompanionNamedAfter(companion->name, held->name))
                                companion->saved = true;
                    return;
                }
    }

    HeldWindow Editor::DocumentOfFile(const std::string& path)
    {
        AssetDatabase& database = AssetDatabase::Get();
        if (path.empty() || database.CountMatches(path) != 1)
            return {};
        const std::string key = AssetDatabase::GetRelativePath(database.ResolveShorthand(path));
        // The first match in dock order wins when several windows show the file.
        for (const Dock& dock : docks)
            for (const auto& window : dock.windows)
                if (FileKeyOfWindow(window->name) == key)
                    return {dock.name, window};
        return {};
    }

    std::optional<std::filesystem::path> Editor::DockFile(const Dock& dock) const
    {
        if (!dock.secondary)
            return std::nullopt;
        // The first centre window that has a file decides. The path is normalised as text, so that
        // NewDockName can compare it directly with its own.
        for (const auto& window : dock.windows)
            if (PaneOf(window->name) == Pane::Centre)
                if (auto file = window->DocumentFile())
                    return file->lexically_normal();
        return std::nullopt;
    }

    std::string Editor::NewDockName(const std::filesystem::path& file) const
    {
        const std::filesystem::path normal = file.lexically_normal();
        const std::string name = normal.filename().string();
        const std::string withFolder = name + " (" + FolderTitle(normal) + ")";
        const auto available = [&](const std::string& candidate)
        {
            for (const Dock& dock : docks)
                if (dock.name == candidate)
                {
                    // A dock that shows no file, or this same file, does not block the name; only
                    // one showing another file does.
                    const auto shown = DockFile(dock);
                    return !shown || *shown == normal;
                }
            return true;
        };
        if (available(name))
            return name;
        // A dock may keep the name of a file renamed since: one more number then.
        std::string candidate = withFolder;
        // With "Crate.json" and "Crate.json (Archetypes)" both showing other files, the next try
        // is "Crate.json (Archetypes) 2", then 3, until one is free.
        for (int number = 2; !available(candidate); ++number)
            candidate = withFolder + " " + std::to_string(number);
        return candidate;
    }

    std::string Editor::FolderTitle(const std::filesystem::path& file)
    {
        std::filesystem::path folder;
        // Rebuilt without "." parts, so that a leading "./" does not hide the Content folder from
        // the test below.
        for (const std::filesystem::path& part : file.lexically_normal().parent_path())
            if (part != ".")
                folder /= part;
        const auto first = folder.begin();
        // "Content/Levels/Scenes/A.json" gives "Levels/Scenes". A file directly in Content has no
        // second part, so its title stays "Content" instead of becoming ".".
        if (first != folder.end() && Platform::ToLowerAscii(first->string()) == "content" &&
            std::next(first) != folder.end())
            return folder.lexically_relative(*first).generic_string();
        return folder.generic_string();
    }

    void Editor::CloseWindow(const std::string& dockName, const std::shared_ptr<EditorWindow>& window)
    {
        // A std::exception from OnClose is logged and goes no further, so the window still leaves
        // the history and its dock.
        try
        {
            window->OnClose();
        }
        catch (const std::exception& error)
        {
            LogError("%s: %s", window->name.c_str(), error.what());
        }
        // Its steps can no longer be undone: undo goes on with the other windows' edits.
        ForgetWindow(window.get());
        // Found again: closing may have added docks.
        if (Dock* dock = FindDock(dockName))
            dock->windows.erase(std::remove(dock->windows.begin(), dock->windows.end(), window), dock->windows.end());
    }

    void Editor::CloseWindows(const std::vector<HeldWindow>& windows)
    {
        for (const HeldWindow& held : windows)
            CloseWindow(held.dock, held.window);
        // A second pass, after all the listed windows are closed, so that each dock is judged by
        // what it has left.
        for (const HeldWindow& held : windows)
        {
            Dock* dock = FindDock(held.dock);
            if (dock == nullptr || !dock->secondary ||
                std::any_of(dock->windows.begin(), dock->windows.end(),
                            [](const auto& window) { return PaneOf(window->name) == Pane::Centre; }))
                continue;
            // Iterates over a copy, because CloseWindow erases from the dock's own vector; the
            // copy also keeps each window alive until its call returns.
            for (const auto& window : std::vector<std::shared_ptr<EditorWindow>>(dock->windows))
                CloseWindow(held.dock, window);
        }
    }
}
