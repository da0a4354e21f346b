/*
 * Draws one selectable row per entity of a level editor and turns clicks and the Delete key into
 * changes of that editor's selection and scene. The window keeps no list of its own: each draw
 * locks the weak reference, reads the entities afresh and works on the editor's own selection,
 * which the properties window reads too.
 */
#include "editor/Outliner.h"

#include <algorithm>

#include <imgui.h>

#include "assets/AssetManager.h"
#include "editor/LevelEditor.h"

namespace EDITOR
{
    Outliner::Outliner(const std::shared_ptr<LevelEditor>& editor)
        : EditorWindow("Outliner##" + (editor != nullptr ? editor->name : std::string()), true), levelEditor(editor)
    {
        AssetManager::Get().GetAsset(FolderIcon);
    }

    void Outliner::DoDraw()
    {
        const std::shared_ptr<LevelEditor> held = levelEditor.lock();
        if (held == nullptr)
            return;
        LevelEditor& editor = *held;
        const ImGuiIO& io = ImGui::GetIO();
        const auto isSelected = [&](std::uint64_t row)
        { return std::find(editor.selection.begin(), editor.selection.end(), row) != editor.selection.end(); };

        for (std::uint64_t row = 0; row < editor.Entities().size(); ++row)
        {
            // Keyed by the entity: a row that closes up over a deleted one has widgets of its own.
            ImGui::PushID(EntityKey(editor.Entities()[row]));
            const std::string& entityName = editor.Entities()[row].name;
            const bool selected = isSelected(row);
            if (ImGui::Selectable(entityName.empty() ? "No_Name" : entityName.c_str(), selected))
            {
                // A plain click always ends in SelectSingle. Shift or Ctrl adds an unselected row;
                // on a selected row Ctrl takes it out, while Shift alone goes to SelectSingle like
                // a plain click.
                if (!selected)
                {
                    if (io.KeyShift || io.KeyCtrl)
                        editor.AddToSelection(row);
                    else
                        editor.SelectSingle(row);
                }
                else if (io.KeyCtrl)
                    editor.RemoveFromSelection(row);
                else
                    editor.SelectSingle(row);
            }
            if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
            {
                // Asked again rather than read from selected, which dates from before the click
                // handling above. A right click inside a multiple selection leaves it whole.
                if (!io.KeyShift && !isSelected(row))
                    editor.SelectSingle(row);
                editor.entityOptionsRequest = true;
            }
            ImGui::PopID();
        }

        if (!ImGui::IsAnyItemHovered() && !ImGui::IsAnyItemActive() && ImGui::IsWindowHovered() &&
            ImGui::IsMouseClicked(ImGuiMouseButton_Left))
            editor.EmptySelection();

        if (!editor.Entities().empty() && ImGui::IsWindowFocused() && !io.WantTextInput &&
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), true) && editor.selection.size() == 1)
        {
            // The row is copied out first, because EmptySelection runs before the deletion needs
            // it. Reading front() relies on the size test above.
            const std::uint64_t row = editor.selection.front();
            editor.EmptySelection();
            editor.DeleteEntity(static_cast<int>(row));
            MarkDirty();
            editor.MarkDirty();
            editor.selection = {0};
        }
    }

    std::string Outliner::ReadFault() const
    {
        const std::shared_ptr<LevelEditor> level = levelEditor.lock();
        return level != nullptr ? level->ReadFault() : std::string();
    }
}
