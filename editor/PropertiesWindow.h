#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "editor/EditorWindow.h"

namespace ECS
{
    struct Archetype;
}

namespace EDITOR
{
    class LevelEditor;

    // Shows a level editor's one selected entity through the property inspector, with a component
    // list of its own (add, remove, and each component's fields or its preset's name). Numbers typed
    // or dragged into the entity's own Transform are one undo step per edit of a field ("Modify
    // Transform", as a gizmo drag is).
    class PropertiesWindow : public EditorWindow
    {
    public:
        // The editor is not owned: once it is closed (or when null) the window draws nothing.
        explicit PropertiesWindow(const std::shared_ptr<LevelEditor>& editor);
        void DoDraw() override;
        void DoSave() override {}
        // Its level editor's: the entity panel of a scene that does not read is not drawn either.
        std::string ReadFault() const override;
        // The placement noted before an edit belongs to an entity of the scene the reload replaced.
        void Reloaded() override;

        // Erases entry `position` of the component list, keeping every shared entry on the same
        // component. The component itself is not released.
        static void RemoveComponent(ECS::Archetype& archetype, std::size_t position);

        std::weak_ptr<LevelEditor> levelEditor;

        // A Transform's parent in the scene: "None" or an entity of it ("2: Player"), chosen from the
        // entities that may be the parent of entity `row`; the choice keeps the entity where it stands.
        static void DrawParentPicker(LevelEditor& levelEditor, std::size_t row, bool* saved);

    private:
        // The selected entity's own Transform as it was before the edit under way in this window.
        struct Placement
        {
            std::uint64_t row = ~std::uint64_t(0);
            // The entity that stood at the row (ECS::Archetype::Identity).
            std::uint64_t entity = 0;
            bool held = false;
            glm::vec3 position{0.0f};
            glm::vec2 scale{0.0f};
            float rotation = 0.0f;
            std::uint64_t parent = 0;
        };
        Placement placedBefore;
        Placement PlacementOf(LevelEditor& levelEditor, std::uint64_t row) const;
        // After an edit of the entity: a changed placement (its parent kept) becomes an undo step.
        void RecordPlacementEdit(LevelEditor& levelEditor, std::uint64_t row);

        void DrawComponentList(LevelEditor& levelEditor, ECS::Archetype& archetype, std::size_t row, bool* saved);
    };
}
