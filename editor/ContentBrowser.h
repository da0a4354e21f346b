#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/EditorWindow.h"

namespace Reflection
{
    struct TypeInfo;
}

namespace EDITOR
{
    // Drag-and-drop payload types; the data is the stored path's characters, no terminator.
    inline constexpr const char* FilePayload = "File";           // a file tile (level editors accept it)
    inline constexpr const char* FolderPayload = "Folder";       // a folder tile (nothing accepts it)
    inline constexpr const char* FileEntryPayload = "FileEntry"; // a file line of the folder tree

    // The icons the browser loads into the editor's icon table.
    namespace BrowserIcons
    {
        inline constexpr const char* Folder = ".\\EditorAssets\\Presets\\FolderIcon.json";
        inline constexpr const char* DefaultAsset = ".\\EditorAssets\\Presets\\DefaultAssetIcon.json";
        inline constexpr const char* EntityAsset = ".\\EditorAssets\\Presets\\EntityAssetIcon.json";
        inline constexpr const char* Script = ".\\EditorAssets\\Presets\\ScriptAssetIcon.json";
        inline constexpr const char* RawAsset = ".\\EditorAssets\\Presets\\RawAssetIcon.json";
        inline constexpr const char* Forward = ".\\EditorAssets\\Presets\\ForwardIcon.json";
        inline constexpr const char* Backward = ".\\EditorAssets\\Presets\\BackwardIcon.json";
    } // namespace BrowserIcons

    // Shows everything under ".\Content": a folder tree beside a grid of tiles for the current
    // folder, with back and forward navigation. Files open in the windows of their kind; files are
    // moved by dragging, and created, duplicated, renamed, deleted and reloaded from its menus.
    // Every file operation runs after the frame's widgets (never inside an ImGui scope) and goes
    // through ContentFiles, which keeps it inside the content folder and the database in step.
    class ContentBrowser : public EditorWindow
    {
    public:
        // Named "ContentBrowser##" + suffix.
        explicit ContentBrowser(const std::string& nameSuffix);

        void DoDraw() override;
        // Writes the asset database; throws when it was not written.
        void DoSave() override;
        // "Database.json": what its save writes, as a save's line names it.
        std::string DocumentName() const override;

        void ClearSelection();
        // Appends the path; the selection is emptied first unless Ctrl is held or the asset
        // options are open.
        void SelectEntry(const std::string& path);
        const std::string& CurrentFolder() const { return history[historyIndex]; }
        // A folder becomes current: the forward history is dropped.
        void OpenFolder(const std::string& folder);
        void GoBack();
        void GoForward();

        // The commands of the asset-options menu, on the selection.
        void SetGlobalOnSelection(bool global);
        void ImportSelection();
        // The asset menu's Reload: at once when the reload drops no unsaved changes, else after the
        // question "Reload?" has named the files whose windows would lose them (and those that keep
        // theirs) and the user said yes.
        void RequestReloadSelection();
        // Each selected file's asset built again from the file; every window that shows the file is
        // rebuilt from it and saved (its unsaved changes are gone). A file that does not read as its
        // asset's document leaves the asset and its windows as they are, unsaved changes included:
        // they show that it does not read, and a save once it is mended writes those changes.
        void ReloadSelection();
        void DuplicateSelection();
        void OpenSelectionInAssetWindow();
        void RenameSelection(const std::string& newName);
        // Deletes the selected files and empty folders; the windows that showed a deleted file close
        // without saving.
        void DeleteSelection();
        // The add-item menu, in the current folder.
        void CreateAsset(const std::string& typeName);
        void AddFolder();

        // The files that use what the delete question is about (they are listed in it), found when
        // it opens.
        const std::vector<std::string>& DeleteUsers() const { return deleteUsers; }
        // The lines of scripts and config files that name it ("<file>:<line>: <text>"), listed too:
        // nothing rewrites them.
        const std::vector<std::string>& DeleteScriptLines() const { return deleteScriptLines; }
        // The files open in windows, which the delete closes ("Sparks.json: its unsaved changes will be
        // lost" for one with unsaved changes), found when the delete question opens.
        const std::vector<std::string>& DeleteOpenFiles() const { return deleteOpenFiles; }
        // The files whose windows hold unsaved changes that the reload question names: those the
        // reload drops, and those kept because the file does not read.
        const std::vector<std::string>& ReloadUnsavedFiles() const { return reloadUnsavedFiles; }
        const std::vector<std::string>& ReloadKeptFiles() const { return reloadKeptFiles; }

        // The add-item search (shared by every browser): the types a new asset can be made of whose
        // display name contains the text, both lower-cased, in name order.
        static std::vector<std::string> SearchTypes(const std::string& text);
        // A new asset of the type can be built and is of use: a scene, or a record that a field of an
        // asset can point to (not a container, a value such as a curve, or a family's base type).
        static bool CanCreate(const Reflection::TypeInfo& type);

        std::vector<std::string> selection;
        std::vector<std::string> history{".\\Content"};
        std::uint64_t historyIndex = 0;
        std::string renameBuffer;
        // Why the last rename was refused; shown under the name field, which stays open.
        std::string renameRefusal;
        bool globalFlag = false;

    private:
        void DrawNavigation();
        void DrawFolderTree(const std::string& folder);
        void DrawGrid();
        void DrawTile(const std::string& path);
        void DrawIcon(const std::string& path, bool isFolder);
        void DrawDeletePopup();
        void DrawReloadPopup();
        void DrawAddItemPopup();
        void DrawAssetOptionsPopup();
        // Drop target for files dragged onto a folder; moves them there.
        void AcceptFileDrop(const std::string& folder, bool fromTree);
        // Queues work for after the widgets; it runs with its faults logged.
        void Later(std::function<void()> action);
        void RunPending();

        // Wide enough for the folders' names at first; the user drags its edge.
        float sidebarWidth = 180.0f;
        bool openAssetOptions = false;
        bool openDelete = false;
        bool openReload = false;
        bool assetOptionsOpen = false;
        bool closeAssetOptions = false;
        std::vector<std::function<void()>> pending;
        std::vector<std::string> deleteUsers;
        std::vector<std::string> deleteScriptLines;
        std::vector<std::string> deleteOpenFiles;
        std::vector<std::string> reloadUnsavedFiles;
        std::vector<std::string> reloadKeptFiles;
    };
} // namespace EDITOR
