#pragma once
#include <cstddef>
#include <memory>

#include "editor/EditorWindow.h"

namespace ECS
{
    struct Archetype;
}

namespace EDITOR
{
    class LevelEditor;

    // Shows a level editor's one selected entity through the property inspector, with a component
    // list of its own (add, remove, and each component's fields or its preset's name).
    class PropertiesWindow : public EditorWindow
    {
    public:
        // The editor is not owned: once it is closed (or when null) the window draws nothing.
        explicit PropertiesWindow(const std::shared_ptr<LevelEditor>& editor);
        void DoDraw() override;
        void DoSave() override {}

        // Erases entry `position` of the component list, keeping every shared entry on the same
        // component. The component itself is not released.
        static void RemoveComponent(ECS::Archetype& archetype, std::size_t position);

        std::weak_ptr<LevelEditor> levelEditor;

        // A Transform's parent in the scene: "None" or an entity of it ("2: Player"), chosen from the
        // entities that may be the parent of entity `row`; the choice keeps the entity where it stands.
        static void DrawParentPicker(LevelEditor& levelEditor, std::size_t row, bool* saved);

    private:
        void DrawComponentList(LevelEditor& levelEditor, ECS::Archetype& archetype, std::size_t row, bool* saved);
    };
}
