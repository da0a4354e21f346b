#include "editor/UndoRedo.h"

#include <exception>
#include <vector>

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

        // Calls one side of the newest action of `from` and moves it to `to`, whatever the call did.
        const EditorWindow* Step(std::vector<Action>& from, std::vector<Action>& to, bool undoing)
        {
            if (from.empty())
                return nullptr;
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
            return window;
        }
    }

    void RecordAction(Action action)
    {
        std::vector<Action>& history = UndoHistory();
        RedoHistory().clear();
        LogMessage("Action: %s", action.name.c_str());
        history.push_back(std::move(action));
        if (history.size() > MaxRecordedActions)
            history.erase(history.begin(), history.end() - MaxRecordedActions);
    }

    const EditorWindow* Undo() { return Step(UndoHistory(), RedoHistory(), true); }

    const EditorWindow* Redo() { return Step(RedoHistory(), UndoHistory(), false); }

    std::size_t UndoCount() { return UndoHistory().size(); }

    std::size_t RedoCount() { return RedoHistory().size(); }

    void ForgetWindow(const EditorWindow* window)
    {
        if (window == nullptr)
            return;
        for (std::vector<Action>* history : {&UndoHistory(), &RedoHistory()})
            std::erase_if(*history, [window](const Action& action) { return action.window == window; });
    }

    void ReserveHistory(std::size_t count)
    {
        UndoHistory().reserve(count);
        RedoHistory().reserve(count);
    }

    void ClearHistory()
    {
        UndoHistory().clear();
        RedoHistory().clear();
    }
}
