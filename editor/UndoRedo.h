#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One history of reversible edits for the whole editor (main thread only). An edit is recorded
// after it has been carried out; Ctrl+Z and Ctrl+Y step through it.
namespace EDITOR
{
    class EditorWindow;

    struct Action
    {
        std::string name;
        std::function<void()> redo;
        std::function<void()> undo;
        // The window whose document the edit changed (never dereferenced here): undoing or redoing
        // it brings that window to the front. Null for an edit of no window.
        const EditorWindow* window = nullptr;
    };

    // The undo history keeps the newest this many actions.
    inline constexpr std::size_t MaxRecordedActions = 32;

    // Records an edit already carried out; empties the redo history. Calls neither callable.
    void RecordAction(Action action);
    // Takes back the newest edit, of whichever window. An action whose callable throws still moves
    // to the other history, so the user can step past it. Returns the window of the edit (null when
    // there was none, or it names no window), for the host to show.
    const EditorWindow* Undo();
    const EditorWindow* Redo();

    // The histories, oldest first (for tests and the host).
    std::size_t UndoCount();
    std::size_t RedoCount();
    // Drops every recorded step of the window from both histories, keeping the order of the rest:
    // once the window is closed, undo never names a step that reaches nothing. What is typed into
    // its fields and not taken yet is dropped with them.
    void ForgetWindow(const EditorWindow* window);
    // Room for at least `count` actions in both histories; their contents do not change.
    void ReserveHistory(std::size_t count);
    // Counts every change of the histories (a step recorded, undone or redone, forgotten): the host
    // tells by it whether a window recorded its own step for an edit.
    std::uint64_t HistoryMoves();
    // Called by the host once a frame, after the windows have drawn: every window whose document
    // had an edit that records no step of its own (MarkEdited) gets one undo step for it once the
    // edit has ended (no item held, so a slider's drag is one step), from a copy of the document
    // before the edit to one after it. A window that recorded its own step for the edit gets none.
    void RecordEndedEdits(const std::vector<std::shared_ptr<EditorWindow>>& windows);
    void ClearHistory();
} // namespace EDITOR
