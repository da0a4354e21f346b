#pragma once
#include <cstddef>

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
        explicit PropertiesWindow(LevelEditor* editor);
        void DoDraw() override;
        void DoSave() override {}

        // Erases entry `position` of the component list, keeping every shared entry on the same
        // component. The component itself is not released.
        static void RemoveComponent(ECS::Archetype& archetype, std::size_t position);

        LevelEditor* levelEditor;

    private:
        void DrawComponentList(ECS::Archetype& archetype, bool* saved);
    };
}
