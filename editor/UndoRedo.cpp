#include "editor/UndoRedo.h"

#include <exception>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "debug/FieldEdit.h"
#include "editor/Editor.h"
#include "editor/EditorWindow.h"
#include "engine/LogSystem.h"

namespace EDITOR
{
    namespace
    {
        std::vector<Action>& UndoHistory()
        {
            static std::vector<Action> history;
            return history;
        }

        std::vector<Action>& RedoHistory()
        {
            static std::vector<Action> history;
            return history;
        }

        std::uint64_t& MovesOfHistory()
        {
            static std::uint64_t moves = 0;
            return moves;
        }

        // The moves the last RecordEndedEdits saw.
        std::uint64_t& MovesSeenByHost()
        {
            static std::uint64_t seen = 0;
            return seen;
        }

        // The typed fields' ends the last RecordEndedEdits saw.
        std::uint64_t& FieldEndsSeenByHost()
        {
            static std::uint64_t seen = 0;
            return seen;
        }

        // Calls one side of the newest action of `from` and moves it to `to`, whatever the call did.
        const EditorWindow* Step(std::vector<Action>& from, std::vector<Action>& to, bool undoing)
        {
            if (from.empty())
                return nullptr;
            ++MovesOfHistory();
            Action action = std::move(from.back());
            from.pop_back();
            try
            {
                (undoing ? action.undo : action.redo)();
                LogMessage("%s%s", undoing ? "Undo: " : "Redo: ", action.name.c_str());
            }
            catch (const std::exception&)
            {
                // The edit moves on anyway so the user can step past it.
            }
            const EditorWindow* window = action.window;
            to.push_back(std::move(action));
            // Stepped back to what its file holds, the document is saved again.
            if (Editor* editor = Editor::Active(); editor != nullptr && window != nullptr)
                editor->NoteStep(window);
            return window;
        }
    } // namespace

    void RecordAction(Action action)
    {
        std::vector<Action>& history = UndoHistory();
        RedoHistory().clear();
        ++MovesOfHistory();
        LogMessage("Action: %s", action.name.c_str());
        history.push_back(std::move(action));
        if (history.size() > MaxRecordedActions)
            history.erase(history.begin(), history.end() - MaxRecordedActions);
    }

    const EditorWindow* Undo()
    {
        return Step(UndoHistory(), RedoHistory(), true);
    }

    const EditorWindow* Redo()
    {
        return Step(RedoHistory(), UndoHistory(), false);
    }

    std::size_t UndoCount()
    {
        return UndoHistory().size();
    }

    std::size_t RedoCount()
    {
        return RedoHistory().size();
    }

    void ForgetWindow(const EditorWindow* window)
    {
        if (window == nullptr)
            return;
        ++MovesOfHistory();
        for (std::vector<Action>* history : {&UndoHistory(), &RedoHistory()})
            std::erase_if(*history, [window](const Action& action) { return action.window == window; });
        // Typed into a field of the document the window let go of: not for the one in its place.
        FieldEdit::Drop(window);
    }

    void ReserveHistory(std::size_t count)
    {
        UndoHistory().reserve(count);
        RedoHistory().reserve(count);
    }

    void ClearHistory()
    {
        ++MovesOfHistory();
        UndoHistory().clear();
        RedoHistory().clear();
    }

    std::uint64_t HistoryMoves()
    {
        return MovesOfHistory();
    }

    void RecordEndedEdits(const std::vector<std::shared_ptr<EditorWindow>>& windows)
    {
        // A step recorded since the last call was recorded by the window that made the edit (its
        // entity operations, a shape's canvas, a typed Transform): the copy then only follows it.
        const bool historyMoved = MovesOfHistory() != MovesSeenByHost();
        MovesSeenByHost() = MovesOfHistory();
        const bool itemHeld = ImGui::GetCurrentContext() != nullptr && ImGui::GetActiveID() != 0;
        // A typed field's edit ends when the keyboard leaves it, though Tab hands the keyboard
        // straight to the next field: the step closes then, before that field's (or a checkbox's) edit.
        const bool fieldEnded = FieldEdit::EndedWithAChange() != FieldEndsSeenByHost();
        FieldEndsSeenByHost() = FieldEdit::EndedWithAChange();
        for (const std::shared_ptr<EditorWindow>& window : windows)
        {
            if (window == nullptr)
                continue;
            EditorWindow::StepState& steps = window->steps;
            if (window->edits != steps.editsSeen)
            {
                steps.editsSeen = window->edits;
                steps.editing = !historyMoved && steps.before != nullptr;
                if (historyMoved)
                    steps.before = nullptr;
            }
            if (steps.editing)
            {
                if (itemHeld && !fieldEnded)
                    continue;
                steps.editing = false;
                std::shared_ptr<DocumentCopy> after = window->CopyDocument();
                if (after != nullptr)
                {
                    const std::weak_ptr<EditorWindow> target = window;
                    const auto putBack = [target](const std::shared_ptr<DocumentCopy>& copy)
                    {
                        return [target, copy]
                        {
                            if (const auto held = target.lock())
                                held->PutBack(copy);
                        };
                    };
                    RecordAction(
                        Action{"Edit " + window->DocumentName(), putBack(after), putBack(steps.before), window.get()});
                    MovesSeenByHost() = MovesOfHistory();
                }
                steps.before = std::move(after);
                steps.changesSeen = window->changes;
                continue;
            }
            // Changed by its own steps, an undo or a reload: the next edit starts from what is there now.
            if (steps.before == nullptr || steps.changesSeen != window->changes)
            {
                steps.before = window->CopyDocument();
                steps.changesSeen = window->changes;
            }
        }
    }
} // namespace EDITOR
