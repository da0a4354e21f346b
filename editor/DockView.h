#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/PaneLayout.h"

struct ImGuiContext;

namespace EDITOR
{
    class Editor;
    class EditorWindow;

    // The host's drawing of the editor's docks, every frame, in one window over the whole display
    // that never moves: a menu "Panes" to show or hide the side panes, a tab bar of the docks when
    // more than one holds windows (closing a tab closes the dock's windows), the shown dock's
    // panes side by side with splitters between them, and a status line with the newest warning
    // or error of the log. Each pane is a window of its own at its place; where two windows share
    // a pane, a tab bar picks one. A window whose drawing throws is logged and whatever it left
    // open is ended. Ctrl+S saves the shown dock's unsaved windows. Closing windows that hold
    // unsaved changes, or the whole editor, first asks in a modal: "Save all", "Discard", "Cancel".
    class DockView
    {
    public:
        DockView() = default;
        ~DockView();
        DockView(const DockView&) = delete;
        DockView& operator=(const DockView&) = delete;

        // Keeps the pane layouts in the current context's imgui.ini; before its first frame.
        void Install();
        void Draw(Editor& editor);
        // The editor is asked to close: true when nothing is unsaved. Otherwise the modal asks,
        // and `quit` is called once the user has saved or discarded everything.
        bool MayQuit(Editor& editor);
        // The modal is waiting for the user's answer.
        bool Asking() const { return request.asking; }
        // The windows the modal lists, by their titles.
        std::vector<std::string> Unsaved() const;
        // What the status line shows: the log's newest warning or error, "[n]" before it when
        // repeated; empty when there is none.
        static std::string StatusText();

        // A dock took a new name: its layout and, when shown, the choice of it follow.
        void RenameDock(const std::string& from, const std::string& to);

        std::function<void()> quit;
        std::map<std::string, PaneLayout> layouts;
        // The dock whose panes are shown; follows a dock that opens.
        std::string shownDock;

        static constexpr const char* ModalName = "Unsaved changes";

    private:
        struct Closing
        {
            std::string dock;
            std::shared_ptr<EditorWindow> window;
        };
        // Windows waiting for the user's answer; `quit` when the whole editor closes.
        struct Request
        {
            std::vector<Closing> windows;
            bool quit = false;
            bool asking = false;
            // Saved or discarded: the windows close (or the editor quits) at the end of the frame.
            bool decided = false;
            // What "Save all" could not write.
            std::vector<std::string> notSaved;
        };

        void DrawMenu(Editor& editor);
        void DrawDockTabs(Editor& editor);
        void DrawPanes(Editor& editor, const Rect& area);
        void DrawPane(Editor& editor, const std::string& dock, Pane pane, const Rect& rect,
                      const std::vector<std::shared_ptr<EditorWindow>>& windows);
        void DrawSplitters(PaneLayout& layout, const PaneRects& rects);
        void DrawStatusLine(float height);
        void DrawModal();
        void SaveShownDock(Editor& editor);
        // Closes at once when nothing is unsaved; otherwise asks first.
        void RequestClose(Editor& editor, std::vector<Closing> windows, bool quitting);
        void Finish(Editor& editor);

        // Tabs are picked when they first appear: the docks and windows there last frame, those
        // there this frame, and those of them that are new.
        void NoteArrivals(const Editor& editor);
        std::set<std::string> seenBefore, seenNow, arrived;

        Request request;
        bool openModal = false;
        ImGuiContext* installed = nullptr;
    };
} // namespace EDITOR
