#include "editor/PropertiesWindow.h"

#include <algorithm>

#include <imgui.h>

#include "assets/Archetype.h"
#include "debug/PropertyInspector.h"
#include "editor/LevelEditor.h"
#include "engine/reflection/Database.h"

namespace EDITOR
{
    PropertiesWindow::PropertiesWindow(const std::shared_ptr<LevelEditor>& editor)
        : EditorWindow("Properties##" + (editor != nullptr ? editor->name : std::string()), true), levelEditor(editor)
    {
    }

    void PropertiesWindow::DoDraw()
    {
        const std::shared_ptr<LevelEditor> levelEditor = this->levelEditor.lock();
        if (levelEditor == nullptr)
            return;
        auto& entities = levelEditor->Entities();
        const auto& selection = levelEditor->selection;
        if (!entities.empty() && selection.size() == 1 && selection.front() < entities.size())
        {
            ECS::Archetype& archetype = entities[selection.front()];
            const CustomDrawers drawers{{Reflection::Hashing::TypeHash<std::vector<ECS::Component*>>(),
                                         [this, &levelEditor, &archetype](void*, bool* flag)
                                         { DrawComponentList(*levelEditor, archetype, flag); }}};
            bool unchanged = true;
            DrawReflectedProperties(Reflection::Database::GetType<ECS::Archetype>(), &archetype, &unchanged, drawers);
            // The edit is the scene's: the level editor must not look saved over it.
            if (!unchanged)
            {
                MarkDirty();
                levelEditor->MarkDirty();
            }
        }
        // The popup belongs to this window: it opens beside the "Add" button the user pressed.
        levelEditor->DrawAddComponentPopup();
    }

    void PropertiesWindow::DrawComponentList(LevelEditor& levelEditor, ECS::Archetype& archetype, bool* saved)
    {
        if (ImGui::Button("Add"))
            levelEditor.addComponentRequest = true;
        const std::uint64_t base = Reflection::Hashing::TypeHash<ECS::Component>();
        for (std::size_t i = 0; i < archetype.components.size(); ++i)
        {
            ECS::Component* component = archetype.components[i];
            ImGui::PushID(static_cast<int>(i));
            ImGui::PushID(component);
            for (const auto& [id, type] : Reflection::Database::Get())
            {
                if (id == base || !type.isA || !type.IsDerivedFrom<ECS::Component>() || component == nullptr ||
                    !type.isA(component))
                    continue;
                ImGui::PushID(type.name.c_str());
                if (ImGui::Button("X"))
                {
                    RemoveComponent(archetype, i);
                    *saved = false;
                    ImGui::PopID();
                    ImGui::PopID();
                    ImGui::PopID();
                    return;
                }
                ImGui::SameLine();
                const bool shared = std::find(archetype.sharedPositions.begin(), archetype.sharedPositions.end(), i) !=
                                    archetype.sharedPositions.end();
                if (shared)
                    ImGui::Text("Preset: %s", type.name.c_str());
                else if (ImGui::TreeNode(type.name.c_str()))
                {
                    void* object = type.castFromComponent ? type.castFromComponent(component) : component;
                    DrawReflectedProperties(type, object, saved, {});
                    ImGui::TreePop();
                }
                ImGui::PopID();
            }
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
        shared.erase(std::remove(shared.begin(), shared.end(), position), shared.end());
        for (std::uint64_t& entry : shared)
            if (entry > position)
                --entry;
    }
}
