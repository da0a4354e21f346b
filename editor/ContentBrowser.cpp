/*
 * Shows the content folder as a folder tree beside a grid of tiles and runs file commands on the
 * selected tiles. File commands chosen while drawing are queued through Later, and DoDraw runs
 * them at its end, when the folder listings and the selection are no longer being walked. Popups
 * are requested by flags that DrawGrid turns into OpenPopup calls on its next pass. Windows that
 * show a file are found through the running editor, so that a reload can refresh them and a delete
 * can close them.
 */
#include "editor/ContentBrowser.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "debug/FieldEdit.h"
#include "editor/AssetReferences.h"
#include "editor/ContentFiles.h"
#include "editor/Editor.h"
#include "editor/EditorIcons.h"
#include "editor/OpenAsset.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"

namespace EDITOR
{
    namespace
    {
        constexpr float TileSize = 175.0f;
        // 175 / 8 = 21.875 pixels on each side, which leaves an icon 131.25 pixels wide.
        constexpr float IconInset = TileSize / 8.0f;
        // Lower limit while the splitter is dragged. A width of 0 must not be reached, as ImGui
        // reads it as "fill the space that is left".
        constexpr float MinSidebarWidth = 20.0f;

        // The add-item search is one for all browsers.
        std::string searchText;
        // Filled only when the search text is edited, so the list is empty until something is
        // typed.
        std::vector<std::string> searchResults;

        // The asset database and the asset manager know a file by its relative path, while tiles
        // and selection hold paths as ListFolder gives them. Calls to either go through this
        // conversion.
        std::string Key(const std::string& path)
        {
            return AssetDatabase::GetRelativePath(path);
        }

        // Each selected path once, in selection order (Ctrl+click may have added one twice).
        std::vector<std::string> Distinct(const std::vector<std::string>& paths)
        {
            std::vector<std::string> out;
            for (const std::string& path : paths)
                if (std::find(out.begin(), out.end(), path) == out.end())
                    out.push_back(path);
            return out;
        }

        // Makes the item just drawn draggable. The payload is the path's bytes without a closing
        // zero, so a receiver must go by the payload's size, as AcceptFileDrop does. The payload
        // type is also the text shown at the cursor.
        void DragSource(const char* type, const std::string& path)
        {
            if (ImGui::BeginDragDropSource())
            {
                ImGui::SetDragDropPayload(type, path.data(), path.size());
                ImGui::TextUnformatted(type);
                ImGui::EndDragDropSource();
            }
        }

        ImTextureID TextureId(const Texture* icon)
        {
            return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(IconTexture(icon)));
        }

        // Asks about the previous frame as well as this one, so a click is not taken for one on
        // empty space while the hovered item is just changing. That value is kept in ImGui's
        // internal context, hence the internal header.
        bool NoItemHoveredLately()
        {
            return !ImGui::IsAnyItemHovered() && GImGui->HoveredIdPreviousFrame == 0;
        }

        // The windows that show the file, in the running editor.
        std::vector<HeldWindow> BrowsedFileWindows(const std::string& path)
        {
            // Empty for a folder, for a path that is no file and when no editor is active. Callers
            // can loop over the result without asking which case it was.
            Editor* editor = Editor::Active();
            return editor == nullptr || !ContentFiles::IsFile(path) ? std::vector<HeldWindow>{}
                                                                    : editor->WindowsOfFile(path);
        }

        // Text typed into a field and not taken yet (its window hidden since) is a change too.
        bool AnyBrowsedFileWindowUnsaved(const std::vector<HeldWindow>& windows)
        {
            return std::any_of(windows.begin(), windows.end(),
                               [](const HeldWindow& held)
                               { return !held.window->saved || FieldEdit::Pending(held.window.get()); });
        }

        const ImVec4 BrowserNoticeColour(1.0f, 0.8f, 0.3f, 1.0f);

        // Over the tile just drawn: the file does not read (its tooltip says where), so opening it
        // shows nothing of it.
        void DrawUnreadableMark()
        {
            // Reads the rectangle of the last item, so this must run before another item follows
            // the tile's Selectable.
            const ImVec2 min = ImGui::GetItemRectMin();
            const char* mark = "does not read";
            const ImVec2 size = ImGui::CalcTextSize(mark);
            ImDrawList* drawList = ImGui::GetWindowDrawList();
            // Centred across the tile: a text 95 pixels wide starts (175 - 95) / 2 = 40 pixels
            // from its left edge.
            const ImVec2 at(min.x + (TileSize - size.x) * 0.5f, min.y + ImGui::GetStyle().FramePadding.y);
            drawList->AddRectFilled(ImVec2(at.x - 2.0f, at.y - 1.0f),
                                    ImVec2(at.x + size.x + 2.0f, at.y + size.y + 1.0f), IM_COL32(120, 20, 20, 230));
            drawList->AddText(at, IM_COL32(255, 220, 220, 255), mark);
        }
    } // namespace

    // ImGui does not show what follows "##" but counts it in the window's id, so several browsers
    // can share a title and stay separate windows.
    ContentBrowser::ContentBrowser(const std::string& nameSuffix) : EditorWindow("ContentBrowser##" + nameSuffix, true)
    {
        // Loaded once here; the navigation bar and the tiles then only look these up with
        // FindIcon.
        for (const char* icon :
             {BrowserIcons::Folder, BrowserIcons::DefaultAsset, BrowserIcons::EntityAsset, BrowserIcons::Script,
              BrowserIcons::RawAsset, BrowserIcons::Forward, BrowserIcons::Backward})
            LoadIcon(icon);
    }

    void ContentBrowser::DoSave()
    {
        // The database reports failure by returning false, so the reason is worked out here:
        // without a file path there was nowhere to write, with one the write itself failed.
        if (!AssetDatabase::Get().Save())
        {
            const auto file = AssetDatabase::FilePath();
            throw std::runtime_error(!file ? "there is no per-user folder to write it in"
                                           : "it was not written (the log says why)");
        }
    }

    std::string ContentBrowser::DocumentName() const
    {
        // What its save writes: the asset database, never a file the browser shows.
        const auto file = AssetDatabase::FilePath();
        // Without a per-user folder there is no file to name, and the base class's name is used
        // instead.
        return file ? file->filename().string() : EditorWindow::DocumentName();
    }

    // The typed name goes with the selection, so that a name meant for one file is not offered for
    // the next.
    void ContentBrowser::ClearSelection()
    {
        selection.clear();
        renameBuffer.clear();
    }

    // Replaces the selection, but adds to it while Ctrl is held or the options popup is open. The
    // context test comes first because ImGui's input cannot be read without a context, and then
    // Ctrl counts as not held.
    void ContentBrowser::SelectEntry(const std::string& path)
    {
        const bool ctrl = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().KeyCtrl;
        if (!ctrl && !assetOptionsOpen)
            selection.clear();
        selection.push_back(path);
    }

    // Cuts off the folders ahead of the current one before appending. With history A, B, C and
    // historyIndex 1, opening D leaves A, B, D and historyIndex 2, so C can no longer be reached
    // by going forward.
    void ContentBrowser::OpenFolder(const std::string& folder)
    {
        history.resize(historyIndex + 1);
        history.push_back(folder);
        historyIndex = history.size() - 1;
        ClearSelection();
    }

    // Moves only the index: the folder left behind stays in the history for GoForward until
    // OpenFolder cuts it off. At the first folder nothing happens.
    void ContentBrowser::GoBack()
    {
        if (historyIndex > 0)
            --historyIndex;
    }

    void ContentBrowser::GoForward()
    {
        if (historyIndex + 1 < history.size())
            ++historyIndex;
    }

    // ---- commands ---------------------------------------------------------------------------

    void ContentBrowser::SetGlobalOnSelection(bool global)
    {
        // Folders are skipped. Repeated paths need no filtering here, as setting the same value
        // twice changes nothing.
        for (const std::string& path : selection)
            if (ContentFiles::IsFile(path))
                AssetDatabase::Get().SetGlobal(Key(path), global);
        MarkDirty(); // saving the browser writes the database
    }

    void ContentBrowser::ImportSelection()
    {
        for (const std::string& path : Distinct(selection))
            if (ContentFiles::IsFile(path))
                AssetManager::Get().ImportAsset(Key(path));
    }

    // Decides whether to ask first. When no file would lose changes the reload runs at once;
    // otherwise the flag makes DrawGrid open the question on its next pass. Files that keep their
    // changes do not raise the question alone: with one unsaved file that cannot be reloaded, the
    // unsaved list stays empty and ReloadSelection runs without a dialog.
    void ContentBrowser::RequestReloadSelection()
    {
        reloadUnsavedFiles.clear();
        reloadKeptFiles.clear();
        for (const std::string& path : Distinct(selection))
            if (AnyBrowsedFileWindowUnsaved(BrowsedFileWindows(path)))
            {
                // A file that does not read as its asset's document (damaged, gone, or of another kind) is not
                // reloaded: its windows keep their changes.
                const bool reloads = AssetManager::Get().ReloadRefusal(Key(path)).empty();
                (reloads ? reloadUnsavedFiles : reloadKeptFiles).push_back(ContentFiles::FileName(path));
            }
        if (reloadUnsavedFiles.empty())
            ReloadSelection();
        else
            openReload = true;
    }

    // Works file by file, so a refused one does not hold up the rest. The early way out needs both
    // a failed reload and an asset that is still loaded; when the reload failed and no loaded
    // asset stands behind the file, its windows are still told to show the file.
    void ContentBrowser::ReloadSelection()
    {
        AssetManager& assets = AssetManager::Get();
        for (const std::string& path : Distinct(selection))
        {
            if (!ContentFiles::IsFile(path))
                continue;
            const std::string key = Key(path);
            const bool reloaded = assets.ReloadAsset(key);
            // Refused (its file does not read as its document), the asset stands as it was, and the
            // windows that show it keep it; a file that does not read is shown so in their place.
            if (const Asset* record = assets.FindRecord(key); !reloaded && record != nullptr && record->loaded)
            {
                for (const HeldWindow& held : BrowsedFileWindows(path))
                    held.window->CheckFileReads();
                continue;
            }
            // Every window on the file lets go of the object the reload ended and shows the new one.
            const std::vector<HeldWindow> windows = BrowsedFileWindows(path);
            for (const HeldWindow& held : windows)
                held.window->ShowReloadedFile();
            if (!windows.empty())
                LogMessage("Reloaded %s: the windows that show it show the file as it is now", path.c_str());
        }
    }

    void ContentBrowser::DuplicateSelection()
    {
        for (const std::string& path : Distinct(selection))
            ContentFiles::Duplicate(path);
    }

    void ContentBrowser::OpenSelectionInAssetWindow()
    {
        for (const std::string& path : Distinct(selection))
            OpenAsset(path, true);
    }

    // A refusal is kept in renameRefusal, which the options popup shows beside the input field.
    // Success asks the popup to close, which happens on its next draw.
    void ContentBrowser::RenameSelection(const std::string& newName)
    {
        if (selection.size() != 1)
        {
            renameRefusal = "Cannot rename: select one file, not " + std::to_string(selection.size());
            LogWarning("%s", renameRefusal.c_str());
            return;
        }
        renameRefusal.clear();
        if (ContentFiles::Rename(selection.front(), newName, &renameRefusal))
        {
            // The selection still holds the old path, which names nothing after the rename.
            ClearSelection();
            closeAssetOptions = true;
        }
    }

    void ContentBrowser::DeleteSelection()
    {
        for (const std::string& path : Distinct(selection))
        {
            // Found while the file is still indexed; closed once it is gone, so that no window saves
            // it back.
            const std::vector<HeldWindow> windows = BrowsedFileWindows(path);
            // A file that could not be deleted keeps its windows, and the loop goes on with the
            // next path.
            if (!ContentFiles::Delete(path) || windows.empty())
                continue;
            // Asked before the windows close, since the message below reports on changes that end
            // with them.
            const bool unsaved = AnyBrowsedFileWindowUnsaved(windows);
            if (Editor* editor = Editor::Active())
                editor->CloseWindows(windows);
            LogMessage("Deleted %s and closed the windows that showed it%s", path.c_str(),
                       unsaved ? ", dropping their unsaved changes" : "");
        }
        ClearSelection();
    }

    void ContentBrowser::CreateAsset(const std::string& typeName)
    {
        const std::string& folder = CurrentFolder();
        if (!ContentFiles::IsFolder(folder))
        {
            LogWarning("Cannot create a %s in %s: not a folder below %s", typeName.c_str(), folder.c_str(),
                       ContentFiles::Root);
            return;
        }
        // The asset manager takes the folder without its leading ".\".
        const std::size_t start = folder.find('C', 1);
        // In ".\Content\Maps" the first C past the start is at 2, so "Content\Maps" is passed on.
        // A folder without such a C goes through unchanged.
        AssetManager::Get().CreateAsset(start == std::string::npos ? folder : folder.substr(start), typeName);
    }

    void ContentBrowser::AddFolder()
    {
        ContentFiles::NewFolder(CurrentFolder());
    }

    // A type passes when it is a registered record that can be constructed, has no derived types,
    // is no script, and is used by something as an asset. The cheap tests come first, because the
    // last one walks the whole database and SearchTypes calls this for each registered type.
    bool ContentBrowser::CanCreate(const Reflection::TypeInfo& type)
    {
        // Records only: no pointer, container, number, text, truth value or enumeration.
        constexpr std::uint32_t NotARecord =
            Reflection::Sequence | Reflection::Arithmetic | Reflection::String | Reflection::Bool | Reflection::Enum;
        // Under its display name, built by its own constructor, and not a family whose members are
        // offered instead (Component, a behaviour node).
        if (type.id == 0 || type.isPointer || (type.kind & NotARecord) != 0 || !type.explicitlyRegistered ||
            type.name.empty() || type.constructors.empty() || !type.children.empty())
            return false;
        // A script asset is made with its Lua file, never from nothing.
        if (AssetDatabase::StringToType(type.name) == AssetType::Script)
            return false;
        // Something uses it as an asset: a scene, or what a field of an asset points to (a texture,
        // an archetype, a component, a tree, ...). A lone number pair or curve is no one's asset.
        if (type.IsDerivedFrom<ECS::ScenePreset>())
            return true;
        // A pointer to a base type counts as well: a component type passes if only a pointer to
        // Component is registered.
        for (const auto& [id, pointer] : Reflection::Database::Get())
            if (pointer.isPointer && pointer.pointee != 0 && type.IsDerivedFrom(pointer.pointee))
                return true;
        return false;
    }

    // Matches anywhere in the name and ignores ASCII case, so "TEX" finds "Texture" when that type
    // can be created. An empty text matches each creatable type. The result is sorted, so its
    // order does not depend on how the database is walked.
    std::vector<std::string> ContentBrowser::SearchTypes(const std::string& text)
    {
        const std::string wanted = Platform::ToLowerAscii(text);
        std::vector<std::string> found;
        for (const auto& [id, type] : Reflection::Database::Get())
            if (CanCreate(type) && Platform::ToLowerAscii(type.name).find(wanted) != std::string::npos)
                found.push_back(type.name);
        std::sort(found.begin(), found.end());
        return found;
    }

    // ---- drawing ----------------------------------------------------------------------------

    void ContentBrowser::Later(std::function<void()> action)
    {
        // The action runs at the end of DoDraw, after the code that queued it has returned. It
        // must therefore capture copies of paths and names, never references to a loop variable or
        // a listing.
        pending.push_back(std::move(action));
    }

    void ContentBrowser::RunPending()
    {
        std::vector<std::function<void()>> actions;
        // Swapped out before the loop, so an action that calls Later adds to an empty list and
        // does not disturb this walk; what it adds runs at the end of the next draw.
        actions.swap(pending);
        for (const auto& action : actions)
        {
            // Caught for each action separately, so one that fails does not stop those queued
            // after it.
            try
            {
                action();
            }
            catch (const std::exception& e)
            {
                LogError("%s: %s", name.c_str(), e.what());
            }
        }
    }

    void ContentBrowser::DoDraw()
    {
        DrawNavigation();
        ImGui::Separator();

        // Measured once before the panes are drawn, so that sidebar, splitter and grid get the
        // same height.
        const float height = ImGui::GetContentRegionAvail().y;
        ImGui::BeginChild("##ContentBrowserSidebar", ImVec2(sidebarWidth, height), true,
                          ImGuiWindowFlags_HorizontalScrollbar);
        DrawFolderTree(ContentFiles::Root);
        ImGui::EndChild();

        // The sidebar's right edge is dragged to resize it.
        ImGui::SameLine(0.0f, 0.0f);
        // ImGui does not accept an invisible button of zero size, so the height stays at 1 or more
        // even when the window has no room left.
        ImGui::InvisibleButton("##SidebarSplitter", ImVec2(6.0f, std::max(height, 1.0f)));
        if (ImGui::IsItemHovered() || ImGui::IsItemActive())
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        // The button stays active while the mouse is held, so a fast drag goes on after the cursor
        // has left the 6 pixel strip. The sidebar is already drawn by now and takes the new width
        // in the next frame.
        if (ImGui::IsItemActive())
            sidebarWidth = std::max(MinSidebarWidth, sidebarWidth + ImGui::GetIO().MouseDelta.x);

        ImGui::SameLine(0.0f, 0.0f);
        ImGui::BeginGroup();
        ImGui::BeginChild("##ThisThing", ImVec2(0.0f, height));
        DrawGrid();
        ImGui::EndChild();
        ImGui::EndGroup();

        // Must stay last: an action may move or delete files, or change the folder and the
        // selection that the drawing above reads.
        RunPending();
    }

    void ContentBrowser::DrawNavigation()
    {
        const auto button = [](const char* id, const char* iconPath, ImGuiDir dir)
        {
            // The fallback arrow has the same label for both buttons, so only the pushed id keeps
            // them apart.
            ImGui::PushID(id);
            bool pressed = false;
            if (Texture* icon = FindIcon(iconPath))
                pressed = ImGui::ImageButton(TextureId(icon), ImVec2(10.0f, 10.0f), ImVec2(0, 0), ImVec2(1, 1), -1,
                                             ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
            else
                pressed = ImGui::ArrowButton("##arrow", dir); // no icon without an OpenGL context
            ImGui::PopID();
            return pressed;
        };
        if (button("Back", BrowserIcons::Backward, ImGuiDir_Left))
        {
            GoBack();
            ClearSelection();
        }
        ImGui::SameLine();
        if (button("Forward", BrowserIcons::Forward, ImGuiDir_Right))
        {
            GoForward();
            ClearSelection();
        }

        // The mouse's back and forward buttons, over this browser only.
        if (ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows))
        {
            // ImGui numbers the left, right and middle buttons 0 to 2, so the side buttons are 3
            // and 4. The second argument repeats the click while the button is held.
            if (ImGui::IsMouseClicked(3, true))
                GoBack();
            if (ImGui::IsMouseClicked(4, true))
                GoForward();
        }

        ImGui::SameLine();
        ImGui::TextUnformatted(CurrentFolder().c_str());
    }

    // Makes the item just drawn a drop target for files. A folder in the tree takes files dragged
    // from the tree and from the grid, a folder tile takes only those from the grid. The move is
    // queued, because it changes folders that are being listed at this moment.
    void ContentBrowser::AcceptFileDrop(const std::string& folder, bool fromTree)
    {
        if (!ImGui::BeginDragDropTarget())
            return;
        for (const char* type : {FileEntryPayload, FilePayload})
        {
            // Compares pointers and not texts, which is enough here: type was copied from these
            // same constants by the loop.
            if (!fromTree && type == FileEntryPayload)
                continue;
            // ImGui returns the payload only in the frame in which the mouse is released over the
            // target, so a drag that merely passes over a folder queues nothing.
            const ImGuiPayload* payload = ImGui::AcceptDragDropPayload(type);
            if (payload == nullptr || payload->Data == nullptr)
                continue;
            // Built with the explicit size, as the payload has no closing zero, and copied, as
            // ImGui's buffer need not last until the queued action runs.
            std::string dropped(static_cast<const char*>(payload->Data), static_cast<std::size_t>(payload->DataSize));
            Later(
                [this, dropped, folder, fromTree]
                {
                    if (!ContentFiles::MoveIntoFolder(dropped, folder))
                        return;
                    if (fromTree)
                        AssetDatabase::Get().ScanDirectory(ContentFiles::Root);
                    else
                        MarkDirty();
                    // The old path names no file after the move, so each occurrence of it has to
                    // leave the selection, or a later command would act on it.
                    selection.erase(std::remove(selection.begin(), selection.end(), dropped), selection.end());
                });
        }
        ImGui::EndDragDropTarget();
    }

    // Draws one folder and calls itself for its subfolders. A folder is listed only while its node
    // is open, so closed branches cost no file system access below them.
    void ContentBrowser::DrawFolderTree(const std::string& folder)
    {
        // The folder's own name (the tree shows where it lies); the path keeps each node apart.
        const std::string label = ContentFiles::FileName(folder) + "##" + folder;
        const ImGuiTreeNodeFlags flags = folder == CurrentFolder() ? ImGuiTreeNodeFlags_Selected : 0;
        const bool open = ImGui::TreeNodeEx(label.c_str(), flags);
        // A folder clicked in the tree is the one whose files the tiles show.
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && folder != CurrentFolder())
            Later([this, folder] { OpenFolder(folder); });
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", folder.c_str());
        // Placed between the node and the early return for two reasons: the drop target is the
        // last item drawn, and a closed folder must accept files too.
        AcceptFileDrop(folder, true);
        // TreeNodeEx pushes onto ImGui's stack only when the node is open, so TreePop is owed only
        // past this point.
        if (!open)
            return;
        for (const std::string& entry : ContentFiles::ListFolder(folder))
        {
            if (ContentFiles::IsFolder(entry))
                DrawFolderTree(entry);
            else
            {
                const std::string line = ContentFiles::FileName(entry) + "##" + entry;
                ImGui::Selectable(line.c_str());
                DragSource(FileEntryPayload, entry);
            }
        }
        ImGui::TreePop();
    }

    void ContentBrowser::DrawGrid()
    {
        const float width = ImGui::GetWindowContentRegionMax().x;
        float running = 0.0f;
        for (const std::string& entry : ContentFiles::ListFolder(CurrentFolder()))
        {
            // A tile starts a new row when SameLine is left out. At a width of 600, three tiles
            // bring running to 525; a fourth would reach 700, so running goes back to 0 and the
            // tile falls to the next row. The first tile also finds running at 0 and follows
            // nothing.
            if (running + TileSize > width)
                running = 0.0f;
            else if (running > 0.0f)
                ImGui::SameLine();
            DrawTile(entry);
            running += TileSize;
        }

        // A click on empty space drops the selection; a right click there offers new items.
        const bool overEmptySpace = ImGui::IsWindowHovered() && NoItemHoveredLately();
        if (overEmptySpace && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
            ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows))
            ClearSelection();
        if (overEmptySpace && !ImGui::IsAnyItemActive() && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
            ImGui::OpenPopup("Add Item");

        // Delete acts on this browser only, and never while a text field is being edited.
        if (!selection.empty() && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
            ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), true))
            openDelete = true;

        // Opened here and not in DrawTile, because a popup's id depends on ImGui's id stack: under
        // the tile's pushed id it would not match the BeginPopup in DrawAssetOptionsPopup.
        if (openAssetOptions)
        {
            ImGui::OpenPopup("AssetOptions");
            renameRefusal.clear();
        }
        if (openDelete)
        {
            ImGui::OpenPopup("Delete?");
            // The lists are gathered once, as the dialog opens, and DrawDeletePopup only shows
            // them. The searches for users and script lines are thus not repeated in each frame
            // the dialog is up.
            deleteUsers.clear();
            deleteScriptLines.clear();
            deleteOpenFiles.clear();
            for (const std::string& path : Distinct(selection))
                if (ContentFiles::IsFile(path))
                {
                    // An open file is listed even when it has no unsaved changes, because deleting
                    // it closes its windows either way.
                    if (const std::vector<HeldWindow> windows = BrowsedFileWindows(path); !windows.empty())
                        deleteOpenFiles.push_back(
                            ContentFiles::FileName(path) +
                            (AnyBrowsedFileWindowUnsaved(windows) ? ": its unsaved changes will be lost" : ""));
                    // One file may use several of the selected ones and is still listed once.
                    for (const std::string& user : AssetReferences::FilesNaming(path))
                        if (std::find(deleteUsers.begin(), deleteUsers.end(), user) == deleteUsers.end())
                            deleteUsers.push_back(user);
                    // Hits from script lines and from saved script fields are joined, then
                    // compared by their description, so two hits that would read the same appear
                    // as one entry.
                    std::vector<AssetReferences::NamingLine> named = AssetReferences::ScriptLinesNaming(path);
                    const std::vector<AssetReferences::NamingLine> fields = AssetReferences::ScriptFieldsNaming(path);
                    named.insert(named.end(), fields.begin(), fields.end());
                    for (const AssetReferences::NamingLine& line : named)
                    {
                        const std::string described = AssetReferences::Describe(line);
                        if (std::find(deleteScriptLines.begin(), deleteScriptLines.end(), described) ==
                            deleteScriptLines.end())
                            deleteScriptLines.push_back(described);
                    }
                }
        }
        if (openReload)
            ImGui::OpenPopup("Reload?");
        // Cleared after the OpenPopup calls, as a flag left set would open its popup again at
        // every draw. A request raised by a queued action, such as the reload question, comes
        // after this point and is served in the next frame.
        openAssetOptions = openDelete = openReload = false;

        DrawAssetOptionsPopup();
        DrawDeletePopup();
        DrawReloadPopup();
        DrawAddItemPopup();
    }

    // Chooses an icon by kind, except that a texture asset shows its own image when that loads.
    // The picture is placed in the last item's rectangle, so the call must follow the tile's
    // Selectable.
    void ContentBrowser::DrawIcon(const std::string& path, bool isFolder)
    {
        const char* iconPath = BrowserIcons::RawAsset;
        Texture* image = nullptr;
        const std::string extension = ContentFiles::Extension(path);
        // A null path ends in no picture at all, so a folder tile scrolled out of view costs
        // neither a lookup nor a draw.
        if (isFolder)
            iconPath = ImGui::IsItemVisible() ? BrowserIcons::Folder : nullptr;
        else if (extension == ".json")
        {
            const std::string type = AssetDatabase::Get().GetTypeString(Key(path));
            if (type == "Archetype")
                iconPath = BrowserIcons::EntityAsset;
            else if (type == "Texture")
            {
                // Through the icon table, so a texture that does not load is tried once, not every frame.
                const std::string key = Key(path);
                image = IconTable().count(key) != 0 ? FindIcon(key) : LoadIcon(key);
                iconPath = BrowserIcons::DefaultAsset; // when it does not load
            }
            else
                iconPath = BrowserIcons::DefaultAsset;
        }
        else if (extension == ".lua")
            iconPath = BrowserIcons::Script;
        if (image == nullptr && iconPath != nullptr)
            image = FindIcon(iconPath);
        if (image == nullptr)
            return;
        const ImVec2 min = ImGui::GetItemRectMin();
        // Goes straight to the draw list and creates no item, so the tile remains the last item
        // for the hover tests that DrawTile makes afterwards.
        ImGui::GetWindowDrawList()->AddImage(TextureId(image), ImVec2(min.x + IconInset, min.y + IconInset),
                                             ImVec2(min.x + TileSize - IconInset, min.y + TileSize - IconInset));
    }

    // The order matters: the Selectable comes first, and label, drop target, drag source, icon and
    // hover tests all refer to it as the last item. Another item drawn in between would take over
    // the clicks and the tooltip.
    void ContentBrowser::DrawTile(const std::string& path)
    {
        const bool isFolder = ContentFiles::IsFolder(path);
        // A link that leads to no file is indexed as a file that does not read: its tile says so, and
        // a double-click says why.
        const bool exists = isFolder || ContentFiles::IsFile(path) ||
                            !AssetDatabase::Get().GetReadFault(Key(path)).empty();
        const bool selected = std::find(selection.begin(), selection.end(), path) != selection.end();
        const std::string label = ContentFiles::Stem(path);

        // Uses the full path, since the tiles share one hidden label and even the visible name can
        // repeat: Door.json and Door.lua both show as Door.
        ImGui::PushID(path.c_str());
        if (ImGui::Selectable("##Tile", selected, ImGuiSelectableFlags_AllowDoubleClick, ImVec2(TileSize, TileSize)))
            SelectEntry(path);
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 textSize = ImGui::CalcTextSize(label.c_str());
        ImGui::GetWindowDrawList()->AddText(ImVec2(min.x + (TileSize - textSize.x) * 0.5f,
                                                   min.y + TileSize - textSize.y - ImGui::GetStyle().FramePadding.y),
                                            ImGui::GetColorU32(ImGuiCol_Text), label.c_str());

        if (isFolder)
            AcceptFileDrop(path, false);
        DragSource(isFolder ? FolderPayload : FilePayload, path);

        if (exists)
        {
            DrawIcon(path, isFolder);
            if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            {
                if (isFolder)
                    Later([this, path] { OpenFolder(path); });
                else
                    Later([path] { OpenAsset(path, false); });
            }
            const std::string fault = isFolder ? std::string() : AssetDatabase::Get().GetReadFault(Key(path));
            if (!fault.empty())
                DrawUnreadableMark();
            if (ImGui::IsItemHovered())
            {
                const std::string type = isFolder ? "Folder" : AssetDatabase::Get().GetTypeString(Key(path));
                if (fault.empty())
                    ImGui::SetTooltip("Type: %s\nName: %s", type.c_str(), label.c_str());
                else
                {
                    Editor* editor = Editor::Active();
                    const HeldWindow held = editor != nullptr ? editor->DocumentOfFile(path) : HeldWindow{};
                    ImGui::SetTooltip("Name: %s\nThis file does not read: %s\n%s", label.c_str(), fault.c_str(),
                                      EditorWindow::MendStep(held.window.get()));
                }
            }
            if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
            {
                openAssetOptions = true;
                // A right click on a selected tile keeps the whole selection, so the menu acts on
                // all of it; another tile is selected first. The test uses the state from before
                // this frame's click.
                if (!selected)
                    SelectEntry(path);
            }
        }
        ImGui::PopID();
    }

    // Shows the lists that DrawGrid gathered when it opened the dialog. Being modal, it keeps
    // clicks from the tiles behind it, so the user cannot select other files while the question
    // stands.
    void ContentBrowser::DrawDeletePopup()
    {
        if (!ImGui::BeginPopupModal("Delete?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            return;
        const std::size_t count = Distinct(selection).size();
        if (count < 2)
            ImGui::TextUnformatted("This file will be permanently deleted.");
        else
            ImGui::Text("These (%i) files will be permanently deleted.", static_cast<int>(count));
        if (!deleteOpenFiles.empty())
        {
            // A window left open on a deleted file would write it back with its next save.
            ImGui::TextColored(BrowserNoticeColour, deleteOpenFiles.size() == 1
                                                        ? "Open in the editor; deleting closes its windows:"
                                                        : "Open in the editor; deleting closes their windows:");
            for (const std::string& open : deleteOpenFiles)
                ImGui::BulletText("%s", open.c_str());
        }
        if (!deleteUsers.empty())
        {
            // What would lose an asset it uses, before the user says yes.
            ImGui::TextColored(BrowserNoticeColour, "Used by:");
            for (const std::string& user : deleteUsers)
                ImGui::BulletText("%s", user.c_str());
        }
        if (!deleteScriptLines.empty())
        {
            ImGui::TextColored(BrowserNoticeColour,
                               "Named in scripts, config files and saved script fields (fix them by hand):");
            for (const std::string& line : deleteScriptLines)
                ImGui::BulletText("%s", line.c_str());
        }
        ImGui::Separator();
        ImGui::SetItemDefaultFocus();
        if (ImGui::Button("OK", ImVec2(120.0f, 0.0f)))
        {
            // Queued, because deleting closes windows and clears the selection, which should not
            // happen while this popup is still being drawn.
            Later([this] { DeleteSelection(); });
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    // Opened only when at least one file would lose changes, so that list is shown without a test
    // for emptiness, unlike the list of files that are kept. Cancel leaves everything as it was,
    // as no file has been reloaded yet.
    void ContentBrowser::DrawReloadPopup()
    {
        if (!ImGui::BeginPopupModal("Reload?", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
            return;
        const std::size_t count = Distinct(selection).size();
        if (count < 2)
            ImGui::TextUnformatted("Reloading puts the file back as it is on disk.");
        else
            ImGui::Text("Reloading puts these (%i) files back as they are on disk.", static_cast<int>(count));
        ImGui::TextColored(BrowserNoticeColour, "Open with unsaved changes, which the reload drops:");
        for (const std::string& file : reloadUnsavedFiles)
            ImGui::BulletText("%s", file.c_str());
        if (!reloadKeptFiles.empty())
        {
            ImGui::TextColored(BrowserNoticeColour,
                               "Open with unsaved changes, which are kept: these files do not read as what their "
                               "windows show (damaged, or of another kind), so they are not reloaded (mend one, then "
                               "save its window):");
            for (const std::string& file : reloadKeptFiles)
                ImGui::BulletText("%s", file.c_str());
        }
        ImGui::Separator();
        ImGui::SetItemDefaultFocus();
        if (ImGui::Button("Reload", ImVec2(120.0f, 0.0f)))
        {
            // Covers the whole selection, including files without unsaved changes, which the lists
            // above do not name.
            Later([this] { ReloadSelection(); });
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(120.0f, 0.0f)))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    void ContentBrowser::DrawAddItemPopup()
    {
        if (!ImGui::BeginPopup("Add Item"))
            return;
        if (ImGui::BeginMenu("Options"))
        {
            if (ImGui::BeginMenu("AddItem"))
            {
                // The field returns true only in a frame in which its text changed, so the type
                // database is searched once per edit and not at every draw.
                if (ImGui::InputTextWithHint("##AddItemSearchbar", "Search", &searchText))
                    searchResults = SearchTypes(searchText);
                for (const std::string& typeName : searchResults)
                {
                    if (ImGui::Button(typeName.c_str()))
                    {
                        Later([this, typeName] { CreateAsset(typeName); });
                        ImGui::CloseCurrentPopup();
                    }
                }
                ImGui::EndMenu();
            }
            if (ImGui::MenuItem("Add Folder"))
                Later([this] { AddFolder(); });
            ImGui::EndMenu();
        }
        ImGui::EndPopup();
    }

    void ContentBrowser::DrawAssetOptionsPopup()
    {
        // Remembered beyond this call because SelectEntry adds to the selection, instead of
        // replacing it, while the popup is open.
        assetOptionsOpen = ImGui::BeginPopup("AssetOptions");
        if (!assetOptionsOpen)
            return;
        // CloseCurrentPopup works only on the popup being drawn. RenameSelection runs after the
        // drawing, so it leaves this request for the next frame.
        if (closeAssetOptions)
        {
            ImGui::CloseCurrentPopup();
            closeAssetOptions = false;
        }
        if (ImGui::BeginMenu("Asset Options"))
        {
            // all_of is true for an empty range, so emptiness is tested first; this also makes
            // sure that front() below has an element.
            const bool allFiles =
                !selection.empty() && std::all_of(selection.begin(), selection.end(),
                                                  [](const std::string& p) { return ContentFiles::IsFile(p); });
            if (allFiles)
            {
                // The box shows the first file's flag, and a click applies the new state to all of
                // them. If the first is global and the second is not, the box is ticked, and
                // unticking it makes both not global.
                globalFlag = AssetDatabase::Get().IsGlobal(Key(selection.front()));
                // By now the checkbox has changed globalFlag. The action gets a copy of the value,
                // because the member is read from the database again at each draw.
                if (ImGui::Checkbox("Global Asset", &globalFlag))
                    Later([this, global = globalFlag] { SetGlobalOnSelection(global); });
                if (ImGui::MenuItem("Make Conditioned"))
                    Later([this] { ImportSelection(); });
                // Goes through the request and not straight to ReloadSelection, so that the user
                // is asked before unsaved changes are dropped.
                if (ImGui::MenuItem("Reload"))
                    Later([this] { RequestReloadSelection(); });
                if (ImGui::MenuItem("Duplicate"))
                    Later([this] { DuplicateSelection(); });
                if (ImGui::MenuItem("Open In AssetWindow"))
                    Later([this] { OpenSelectionInAssetWindow(); });
            }
            // Stands outside the test for files, so a single selected folder gets this entry too.
            // With several entries selected it is left out, as one new name cannot serve them all.
            if (selection.size() == 1 && ImGui::BeginMenu("Rename"))
            {
                ImGui::SetNextItemWidth(TileSize);
                // The menu stays open until the rename is done, so that a refusal is read beside it.
                if (ImGui::InputText("##RenameInput", &renameBuffer, ImGuiInputTextFlags_EnterReturnsTrue))
                    Later([this, newName = renameBuffer] { RenameSelection(newName); });
                if (!renameRefusal.empty())
                {
                    // Wraps a long refusal 3 * 175 = 525 pixels from the cursor; unwrapped, the
                    // line would stretch the menu to its full length.
                    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 3.0f * TileSize);
                    ImGui::TextColored(ImVec4(1.0f, 0.35f, 0.35f, 1.0f), "%s", renameRefusal.c_str());
                    ImGui::PopTextWrapPos();
                }
                ImGui::EndMenu();
            }
            ImGui::EndMenu();
        }
        ImGui::EndPopup();
    }
} // namespace EDITOR
