#pragma once
#include <string>
#include <vector>

#include "editor/EditorModule.h"

namespace EDITOR
{
    // The editor's one module: builds the first layout, the dock "Main" with a content browser, a
    // level editor on "MainScene.json" and its properties window and outliner, and turns Ctrl+Z
    // and Ctrl+Y into undo and redo.
    class MainModule : public EditorModule
    {
    public:
        // Needs the active editor object and the asset manager started; always true.
        bool Init() override;
        // Ctrl+Z undoes and then Ctrl+Y redoes, each with key repeat; nothing while ImGui has the
        // keyboard (a text field being edited, a slider being dragged, a modal popup).
        void Update() override;
        void Shutdown() override {}

        // The files of EditorAssets that the first layout's windows load as they are made (the
        // toolbar's, the outliner's and the browser's icons), as stored paths: the editor does not
        // start without them.
        static std::vector<std::string> StartFiles();
    };
}
