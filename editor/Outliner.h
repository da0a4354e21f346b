#pragma once
#include "editor/EditorWindow.h"

namespace EDITOR
{
    class LevelEditor;

    // Lists a level editor's entities in scene order and edits its selection.
    class Outliner : public EditorWindow
    {
    public:
        // The editor is not owned and may be null (the outliner then draws nothing).
        explicit Outliner(LevelEditor* editor);
        void DoDraw() override;
        void DoSave() override {}

        LevelEditor* levelEditor;

        static constexpr const char* FolderIcon = ".\\EditorAssets\\Presets\\FolderIcon.json";
    };
}
