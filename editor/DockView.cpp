// The editor's host drawing: one window over the whole display, the shown dock's panes side by
// side, splitters between them, and the question asked before unsaved work is closed.
//
//   +--------------------------------------------------+
//   | Panes (menu)                                      |
//   | [Main] [Cellar x]          (tabs: two docks open) |
//   | notice of the start, until dismissed  [Dismiss]   |
//   +----------+--------------------------+------------+
//   | Left     | Centre                   | Right      |
//   | outliner | the document             | properties |
//   +----------+--------------------------+------------+
//   | Bottom: content browser            | Log         |
//   +------------------------------------+-------------+
//   | status: the newest warning or error               |
//   +--------------------------------------------------+
#include "editor/DockView.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "debug/FieldEdit.h"
#include "debug/ImGuiRecovery.h"
#include "editor/Editor.h"
#include "editor/RecoveryCopies.h"
#include "editor/UndoRedo.h"
#include "editor/WindowInput.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"

namespace EDITOR
{
    namespace
    {
        constexpr const char* SettingsName = "EditorPanes";
        // How the question about unsaved windows begins in the log.
        constexpr const char* UnsavedQuestion = "Unsaved changes in ";
        // The start's notice, in colours nothing else draws: amber (115, 82, 13), its button green (51, 115, 51).
        const ImVec4 NoticeColour(0.45f, 0.32f, 0.05f, 1.0f);
        const ImVec4 NoticeButtonColour(0.20f, 0.45f, 0.20f, 1.0f);

        float Clamp(float value, float low, float high)
        {
            return std::max(low, std::min(value, high));
        }

        // The title a window shows: its name up to "##", or what follows when that is empty.
        std::string DisplayName(const EditorWindow& window)
        {
            const std::size_t hashes = window.name.find("##");
            if (hashes == std::string::npos)
                return window.name;
            return hashes > 0 ? window.name.substr(0, hashes) : window.name.substr(hashes + 2);
        }

        // What a window holds of a file that does not read is not that file: it is not shown, so that
        // nothing is edited into it, and the reader's words say where the file must be mended. What
        // becomes of the document's unsaved changes is said too.
        void DrawUnreadable(const std::string& fault, bool keptChanges)
        {
            ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.3f, 1.0f), "%s", EditorWindow::UnreadableTitle);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(fault.c_str());
            ImGui::TextUnformatted(keptChanges ? EditorWindow::UnreadableKeptAdvice : EditorWindow::UnreadableAdvice);
            ImGui::PopTextWrapPos();
        }

        // `document`: the window whose document this one shows (itself, or the one it stands beside).
        void DrawContents(EditorWindow& window, const EditorWindow& document)
        {
            const ImGuiRecovery::Point point = ImGuiRecovery::Save();
            try
            {
                const FieldEdit::Holder holder(&window);
                if (const std::string fault = window.ReadFault(); !fault.empty())
                    DrawUnreadable(fault, document.KeepsChanges());
                else
                    window.DoDraw();
            }
            catch (const std::exception& error)
            {
                LogError("%s: %s", window.name.c_str(), error.what());
                ImGuiRecovery::RestoreTo(point);
            }
        }

        void RevertWindow(EditorWindow& window)
        {
            try
            {
                window.Revert();
            }
            catch (const std::exception& error)
            {
                LogError("%s: %s", window.name.c_str(), error.what());
            }
        }

        // The log's newest warning or error; a count of 0 when there is none.
        LogSystem::Entry NewestProblem()
        {
            const auto& log = LogSystem::Get().impl;
            return log ? log->Newest(1) : LogSystem::Entry{0, 0, {}};
        }

        // A bar between two panes; true while it is dragged, with the mouse's movement along it.
        bool Splitter(const char* id, const Rect& rect, bool vertical, float* delta)
        {
            if (!(rect.w > 0.0f) || !(rect.h > 0.0f))
                return false;
            ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
            ImGui::InvisibleButton(id, ImVec2(rect.w, rect.h));
            const bool active = ImGui::IsItemActive();
            const bool hovered = ImGui::IsItemHovered();
            if (active || hovered)
                ImGui::SetMouseCursor(vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
            const ImGuiCol colour =
                active ? ImGuiCol_SeparatorActive : (hovered ? ImGuiCol_SeparatorHovered : ImGuiCol_Separator);
            // The host window draws no background of its own: the bar lies on the window's colour.
            const ImVec2 min(rect.x, rect.y), max(rect.x + rect.w, rect.y + rect.h);
            ImDrawList* drawList = ImGui::GetWindowDrawList();
            drawList->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_WindowBg));
            drawList->AddRectFilled(min, max, ImGui::GetColorU32(colour));
            const ImVec2 movement = ImGui::GetIO().MouseDelta;
            *delta = vertical ? movement.x : movement.y;
            return active && *delta != 0.0f;
        }

        // imgui.ini: "[EditorPanes][dock]" followed by one line per side pane.
        void* ReadOpen(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name)
        {
            return &static_cast<DockView*>(handler->UserData)->layouts[name];
        }

        void ReadLine(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line)
        {
            ReadPaneSetting(*static_cast<PaneLayout*>(entry), line);
        }

        void WriteAll(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out)
        {
            for (const auto& [name, layout] : static_cast<DockView*>(handler->UserData)->layouts)
            {
                out->appendf("[%s][%s]\n", handler->TypeName, name.c_str());
                out->append(WritePaneSettings(layout).c_str());
                out->append("\n");
            }
        }
    } // namespace

    DockView::~DockView()
    {
        // The host destroys its context first; a context still current is one we may tidy.
        if (installed == nullptr || ImGui::GetCurrentContext() != installed)
            return;
        auto& handlers = installed->SettingsHandlers;
        for (int i = 0; i < handlers.Size; ++i)
            if (handlers[i].UserData == this)
            {
                handlers.erase(handlers.begin() + i);
                break;
            }
    }

    void DockView::Install()
    {
        ImGuiContext* context = ImGui::GetCurrentContext();
        if (context == nullptr || installed == context)
            return;
        ImGuiSettingsHandler handler;
        handler.TypeName = SettingsName;
        handler.TypeHash = ImHashStr(SettingsName);
        handler.ReadOpenFn = ReadOpen;
        handler.ReadLineFn = ReadLine;
        handler.WriteAllFn = WriteAll;
        handler.UserData = this;
        context->SettingsHandlers.push_back(handler);
        installed = context;
    }

    void DockView::Draw(Editor& editor)
    {
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->Pos);
        ImGui::SetNextWindowSize(viewport->Size);
        // The panes reach the display's edges; each has its own padding.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
        constexpr ImGuiWindowFlags hostFlags =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoSavedSettings |
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_MenuBar |
            ImGuiWindowFlags_NoBackground;
        ImGui::Begin("##Editor", nullptr, hostFlags);
        ImGui::PopStyleVar(3);

        NoteArrivals(editor);
        DrawMenu(editor);
        DrawDockTabs(editor);
        DrawNotice();
        const float status = ImGui::GetFrameHeightWithSpacing();
        const ImVec2 corner = ImGui::GetCursorScreenPos();
        const ImVec2 room = ImGui::GetContentRegionAvail();
        const Rect area{corner.x, corner.y, room.x, room.y - status};
        // The opaque panes cover the area: only the strips around it get the window's colour (a
        // software renderer pays for every pixel filled twice), behind the tabs and the status line.
        ImDrawList* background = ImGui::GetBackgroundDrawList();
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_WindowBg);
        const ImVec2 top = ImGui::GetWindowPos(),
                     bottom(top.x + ImGui::GetWindowWidth(), top.y + ImGui::GetWindowHeight());
        background->AddRectFilled(ImVec2(top.x, top.y + ImGui::GetCurrentWindow()->MenuBarHeight()),
                                  ImVec2(bottom.x, area.y), colour);
        background->AddRectFilled(ImVec2(top.x, area.y + area.h), bottom, colour);

        PaneLayout& layout = layouts[shownDock];
        std::array<bool, PaneCount> filled{};
        if (Dock* dock = editor.FindDock(shownDock))
            for (const auto& window : dock->windows)
                filled[static_cast<std::size_t>(PaneOf(window->name))] = true;
        const PaneRects rects = LayOut(area, layout, filled);
        DrawSplitters(layout, rects);
        ImGui::SetCursorScreenPos(ImVec2(corner.x, corner.y + area.h + ImGui::GetStyle().ItemSpacing.y));
        DrawStatusLine(status);

        // Judged by the state at the chord's own event: the queued input hands an Enter and the keys
        // after it to different frames, so an edit the Enter ended is over by now. A field still being
        // edited is ended first, as a click elsewhere would end it: its window, drawn below, takes
        // what was typed, and the save after the panes writes it.
        bool saveAfterPanes = false;
        if (std::exchange(endTextEdit, false) && EditingText())
            ImGui::ClearActiveID();
        if (ImGui::GetIO().KeyCtrl && !Asking() && ImGui::IsKeyPressed(GLFW_KEY_S, false))
        {
            if (EditingText())
            {
                ImGui::ClearActiveID();
                saveAfterPanes = true;
            }
            else
                SaveShownDock(editor);
        }
        // Begun inside the host window, so that a pane that appears while the modal is open is
        // placed behind it.
        DrawPanes(editor, area);
        // Before the save: an edit ended by Ctrl+S is a step like one ended by Return.
        std::vector<std::shared_ptr<EditorWindow>> everyWindow;
        for (const Dock& dock : editor.docks)
            everyWindow.insert(everyWindow.end(), dock.windows.begin(), dock.windows.end());
        RecordEndedEdits(everyWindow);
        if (saveAfterPanes)
            SaveShownDock(editor);
        DrawModal(editor);
        ImGui::End();

        if (request.decided)
            Finish(editor);
    }

    void DockView::RenameDock(const std::string& from, const std::string& to)
    {
        if (auto layout = layouts.find(from); layout != layouts.end())
        {
            layouts[to] = layout->second;
            layouts.erase(from);
            ImGui::MarkIniSettingsDirty();
        }
        if (shownDock == from)
            shownDock = to;
        // Not a dock that just opened: its tab is not picked again.
        if (seenNow.erase("dock " + from) != 0)
            seenNow.insert("dock " + to);
    }

    void DockView::DrawMenu(Editor& editor)
    {
        if (!ImGui::BeginMenuBar())
            return;
        if (ImGui::BeginMenu("Panes"))
        {
            PaneLayout& layout = layouts[shownDock];
            if (Dock* dock = editor.FindDock(shownDock))
                for (int p = 0; p < PaneCount; ++p)
                {
                    if (p == static_cast<int>(Pane::Centre))
                        continue;
                    const auto first =
                        std::find_if(dock->windows.begin(), dock->windows.end(),
                                     [p](const auto& w) { return static_cast<int>(PaneOf(w->name)) == p; });
                    if (first == dock->windows.end())
                        continue;
                    std::string label = DisplayName(**first);
                    label += "##";
                    label += PaneName(static_cast<Pane>(p));
                    if (ImGui::MenuItem(label.c_str(), nullptr, layout.shown[p]))
                    {
                        layout.shown[p] = !layout.shown[p];
                        ImGui::MarkIniSettingsDirty();
                    }
                }
            ImGui::EndMenu();
        }
        ImGui::EndMenuBar();
    }

    void DockView::DrawDockTabs(Editor& editor)
    {
        std::vector<Dock*> shown;
        for (Dock& dock : editor.docks)
            if (!dock.windows.empty())
                shown.push_back(&dock);
        if (shown.empty())
            return;
        const auto named = [&](const std::string& name)
        { return std::any_of(shown.begin(), shown.end(), [&](Dock* d) { return d->name == name; }); };
        if (!named(shownDock))
            shownDock = shown.front()->name;
        if (shown.size() < 2)
            return; // one dock has the whole display: no tab bar

        const std::vector<std::string> labels = DockLabels(editor, shown);
        std::vector<Closing> closing;
        if (ImGui::BeginTabBar("##Docks"))
        {
            for (std::size_t i = 0; i < shown.size(); ++i)
            {
                Dock* dock = shown[i];
                const bool unsaved =
                    std::any_of(dock->windows.begin(), dock->windows.end(), [](const auto& w) { return !w->saved; });
                bool open = true;
                ImGuiTabItemFlags flags = unsaved ? ImGuiTabItemFlags_UnsavedDocument : 0;
                // A dock that just opened (or holds the window undo just changed) is the one the user asked for.
                if (arrived.count("dock " + dock->name) != 0 && !seenBefore.empty())
                    flags |= ImGuiTabItemFlags_SetSelected;
                // "Main" stays; the docks that opening assets made can be closed.
                if (ImGui::BeginTabItem(labels[i].c_str(), dock->secondary ? &open : nullptr, flags))
                {
                    shownDock = dock->name;
                    ImGui::EndTabItem();
                }
                if (!open)
                    for (const auto& window : dock->windows)
                        closing.push_back({dock->name, window, {}});
            }
            ImGui::EndTabBar();
        }
        if (!closing.empty())
            RequestClose(editor, std::move(closing), false);
    }

    std::vector<std::string> DockView::DockLabels(const Editor& editor, const std::vector<Dock*>& docks)
    {
        // A dock opened on a document is titled by its file as it is named now.
        std::vector<std::optional<std::filesystem::path>> files;
        std::vector<std::string> titles;
        for (const Dock* dock : docks)
        {
            files.push_back(editor.DockFile(*dock));
            titles.push_back(files.back() ? files.back()->filename().string()
                                          : dock->name.substr(0, dock->name.find("##")));
        }
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < docks.size(); ++i)
        {
            std::string title = titles[i];
            const auto sameTitle = [&](const std::string& other)
            { return Platform::ToLowerAscii(other) == Platform::ToLowerAscii(titles[i]); };
            if (files[i] && std::count_if(titles.begin(), titles.end(), sameTitle) > 1)
                title += " (" + Editor::FolderTitle(*files[i]) + ")";
            // The tab's id is the dock's name, whatever it says.
            labels.push_back(title + "###" + docks[i]->name);
        }
        return labels;
    }

    void DockView::DrawSplitters(PaneLayout& layout, const PaneRects& rects)
    {
        const auto pane = [&](Pane p) { return rects.panes[static_cast<std::size_t>(p)]; };
        const float least = MinPaneSize;
        float delta = 0.0f;
        bool moved = false;
        if (Splitter("##LeftEdge", rects.splitters[PaneRects::LeftEdge], true, &delta))
        {
            layout.left = Clamp(pane(Pane::Left).w + delta, least, pane(Pane::Left).w + pane(Pane::Centre).w - least);
            moved = true;
        }
        if (Splitter("##RightEdge", rects.splitters[PaneRects::RightEdge], true, &delta))
        {
            layout.right =
                Clamp(pane(Pane::Right).w - delta, least, pane(Pane::Right).w + pane(Pane::Centre).w - least);
            moved = true;
        }
        if (Splitter("##BottomEdge", rects.splitters[PaneRects::BottomEdge], false, &delta))
        {
            const float bottom = std::max(pane(Pane::Bottom).h, pane(Pane::Log).h);
            layout.bottom = Clamp(bottom - delta, least, bottom + pane(Pane::Centre).h - least);
            moved = true;
        }
        if (Splitter("##LogEdge", rects.splitters[PaneRects::LogEdge], true, &delta))
        {
            layout.log = Clamp(pane(Pane::Log).w - delta, least, pane(Pane::Log).w + pane(Pane::Bottom).w - least);
            moved = true;
        }
        if (moved)
            ImGui::MarkIniSettingsDirty();
    }

    std::string DockView::StatusText()
    {
        const LogSystem::Entry newest = NewestProblem();
        if (newest.count == 0)
            return {};
        return (newest.count > 1 ? "[" + std::to_string(newest.count) + "]" : std::string()) + newest.text;
    }

    std::string DockView::ShownStatus()
    {
        const LogSystem::Entry newest = NewestProblem();
        if (newest.count == 0)
            return {};
        const Status current{newest.text, newest.level, newest.count, 0.0, {}};
        if (!(current == status))
        {
            // A problem (or a repeat of one) that came since the last frame.
            status = current;
            status.since = ImGui::GetTime();
            const std::time_t now = std::time(nullptr);
            char clock[16] = {};
            std::tm local{};
            if (localtime_r(&now, &local) != nullptr)
                std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
            status.clock = clock;
        }
        if (status == dismissed)
            return {};
        if (ImGui::GetTime() - status.since > StatusSeconds)
        {
            DismissStatus();
            return {};
        }
        return status.clock + " " + StatusText();
    }

    void DockView::DismissStatus()
    {
        dismissed = status;
    }

    void DockView::DrawNotice()
    {
        if (notice.empty())
            return;
        const ImGuiStyle& style = ImGui::GetStyle();
        const float width = ImGui::GetContentRegionAvail().x;
        const float button = ImGui::CalcTextSize(DismissLabel).x + style.FramePadding.x * 2.0f;
        const float textWidth = std::max(1.0f, width - button - style.ItemSpacing.x - style.WindowPadding.x * 2.0f);
        const float height =
            std::max(ImGui::CalcTextSize(notice.c_str(), nullptr, false, textWidth).y, ImGui::GetFrameHeight()) +
            style.WindowPadding.y * 2.0f;
        ImGui::PushStyleColor(ImGuiCol_ChildBg, NoticeColour);
        ImGui::PushStyleColor(ImGuiCol_Button, NoticeButtonColour);
        constexpr ImGuiWindowFlags flags =
            ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
        if (ImGui::BeginChild("##Notice", ImVec2(width, height), false, flags))
        {
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + textWidth);
            ImGui::TextUnformatted(notice.c_str(), notice.c_str() + notice.size());
            ImGui::PopTextWrapPos();
            ImGui::SetCursorPos(
                ImVec2(ImGui::GetWindowWidth() - style.WindowPadding.x - button, style.WindowPadding.y));
            if (ImGui::Button(DismissLabel))
                notice.clear();
        }
        ImGui::EndChild();
        ImGui::PopStyleColor(2);
    }

    void DockView::NoteSaved(const EditorWindow& window)
    {
        if (!window.saved)
            return;
        // The file the window writes, by the name a refusal or a failure names it with.
        const std::string name = DisplayName(window);
        const std::size_t slash = name.find_last_of("\\/");
        const std::string file = Platform::ToLowerAscii(slash == std::string::npos ? name : name.substr(slash + 1));
        if (!file.empty() && Platform::ToLowerAscii(status.text).find(file) != std::string::npos)
            DismissStatus();
    }

    void DockView::DrawStatusLine(float height)
    {
        const std::string line = ShownStatus();
        if (line.empty() || !(height > 0.0f))
            return;
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetStyle().WindowPadding.x);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text,
                              status.level >= 2 ? ImVec4(1.0f, 0.3f, 0.3f, 1.0f) : ImVec4(0.9f, 0.8f, 0.3f, 1.0f));
        ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
        ImGui::PopStyleColor();
    }

    void DockView::DrawPanes(Editor& editor, const Rect& area)
    {
        Dock* dock = editor.FindDock(shownDock);
        if (dock == nullptr || dock->windows.empty())
        {
            ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(area.x, area.y),
                                                          ImVec2(area.x + area.w, area.y + area.h),
                                                          ImGui::GetColorU32(ImGuiCol_WindowBg));
            return;
        }
        // Copies: a window's drawing may add docks and windows.
        const std::string dockName = dock->name;
        std::array<std::vector<std::shared_ptr<EditorWindow>>, PaneCount> panes;
        for (const auto& window : dock->windows)
            panes[static_cast<std::size_t>(PaneOf(window->name))].push_back(window);
        std::array<bool, PaneCount> filled{};
        for (int p = 0; p < PaneCount; ++p)
            filled[p] = !panes[p].empty();
        const PaneRects rects = LayOut(area, layouts[dockName], filled);
        for (int p = 0; p < PaneCount; ++p)
        {
            const Rect& rect = rects.panes[p];
            if (rects.present[p] && !panes[p].empty())
                DrawPane(editor, dockName, static_cast<Pane>(p), rect, panes[p]);
            else if (rects.present[p])
                ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(rect.x, rect.y),
                                                              ImVec2(rect.x + rect.w, rect.y + rect.h),
                                                              ImGui::GetColorU32(ImGuiCol_WindowBg));
        }
        // Focusing a window closes every popup above it: while a question is open it keeps the keyboard,
        // and the window shown takes it once the question is answered.
        if (ImGuiWindow* region = std::exchange(focusRegion, nullptr);
            region != nullptr && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel))
        {
            ImGui::FocusWindow(region);
            focusing.reset();
        }
    }

    void DockView::DrawPane(Editor& editor, const std::string& dock, Pane pane, const Rect& rect,
                            const std::vector<std::shared_ptr<EditorWindow>>& windows)
    {
        if (!(rect.w > 0.0f) || !(rect.h > 0.0f))
            return;
        ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
        ImGui::SetNextWindowSize(ImVec2(rect.w, rect.h));
        constexpr ImGuiWindowFlags paneFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                               ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                               ImGuiWindowFlags_NoScrollWithMouse;
        const std::string id = "##" + dock + "/" + PaneName(pane);
        std::shared_ptr<EditorWindow> shown = windows.front();
        std::vector<Closing> closing;
        if (ImGui::Begin(id.c_str(), nullptr, paneFlags))
        {
            // A document always shows its name and its unsaved mark: alone in its pane, as a title
            // row (a tab that does not close); beside others, as one of their tabs.
            const bool shared = windows.size() > 1;
            if ((shared || pane == Pane::Centre) && ImGui::BeginTabBar("##Windows"))
            {
                for (std::size_t i = 0; i < windows.size(); ++i)
                {
                    const auto& window = windows[i];
                    bool open = true;
                    ImGuiTabItemFlags flags = window->saved ? 0 : ImGuiTabItemFlags_UnsavedDocument;
                    if (arrived.count("window " + dock + "/" + window->name) != 0)
                        flags |= ImGuiTabItemFlags_SetSelected;
                    if (ImGui::BeginTabItem(window->name.c_str(), shared ? &open : nullptr, flags))
                    {
                        shown = window;
                        ImGui::EndTabItem();
                    }
                    if (!open)
                        closing.push_back({dock, window, {}});
                }
                ImGui::EndTabBar();
            }
            // The window's own region: its position and size are the pane's room, below any tabs.
            if (ImGui::BeginChild(shown->name.c_str(), ImVec2(0.0f, 0.0f), false))
            {
                // A window brought forward takes the keyboard once it shows (after the panes, so that
                // none that appears with it takes it): its keys act on it.
                if (focusing.lock() == shown)
                    focusRegion = ImGui::GetCurrentWindow();
                DrawContents(*shown, *DocumentWindow(editor, {dock, shown, {}}));
            }
            ImGui::EndChild();
        }
        ImGui::End();
        if (!closing.empty())
            RequestClose(editor, std::move(closing), false);
    }

    void DockView::ShowWindow(Editor& editor, const EditorWindow* window)
    {
        for (const Dock& dock : editor.docks)
            for (const auto& held : dock.windows)
                if (held.get() == window)
                {
                    picked.insert("dock " + dock.name);
                    picked.insert("window " + dock.name + "/" + held->name);
                    focusing = held;
                    return;
                }
    }

    void DockView::NoteArrivals(const Editor& editor)
    {
        seenBefore.swap(seenNow);
        seenNow.clear();
        arrived.swap(picked);
        picked.clear();
        const auto note = [&](const std::string& key)
        {
            seenNow.insert(key);
            if (seenBefore.count(key) == 0)
                arrived.insert(key);
        };
        for (const Dock& dock : editor.docks)
        {
            if (dock.windows.empty())
                continue;
            note("dock " + dock.name);
            for (const auto& window : dock.windows)
                note("window " + dock.name + "/" + window->name);
        }
    }

    void DockView::SaveShownDock(Editor& editor)
    {
        std::vector<Closing> windows;
        if (const Dock* dock = editor.FindDock(shownDock))
            for (const auto& window : dock->windows)
                windows.push_back({shownDock, window, {}});
        SaveWindows(editor, windows);
    }

    std::vector<std::string> DockView::SaveWindows(Editor& editor, const std::vector<Closing>& windows)
    {
        // The documents written, and those whose files held what their windows show already (nothing written).
        std::vector<std::string> written, heldAlready;
        std::set<const EditorWindow*> asked;
        // Each window asked once; a document named as written only when its own save wrote it.
        const auto save = [&](const std::shared_ptr<EditorWindow>& window, const std::string& dock)
        {
            if (!asked.insert(window.get()).second)
                return;
            const bool wasSaved = window->saved;
            if (window->Save() && !wasSaved)
            {
                NoteSaved(*window);
                NoteWritten(window->LastSaveChangedFile() ? written : heldAlready, editor, {dock, window, {}});
            }
        };
        for (const Closing& closing : windows)
        {
            std::shared_ptr<EditorWindow> window = closing.window;
            const std::shared_ptr<EditorWindow> document = DocumentWindow(editor, closing);
            // A save never writes over a file that does not read, and never passes one by without a
            // word, changed or not (a window with nothing to write looks at its file now): its
            // document window says why nothing was written, once for the windows beside it.
            if (window->saved && window->ReadFault().empty())
                window->CheckFileReads(false);
            if (!window->ReadFault().empty())
            {
                if (!document->ReadFault().empty())
                    window = document;
            }
            else if (window->saved)
                continue;
            else if (window != document)
            {
                // A tool window beside a document (its properties, its outliner, an emitter's details)
                // holds none of its own: its changes are the document's, written by the document's save
                // (once, however many windows beside it hold them), and saved once that save wrote them. A
                // refused save leaves them all unsaved.
                if (!document->saved || asked.count(document.get()) != 0)
                {
                    save(document, closing.dock);
                    if (document->saved)
                        window->saved = true;
                    continue;
                }
                // Its document saved already: what the tool window holds its own save writes, through the
                // document when it has something to write, which is then named.
                if (!asked.insert(window.get()).second)
                    continue;
                const std::uint64_t writes = document->writes;
                window->Save();
                if (document->writes != writes)
                {
                    NoteSaved(*document);
                    NoteWritten(document->LastSaveChangedFile() ? written : heldAlready, editor,
                                {closing.dock, document, {}});
                }
                continue;
            }
            save(window, closing.dock);
        }
        LogWritten(written, heldAlready);
        std::vector<std::string> notSaved;
        for (const Closing& closing : windows)
            if (!closing.window->saved && std::find(notSaved.begin(), notSaved.end(), closing.title) == notSaved.end())
                notSaved.push_back(closing.title);
        return notSaved;
    }

    void DockView::NoteWritten(std::vector<std::string>& written, Editor& editor, const Closing& closing)
    {
        std::string name = DocumentWindow(editor, closing)->DocumentName();
        if (std::find(written.begin(), written.end(), name) == written.end())
            written.push_back(std::move(name));
    }

    void DockView::LogWritten(const std::vector<std::string>& written, const std::vector<std::string>& heldAlready)
    {
        const auto list = [&](const std::vector<std::string>& names, const std::vector<std::string>& passedOver)
        {
            std::string text;
            for (const std::string& name : names)
                if (std::find(passedOver.begin(), passedOver.end(), name) == passedOver.end())
                    text += (text.empty() ? "" : ", ") + name;
            return text;
        };
        if (const std::string names = list(written, {}); !names.empty())
            LogMessage("Saved %s", names.c_str());
        // A document written too in the same save is named as written.
        if (const std::string names = list(heldAlready, written); !names.empty())
            LogMessage("Nothing to write: %s already held what is shown", names.c_str());
    }

    std::shared_ptr<EditorWindow> DockView::DocumentWindow(Editor& editor, const Closing& closing)
    {
        // The user closes documents: a tool window at a document's side (left or right of it) is
        // the document of its dock, anything else its own.
        const Pane pane = PaneOf(closing.window->name);
        if (pane == Pane::Left || pane == Pane::Right)
            if (const Dock* dock = editor.FindDock(closing.dock))
                for (const auto& window : dock->windows)
                    if (PaneOf(window->name) == Pane::Centre)
                        return window;
        return closing.window;
    }

    std::string DockView::DocumentTitle(Editor& editor, const Closing& closing)
    {
        return DisplayName(*DocumentWindow(editor, closing));
    }

    std::vector<std::string> DockView::Unsaved() const
    {
        std::vector<std::string> names;
        for (const Closing& closing : request.windows)
            if (!closing.window->saved && std::find(names.begin(), names.end(), closing.title) == names.end())
                names.push_back(closing.title);
        return names;
    }

    std::vector<std::string> DockView::UnsavedDocuments(Editor& editor)
    {
        std::vector<std::string> names;
        for (auto& [title, window] : UnsavedDocumentWindows(editor))
            names.push_back(std::move(title));
        return names;
    }

    std::vector<std::pair<std::string, std::shared_ptr<EditorWindow>>> DockView::UnsavedDocumentWindows(Editor& editor)
    {
        std::vector<std::pair<std::string, std::shared_ptr<EditorWindow>>> documents;
        for (const Dock& dock : editor.docks)
            for (const auto& window : dock.windows)
                if (!window->saved)
                {
                    const Closing closing{dock.name, window, {}};
                    std::string title = DocumentTitle(editor, closing);
                    if (std::none_of(documents.begin(), documents.end(),
                                     [&title](const auto& document) { return document.first == title; }))
                        documents.emplace_back(std::move(title), DocumentWindow(editor, closing));
                }
        return documents;
    }

    bool DockView::MayQuit(Editor& editor)
    {
        if (request.quit)
            return false; // already asking
        std::vector<Closing> unsaved;
        for (const Dock& dock : editor.docks)
            for (const auto& window : dock.windows)
                if (!window->saved)
                    unsaved.push_back({dock.name, window, {}});
        if (unsaved.empty())
            return true;
        // "Save all" covers every window: those whose files do not read say why they write nothing.
        for (const Dock& dock : editor.docks)
            for (const auto& window : dock.windows)
                if (window->saved)
                    unsaved.push_back({dock.name, window, {}});
        request = {}; // the question about closing some windows becomes the one about closing all
        RequestClose(editor, std::move(unsaved), true);
        return false;
    }

    void DockView::RequestClose(Editor& editor, std::vector<Closing> windows, bool quitting)
    {
        if (Asking())
            return; // one question at a time
        request = {};
        request.windows = std::move(windows);
        request.quit = quitting;
        for (Closing& closing : request.windows)
            closing.title = DocumentTitle(editor, closing);
        std::string names;
        for (const std::string& name : Unsaved())
            names += (names.empty() ? "" : ", ") + name;
        if (names.empty())
        {
            request.decided = true;
            if (quitting)
                Finish(editor);
            return;
        }
        request.asking = true;
        openModal = true;
        LogWarning("%s%s: save them, discard them or cancel", UnsavedQuestion, names.c_str());
    }

    void DockView::DrawModal(Editor& editor)
    {
        if (openModal)
        {
            ImGui::OpenPopup(ModalName);
            openModal = false;
        }
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
        if (!ImGui::BeginPopupModal(ModalName, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove))
            return;
        ImGui::TextUnformatted(request.quit ? "The editor is closing. These windows have unsaved changes:"
                                            : "These windows have unsaved changes:");
        for (const std::string& name : Unsaved())
            ImGui::BulletText("%s", name.c_str());
        // Why each document that a save left unsaved was not written, and what each answer keeps and loses.
        const Explanation explained = Explain(editor);
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + ModalTextWidth);
        if (!explained.notSaved.empty())
        {
            ImGui::TextColored(ImVec4(1.0f, 0.3f, 0.3f, 1.0f), "Not saved:");
            for (const std::string& line : explained.notSaved)
                ImGui::BulletText("%s", line.c_str());
        }
        ImGui::Separator();
        for (const std::string& line : explained.answers)
            ImGui::TextWrapped("%s", line.c_str());
        ImGui::PopTextWrapPos();
        ImGui::Separator();
        const ImVec2 button(120.0f, 0.0f);
        if (ImGui::Button("Save all", button))
        {
            request.notSaved = SaveWindows(editor, request.windows);
            request.decided = request.notSaved.empty();
        }
        ImGui::SameLine();
        if (ImGui::Button("Discard", button))
        {
            request.decided = true;
            request.discarded = true;
        }
        ImGui::SameLine();
        const bool cancelled = ImGui::Button("Cancel", button);
        if (cancelled)
            request = {};
        if (cancelled || request.decided)
        {
            ImGui::CloseCurrentPopup();
            // The question is answered: the status line no longer asks it.
            if (status.text.find(UnsavedQuestion) != std::string::npos)
                DismissStatus();
        }
        ImGui::EndPopup();
    }

    std::vector<DockView::Refused> DockView::RefusedDocuments(Editor& editor) const
    {
        std::vector<Refused> refused;
        for (const Closing& closing : request.windows)
        {
            if (closing.window->saved)
                continue;
            const std::shared_ptr<EditorWindow> document = DocumentWindow(editor, closing);
            if (!document->saved && !document->SaveRefusal().empty() &&
                std::none_of(refused.begin(), refused.end(), [&](const Refused& r) { return r.window == document; }))
                refused.push_back({closing.title, document});
        }
        return refused;
    }

    DockView::Explanation DockView::Explain(Editor& editor) const
    {
        Explanation explained;
        if (!request.asking)
            return explained;
        const std::vector<Refused> refused = RefusedDocuments(editor);
        for (const Refused& document : refused)
            explained.notSaved.push_back(document.title + ": " + document.window->SaveRefusal());
        explained.answers = AnswerTexts(refused, Unsaved().size(), request.quit);
        return explained;
    }

    std::vector<std::string> DockView::AnswerTexts(const std::vector<Refused>& refused, std::size_t unsaved, bool quit)
    {
        const bool changedOnDisk = std::any_of(refused.begin(), refused.end(),
                                               [](const Refused& r) { return r.window->WaitsForASecondSave(); });
        const bool unwritable = std::any_of(refused.begin(), refused.end(),
                                            [](const Refused& r) { return !r.window->WaitsForASecondSave(); });
        std::string saveAll = "Save all: writes each document with unsaved changes.";
        if (changedOnDisk)
            saveAll += " A file changed on disk is written over: what was changed there is lost.";
        if (unwritable)
            saveAll += " A file that does not read, or could not be written, is still not written: mend it first.";
        std::string discard = quit ? "Discard: the editor ends without saving; every file stays as it is on disk."
                                   : "Discard: the windows close without saving; every file stays as it is on disk.";
        if (refused.empty())
            discard += " The unsaved changes are lost.";
        else
        {
            std::string names;
            for (const Refused& document : refused)
                names += (names.empty() ? "" : ", ") + document.title;
            discard += " The changes not saved of " + names + " are kept in " +
                       (refused.size() == 1 ? "a recovery copy (the log names it, the next start lists it)"
                                            : "recovery copies (the log names them, the next start lists them)") +
                       (refused.size() < unsaved ? "; those of the others are lost." : ".");
        }
        return {saveAll, discard, "Cancel: back to the editor, every change kept in its window, unsaved."};
    }

    void DockView::KeepRefusedDocuments(const std::vector<Refused>& refused)
    {
        std::vector<RecoveryCopies::Document> documents;
        for (const Refused& document : refused)
        {
            const std::optional<std::filesystem::path> file = document.window->DocumentFile();
            documents.push_back(
                {document.window->DocumentName(),
                 file ? std::filesystem::absolute(*file).lexically_normal() : std::filesystem::path(document.title),
                 document.window->DocumentText()});
        }
        const auto folder = RecoveryCopies::Folder();
        const std::vector<RecoveryCopies::Kept> kept =
            folder ? RecoveryCopies::Write(*folder, documents) : std::vector<RecoveryCopies::Kept>(documents.size());
        for (std::size_t i = 0; i < documents.size(); ++i)
        {
            const char* name = documents[i].name.c_str();
            const char* why = refused[i].window->SaveRefusal().c_str();
            if (!kept[i].copy.empty())
                LogWarning("%s was discarded with its save refused (%s): its unsaved changes are kept in the recovery "
                           "copy %s; %s stays as it is on disk",
                           name, why, kept[i].copy.string().c_str(), documents[i].original.string().c_str());
            else
                LogWarning("%s was discarded with its save refused (%s): its unsaved changes could not be kept (%s)",
                           name, why, folder ? kept[i].error.c_str() : "there is no per-user folder");
        }
    }

    void DockView::Finish(Editor& editor)
    {
        // Discarded while their saves stood refused, documents are kept as an ending without asking keeps
        // them: the user may not have seen why, and what the other program wrote stays on disk.
        if (request.discarded)
            if (const std::vector<Refused> refused = RefusedDocuments(editor); !refused.empty())
                KeepRefusedDocuments(refused);
        Request done = std::move(request);
        request = {};
        if (done.quit)
        {
            if (quit)
                quit();
            return;
        }
        for (const Closing& closing : done.windows)
        {
            // Still unsaved once the question is answered: its edits were discarded.
            const bool discarded = !closing.window->saved;
            editor.CloseWindow(closing.dock, closing.window);
            if (discarded)
                RevertWindow(*closing.window);
        }
    }
} // namespace EDITOR
