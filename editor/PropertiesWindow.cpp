/*
 * Edits the one entity selected in a level editor through its reflected fields, and records
 * changes of its transform as commands. DoDraw hands the component list to DrawComponentList,
 * which in turn hands each EntityID field to DrawParentPicker. One flag runs through all of them:
 * it starts true, and whoever changes something sets it false. DoDraw then marks both windows as
 * changed and calls RecordPlacementEdit, which compares the transform with placedBefore, the
 * numbers kept from before the edit.
 */
#include "editor/PropertiesWindow.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "assets/Archetype.h"
#include "assets/ScenePreset.h"
#include "debug/PropertyInspector.h"
#include "editor/LevelEditor.h"
#include "editor/LevelEditorMapping.h"
#include "engine/ecs/Transform.h"
#include "engine/reflection/Database.h"

namespace EDITOR
{
    PropertiesWindow::PropertiesWindow(const std::shared_ptr<LevelEditor>& editor)
        : EditorWindow("Properties##" + (editor != nullptr ? editor->name : std::string()), true), levelEditor(editor)
    {
    }

    void PropertiesWindow::Reloaded()
    {
        // An empty placement counts as not held, so the next edit is not recorded against numbers
        // from before the reload.
        placedBefore = {};
    }

    std::string PropertiesWindow::ReadFault() const
    {
        const std::shared_ptr<LevelEditor> level = levelEditor.lock();
        return level != nullptr ? level->ReadFault() : std::string();
    }

    void PropertiesWindow::DoDraw()
    {
        const std::shared_ptr<LevelEditor> levelEditor = this->levelEditor.lock();
        if (levelEditor == nullptr)
            return;
        auto& entities = levelEditor->Entities();
        const auto& selection = levelEditor->selection;
        // The selection may name a row that no longer exists, so it is checked against the entity
        // count before use.
        if (!entities.empty() && selection.size() == 1 && selection.front() < entities.size())
        {
            ECS::Archetype& archetype = entities[selection.front()];
            const std::size_t row = selection.front();
            // The drawer is chosen by the hash of the field's type. It ignores the pointer it is
            // given and works on the captured archetype, which is valid because the drawers live
            // only within this block.
            const CustomDrawers drawers{{Reflection::Hashing::TypeHash<std::vector<ECS::Component*>>(),
                                         [this, &levelEditor, &archetype, row](void*, bool* flag)
                                         { DrawComponentList(*levelEditor, archetype, row, flag); }}};
            bool unchanged = true;
            // Keyed by the entity, not by its row or address: the entity that closes up over a deleted
            // one is drawn by widgets of its own, never by those that held the deleted one's edits.
            ImGui::PushID(EntityKey(archetype));
            DrawReflectedProperties(Reflection::Database::GetType<ECS::Archetype>(), &archetype, &unchanged, drawers);
            ImGui::PopID();
            // The edit is the scene's: the level editor must not look saved over it.
            if (!unchanged)
            {
                MarkDirty();
                levelEditor->MarkEdited();
                RecordPlacementEdit(*levelEditor, row);
            }
            // Taken while none of this window's fields is being edited: what the next edit starts from.
            const ImGuiContext& context = *ImGui::GetCurrentContext();
            // Root windows are compared because a field inside a child region is active in that
            // child, not in this window itself.
            const bool editingHere = context.ActiveId != 0 && context.ActiveIdWindow != nullptr &&
                                     context.ActiveIdWindow->RootWindow == ImGui::GetCurrentWindow()->RootWindow;
            // This must come after RecordPlacementEdit: refreshed earlier, the numbers before and
            // after would be equal and no edit would be recorded.
            if (!editingHere)
                placedBefore = PlacementOf(*levelEditor, row);
        }
        // The popup belongs to this window: it opens beside the "Add" button the user pressed.
        levelEditor->DrawAddComponentPopup();
    }

    PropertiesWindow::Placement PropertiesWindow::PlacementOf(LevelEditor& levelEditor, std::uint64_t row) const
    {
        // Returned with held unset when the row is past the end or the entity has no transform of
        // its own.
        Placement placement;
        placement.row = row;
        const auto& entities = levelEditor.Entities();
        const ECS::Transform* transform = row < entities.size() ? LevelMapping::OwnTransform(entities[row]) : nullptr;
        if (transform == nullptr)
            return placement;
        // The row alone does not tell entities apart: once row 2 is deleted, the former row 3
        // answers to 2. The identity shows that difference.
        placement.entity = entities[row].Identity();
        placement.held = true;
        placement.position = transform->position;
        placement.scale = transform->scale;
        placement.rotation = transform->rotation;
        placement.parent = levelEditor.view.scene.ParentPositions()[row];
        return placement;
    }

    void PropertiesWindow::RecordPlacementEdit(LevelEditor& levelEditor, std::uint64_t row)
    {
        const Placement before = placedBefore;
        const Placement after = PlacementOf(levelEditor, row);
        // Moved on before the tests below, so even a change that is not recorded becomes the
        // starting point of the next. During a long drag each reported change thus begins where
        // the last one ended.
        placedBefore = after;
        // A new parent moves the numbers to keep the entity in place: that is no typed placement.
        if (!before.held || !after.held || before.row != row || before.entity != after.entity ||
            before.parent != after.parent)
            return;
        // The flag is also cleared by edits of other fields, such as the name, and those leave
        // nothing to record here.
        if (before.position == after.position && before.scale == after.scale && before.rotation == after.rotation)
            return;
        LevelEditor* owner = &levelEditor;
        // Keeps the row and not a pointer to the transform, because the entity list may have
        // changed by the time the command runs. The row is checked and the transform looked up
        // again on each run.
        const auto place = [owner, row](const Placement& placement)
        {
            if (row >= owner->Entities().size())
                return;
            if (ECS::Transform* transform = LevelMapping::OwnTransform(owner->Entities()[row]))
            {
                transform->position = placement.position;
                transform->scale = placement.scale;
                transform->rotation = placement.rotation;
                // The numbers are written directly into the fields, so the change has to be
                // flagged by hand.
                transform->dirty = true;
            }
        };
        // The first function puts the new numbers in place and the second the old ones. Each holds
        // its own copy of the placement, independent of placedBefore.
        owner->Record({"Modify Transform", owner->GuardEdit([place, after] { place(after); }),
                       owner->GuardEdit([place, before] { place(before); })});
    }

    void PropertiesWindow::DrawParentPicker(LevelEditor& levelEditor, std::size_t row, bool* saved)
    {
        ECS::ScenePreset& scene = levelEditor.view.scene;
        // An entity without a transform gets no picker at all.
        const ECS::Transform* transform = row < scene.entities.size() ? scene.entities[row].GetComponent<ECS::Transform>() : nullptr;
        if (transform == nullptr)
            return;
        const auto label = [&scene](std::uint64_t position)
        {
            // The position in front tells entities of the same name apart, as in "3: No_Name" and
            // "4: No_Name".
            const std::string& entityName = scene.entities[position].name;
            return std::to_string(position) + ": " + (entityName.empty() ? "No_Name" : entityName);
        };
        const std::uint64_t current = scene.ParentPositions()[row];
        // NoParent is no valid index, so it must be sorted out before label reads the entity list.
        const std::string preview = current == ECS::ScenePreset::NoParent ? "None" : label(current);
        if (!ImGui::BeginCombo("##Parent", preview.c_str()))
            return;
        // SetParent runs only on a click, and the flag is cleared only when it reports success, so
        // a refused parent does not count as an edit.
        if (ImGui::Selectable("None", current == ECS::ScenePreset::NoParent) && scene.SetParent(row, EntityID::Invalid()))
            *saved = false;
        // A copy, so the walks below keep to one state of the tree even if SetParent changes it
        // partway through the loop.
        const std::vector<std::uint64_t> parents = scene.ParentPositions();
        for (std::uint64_t position = 0; position < scene.entities.size(); ++position)
        {
            // Itself and its descendants cannot hold it.
            bool below = false;
            // Climbs from the candidate to its root. If 5 hangs under 2 and 2 under 1, then for
            // row 1 the walk 5, 2, 1 meets the row and 5 is left out. The climb ends only because
            // parents form no loop, which leaving these candidates out helps to keep true.
            for (std::uint64_t at = position; at != ECS::ScenePreset::NoParent && !below; at = parents[at])
                below = at == row;
            if (below || scene.entities[position].GetComponent<ECS::Transform>() == nullptr)
                continue;
            ImGui::PushID(EntityKey(scene.entities[position]));
            if (ImGui::Selectable(label(position).c_str(), position == current) && scene.SetParent(row, EntityID(position)))
                *saved = false;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }

    void PropertiesWindow::DrawComponentList(LevelEditor& levelEditor, ECS::Archetype& archetype, std::size_t row,
                                             bool* saved)
    {
        // A parent is an entity of this scene, by its place in the list: never a number to type.
        const CustomDrawers parentPicker{{Reflection::Hashing::TypeHash<EntityID>(),
                                          [&levelEditor, row](void*, bool* flag) { DrawParentPicker(levelEditor, row, flag); }}};
        // Only a request is set here; DoDraw draws the popup afterwards, outside the ids pushed
        // for the entity.
        if (ImGui::Button("Add"))
            levelEditor.addComponentRequest = true;
        const std::uint64_t base = Reflection::Hashing::TypeHash<ECS::Component>();
        // Each entry is keyed by its component (a component listed again also by how many times it
        // came before), not by its place.
        std::map<const ECS::Component*, int> seen;
        for (std::size_t i = 0; i < archetype.components.size(); ++i)
        {
            ECS::Component* component = archetype.components[i];
            // Gives the count before this entry: 0 the first time a component appears, 1 the
            // second, which then gets an extra id.
            const int earlier = seen[component]++;
            ImGui::PushID(component);
            if (earlier > 0)
                ImGui::PushID(earlier);
            for (const auto& [id, type] : Reflection::Database::Get())
            {
                // The null test has to stand before isA, which is given the component. The base
                // type is left out, as it would otherwise match as an entry of its own beside the
                // concrete type.
                if (id == base || !type.isA || !type.IsDerivedFrom<ECS::Component>() || component == nullptr ||
                    !type.isA(component))
                    continue;
                ImGui::PushID(type.name.c_str());
                if (ImGui::Button("X"))
                {
                    // The list has shifted, so i now names another component and drawing stops for
                    // this frame. The ids pushed so far, two or three depending on earlier, must
                    // be popped before returning, or ImGui's id stack is left unbalanced.
                    RemoveComponent(archetype, i);
                    *saved = false;
                    ImGui::PopID();
                    if (earlier > 0)
                        ImGui::PopID();
                    ImGui::PopID();
                    return;
                }
                ImGui::SameLine();
                // Components listed in sharedPositions come from a preset: they show as plain
                // text, with no fields to edit.
                const bool shared = std::find(archetype.sharedPositions.begin(), archetype.sharedPositions.end(), i) !=
                                    archetype.sharedPositions.end();
                if (shared)
                    ImGui::Text("Preset: %s", type.name.c_str());
                else if (ImGui::TreeNode(type.name.c_str()))
                {
                    // A component base may lie at another address than the whole object, so the
                    // type's own cast is used where there is one before its fields are reached.
                    void* object = type.castFromComponent ? type.castFromComponent(component) : component;
                    DrawReflectedProperties(type, object, saved, parentPicker);
                    ImGui::TreePop();
                }
                ImGui::PopID();
            }
            if (earlier > 0)
                ImGui::PopID();
            ImGui::PopID();
        }
    }

    void PropertiesWindow::RemoveComponent(ECS::Archetype& archetype, std::size_t position)
    {
        if (position >= archetype.components.size())
            return;
        archetype.components.erase(archetype.components.begin() + static_cast<std::ptrdiff_t>(position));
        auto& shared = archetype.sharedPositions;
        // The removed position must go before the later ones move down. With shared positions 1
        // and 2 and component 1 removed, 1 is dropped and 2 becomes 1; in the other order both
        // would read 1 and both would be lost.
        shared.erase(std::remove(shared.begin(), shared.end(), position), shared.end());
        for (std::uint64_t& entry : shared)
            if (entry > position)
                --entry;
    }
}
