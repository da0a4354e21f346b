#include "editor/EditorWindow.h"

#include <exception>

#include "engine/LogSystem.h"

namespace EDITOR
{
    EditorWindow::EditorWindow(std::string windowName, bool flag) : hostFlag(flag), name(std::move(windowName)) {}

    void EditorWindow::Save()
    {
        try
        {
            DoSave();
            saved = true;
        }
        catch (const std::exception& e)
        {
            // The window stays unsaved so the user sees that the document was not written.
            LogWarning("%s was not saved: %s", name.c_str(), e.what());
        }
    }
}
