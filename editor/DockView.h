#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/PaneLayout.h"

struct ImGuiContext;
struct ImGuiWindow;

namespace EDITOR
{
    class Editor;
    class EditorWindow;
    struct Dock;

    // The host's drawing of the editor's docks, every frame, in one window over the whole display
    // that never moves: a menu "Panes" to show or hide the side panes, a tab bar of the docks when
    // more than one holds windows (closing a tab closes the dock's windows), the start's notice
    // until it is dismissed, the shown dock's panes side by side with splitters between them, and a
    // status line with the newest warning or error of the log. Each pane is a window of its own at
    // its place; where two windows share a pane, a tab bar picks one. A window whose drawing throws
    // is logged and whatever it left open is ended. Ctrl+S saves the shown dock's unsaved windows,
    // ending first a text or number field still being edited so that what was typed there is saved
    // too. Closing windows that hold unsaved changes, or the whole editor, first asks in a modal:
    // "Save all", "Discard", "Cancel", saying why each document a save left unsaved was not written and
    // what each answer keeps and loses; a document discarded while its save stood refused is kept as a
    // recovery copy. Every save the user asks for also covers the windows whose
    // files do not read: each says, once, why nothing was written. A closed window's steps leave
    // the undo history.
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
        // The text field being typed in, if any, ends in the next frame as a click elsewhere ends it:
        // its window takes what was typed.
        void EndTextEdit() { endTextEdit = true; }
        // The editor is asked to close: true when nothing is unsaved. Otherwise the modal asks,
        // and `quit` is called once the user has saved or discarded everything.
        bool MayQuit(Editor& editor);
        // The modal is waiting for the user's answer.
        bool Asking() const { return request.asking; }
        // The documents the modal lists, by their titles, each once: an unsaved tool window beside a
        // document (its outliner, its properties) is listed as that document.
        std::vector<std::string> Unsaved() const;
        // What the modal says below that list: each document whose last save was refused, with why
        // ("MainScene.json: its file was changed on disk after this window loaded it"), and what each
        // answer (Save all, Discard, Cancel) keeps and what it loses, one line each.
        struct Explanation
        {
            std::vector<std::string> notSaved;
            std::vector<std::string> answers;
        };
        Explanation Explain(Editor& editor) const;
        // Every document with unsaved changes now, named as the modal names them, each once.
        static std::vector<std::string> UnsavedDocuments(Editor& editor);
        // The same documents, each with the window that holds it (the document window of a tool
        // window's dock), in the same order.
        static std::vector<std::pair<std::string, std::shared_ptr<EditorWindow>>>
        UnsavedDocumentWindows(Editor& editor);
        // The log's newest warning or error, "[n]" before it when repeated; empty when there is none.
        static std::string StatusText();
        // What the status line shows: that problem with the time it came ("14:02:31 [Warning]: ..."),
        // until the thing it reports is done (a later save of the window it names, the question it
        // asks answered) or StatusSeconds have passed; empty then.
        std::string ShownStatus();
        static constexpr double StatusSeconds = 10.0;

        // What the start has to tell that must not scroll away in the log (the recovery copies kept):
        // drawn across the top, above the panes, from the next frame until the user presses its
        // "Dismiss". Empty: no notice.
        std::string notice;
        static constexpr const char* DismissLabel = "Dismiss";

        // A dock took a new name: its layout and, when shown, the choice of it follow.
        void RenameDock(const std::string& from, const std::string& to);
        // From the next frame the dock holding the window is shown, the window's tab picked when it
        // shares its pane, and the window given the keyboard once it shows. A window no dock holds is
        // ignored.
        void ShowWindow(Editor& editor, const EditorWindow* window);
        // What the docks' tabs say (ImGui labels): a dock opened on a document is titled by its file's
        // name, with the file's folder where two of the docks' titles are the same ("Crate.json
        // (Archetypes)", "Crate.json (Textures)"), then "###" and the dock's name: the tab's id.
        static std::vector<std::string> DockLabels(const Editor& editor, const std::vector<Dock*>& docks);

        std::function<void()> quit;
        std::map<std::string, PaneLayout> layouts;
        // The dock whose panes are shown; follows a dock that opens.
        std::string shownDock;

        static constexpr const char* ModalName = "Unsaved changes";
        static constexpr float ModalTextWidth = 560.0f;

    private:
        struct Closing
        {
            std::string dock;
            std::shared_ptr<EditorWindow> window;
            // What the question calls it: the document it shows or belongs to.
            std::string title;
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
            // The answer was Discard.
            bool discarded = false;
        };
        // A document of the question (by its title) whose window's last save was refused.
        struct Refused
        {
            std::string title;
            std::shared_ptr<EditorWindow> window;
        };
        std::vector<Refused> RefusedDocuments(Editor& editor) const;
        // What each answer keeps and what it loses, one line each: Save all, Discard, Cancel.
        static std::vector<std::string> AnswerTexts(const std::vector<Refused>& refused, std::size_t unsaved,
                                                    bool quit);
        // Recovery copies of the documents discarded while their saves stood refused, each named in the log.
        static void KeepRefusedDocuments(const std::vector<Refused>& refused);

        void DrawMenu(Editor& editor);
        void DrawDockTabs(Editor& editor);
        void DrawPanes(Editor& editor, const Rect& area);
        void DrawPane(Editor& editor, const std::string& dock, Pane pane, const Rect& rect,
                      const std::vector<std::shared_ptr<EditorWindow>>& windows);
        void DrawSplitters(PaneLayout& layout, const PaneRects& rects);
        void DrawStatusLine(float height);
        void DrawNotice();
        void DrawModal(Editor& editor);
        void SaveShownDock(Editor& editor);
        // A save the user asked for over these windows: each unsaved one saved, each whose file does
        // not read refused aloud, one line naming what was written. The titles still unsaved after it.
        std::vector<std::string> SaveWindows(Editor& editor, const std::vector<Closing>& windows);
        // A window was saved: a problem the status line reports about its file is over.
        void NoteSaved(const EditorWindow& window);
        // One line for one save the user asked for (Ctrl+S, Save all): "Saved MainScene.json", each
        // document written named once; nothing when none was.
        static void NoteWritten(std::vector<std::string>& written, Editor& editor, const Closing& closing);
        static void LogWritten(const std::vector<std::string>& written, const std::vector<std::string>& heldAlready);
        // The status line forgets the problem it shows.
        void DismissStatus();
        static std::string DocumentTitle(Editor& editor, const Closing& closing);
        // The window whose document the title names.
        static std::shared_ptr<EditorWindow> DocumentWindow(Editor& editor, const Closing& closing);
        // Closes at once when nothing is unsaved; otherwise asks first.
        void RequestClose(Editor& editor, std::vector<Closing> windows, bool quitting);
        void Finish(Editor& editor);

        // Tabs are picked when they first appear: the docks and windows there last frame, those
        // there this frame, and those of them that are new.
        void NoteArrivals(const Editor& editor);
        std::set<std::string> seenBefore, seenNow, arrived;
        // Tabs to pick in the next frame ("dock <name>", "window <dock>/<name>"), as if they arrived.
        std::set<std::string> picked;
        // The window brought forward, until it has taken the keyboard; its region, in the frame it does.
        std::weak_ptr<EditorWindow> focusing;
        ImGuiWindow* focusRegion = nullptr;

        Request request;
        // The problem on the status line, when it came (ImGui's time, and the clock's for the
        // user), and the one dismissed, which is not shown again until it repeats.
        struct Status
        {
            std::string text;
            int level = 0;
            int count = 0;
            double since = 0.0;
            std::string clock;
            bool operator==(const Status& other) const
            {
                return text == other.text && level == other.level && count == other.count;
            }
        };
        Status status, dismissed;
        bool openModal = false;
        bool endTextEdit = false;
        ImGuiContext* installed = nullptr;
    };
} // namespace EDITOR
