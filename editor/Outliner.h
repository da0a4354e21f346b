#pragma once
#include <memory>

#include "editor/EditorWindow.h"

namespace EDITOR
{
    class LevelEditor;

    // Lists a level editor's entities in scene order and edits its selection.
    class Outliner : public EditorWindow
    {
    public:
        // The editor is not owned: once it is closed (or when null) the outliner draws nothing.
        explicit Outliner(const std::shared_ptr<LevelEditor>& editor);
        void DoDraw() override;
        void DoSave() override {}
        // Its level editor's: the list of a scene that does not read is not drawn either.
        std::string ReadFault() const override;

        std::weak_ptr<LevelEditor> levelEditor;

        static constexpr const char* FolderIcon = ".\\EditorAssets\\Presets\\FolderIcon.json";
    };
}
