#pragma once
#include <string>

#include "editor/EditorWindow.h"

namespace EDITOR
{
    // The engine's log beside a level editor; follows new lines unless the reader has scrolled up.
    class LogWindow : public EditorWindow
    {
    public:
        explicit LogWindow(std::string windowName) : EditorWindow(std::move(windowName), true) {}
        void DoDraw() override;
        void DoSave() override {}
    };
}
