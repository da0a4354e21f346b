/*
 * Turns clicks in a level editor's view into selections and new wall entities, and draws the marks
 * that go with them. Each Update reads the press through the editor's ViewClicked and changes the
 * scene or selection only through the editor's recorded operations, so the results can be undone.
 * What must last between frames, such as the last click or the rectangle's corners, is kept in the
 * tool object. Update needs the editor's ImGui window to be current, because LevelMapping and the
 * draw list refer to it.
 */
#include "editor/LevelTools.h"

#include <algorithm>
#include <cmath>

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#include <imgui.h>

#include "assets/AssetManager.h"
#include "editor/EditorIcons.h"
#include "editor/LevelEditor.h"
#include "editor/LevelEditorMapping.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"
#include "graphics/render/Graphics.h"
#include "physics/Collider.h"

namespace EDITOR
{
    namespace
    {
        ImU32 Colour(float r, float g, float b, float a)
        {
            // Components above 1 saturate.
            return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a));
        }


        // The render layer of the first Graphics among the archetype's own components (0 without).
        int PickKey(const ECS::Archetype& entity)
        {
            for (ECS::Component* component : entity.components)
                if (const auto* graphics = dynamic_cast<const ECS::Graphics*>(component))
                    return static_cast<int>(graphics->layer);
            return 0;
        }
    }

    int SelectionTool::GetShortcut() { return GLFW_KEY_Q; }
    Texture* SelectionTool::GetIcon() { return FindIcon(LevelEditor::SelectionIcon); }
    const char* SelectionTool::GetName() { return "Selection Tool (Q)"; }

    void SelectionTool::Update()
    {
        const auto& entities = editor->Entities();
        auto& selection = editor->selection;
        if (editor->ViewClicked())
        {
            const ImVec2 mouse = ImGui::GetMousePos();
            const ImGuiIO& io = ImGui::GetIO();
            const glm::vec2 at(mouse.x, mouse.y);
            // The clicked flag keeps the initial (0, 0) from counting as an earlier click. The
            // distance is measured from the latest click, in window pixels.
            const bool again = clicked && glm::length(at - lastClick) <= SameSpot;
            lastClick = at;
            clicked = true;
            // Only a plain first click may land on what is selected already, and keeps it.
            const bool keepSelected = !again && !io.KeyShift && !io.KeyCtrl;
            // The list's size stands for "nothing hit".
            std::size_t winner = entities.size();
            int winnerKey = 0;
            for (std::size_t i = 0; i < entities.size(); ++i)
            {
                // Leaving out selected entities is what reaches the one behind. With A drawn above
                // B, the first click selects A, a second on the spot skips A and selects B, and a
                // third skips B and selects A again.
                if (!keepSelected && std::find(selection.begin(), selection.end(), i) != selection.end())
                    continue;
                const ECS::Transform* transform = entities[i].GetComponent<ECS::Transform>();
                if (transform == nullptr)
                    continue;
                // Where the scene draws it: a child's place and size include its parents'.
                const glm::vec3& p = transform->globalPosition;
                const glm::vec2& s = transform->globalScale;
                // The scale is a half extent, so the rectangle spans position minus scale to
                // position plus scale. World y grows upwards and window y downwards, which is why
                // the top left corner adds s.y.
                const glm::vec2 min = LevelMapping::WorldToWindow({p.x - s.x, p.y + s.y, p.z});
                const glm::vec2 max = LevelMapping::WorldToWindow({p.x + s.x, p.y - s.y, p.z});
                // The low edges belong to the rectangle and the high edges do not, so two entities
                // that touch do not both claim the shared edge.
                if (mouse.x < min.x || mouse.y < min.y || mouse.x >= max.x || mouse.y >= max.y)
                    continue;
                const int key = PickKey(entities[i]);
                // The first hit is taken whatever its layer; after that only a strictly higher
                // layer replaces it, so the earlier entity wins a tie.
                if (winner == entities.size() || key > winnerKey)
                {
                    winner = i;
                    winnerKey = key;
                }
            }
            const bool alreadySelected =
                winner != entities.size() && std::find(selection.begin(), selection.end(), winner) != selection.end();
            // A click on empty space, or a plain click on a selected entity, changes nothing and
            // records no action. A group therefore stays selected when one of its members is
            // clicked.
            if (winner != entities.size() && !alreadySelected)
            {
                // With Shift or Ctrl held, selected entities were skipped above, so this cannot
                // add an index twice.
                if (io.KeyShift || io.KeyCtrl)
                    editor->AddToSelection(winner);
                else
                    editor->SelectSingle(winner);
            }
        }

        // Without this test the centre mark would be drawn at the world origin, since
        // SelectionCentre returns (0, 0) when it has nothing to average.
        if (!editor->SelectionHasTransform())
            return;
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const glm::vec2 centre = editor->SelectionCentre();
        drawList->AddCircleFilled(LevelMapping::Point(LevelMapping::WorldToWindow({centre, 1.0f})), 10.0f, Colour(6, 6, 0, 1));
        for (std::uint64_t index : selection)
            if (index < entities.size())
                if (const ECS::Transform* transform = LevelMapping::OwnTransform(entities[index]))
                    drawList->AddCircleFilled(LevelMapping::Point(LevelMapping::WorldToWindow(transform->globalPosition)), 6.0f,
                                              Colour(0.3f, 0.3f, 0, 1));
    }

    int BlockoutTool::GetShortcut() { return GLFW_KEY_T; }
    Texture* BlockoutTool::GetIcon() { return FindIcon(LevelEditor::BlockoutIcon); }
    const char* BlockoutTool::GetName() { return "Blockout Tool (T)"; }

    void BlockoutTool::Update()
    {
        if (active)
        {
            ImDrawList* drawList = ImGui::GetWindowDrawList();
            const ImU32 orange = Colour(1.0f, 0.64f, 0.0f, 1.0f);
            drawList->AddCircleFilled(LevelMapping::Point(LevelMapping::WorldToWindow({corner1, 0.0f})), 10.0f, orange);
            // While the second click is awaited, corner2 still holds an old value, so its mark is
            // drawn only once the rectangle is complete.
            if (step == 0)
                drawList->AddCircleFilled(LevelMapping::Point(LevelMapping::WorldToWindow({corner2, 0.0f})), 10.0f, orange);
        }

        if (editor->ViewClicked())
        {
            const glm::vec2 world = ECS::Camera::ScreenToWorld(LevelMapping::MouseInOutput());
            // With a grid step of 75, a click at world x 120 gives 150.
            const glm::vec2 point(LevelMapping::SnapToGrid(world.x, editor->gridStep),
                                  LevelMapping::SnapToGrid(world.y, editor->gridStep));
            active = true;
            // A click after a complete rectangle starts a new one: it replaces corner1 and sets
            // step to 1, so Enter does nothing until the second corner follows.
            if (step == 0)
            {
                corner1 = point;
                step = 1;
            }
            else
            {
                corner2 = point;
                step = 0;
                // Both results are computed before either corner is overwritten. Afterwards
                // corner1 is the low corner whatever the order of the clicks, and the wall's
                // position below relies on that.
                const glm::vec2 low = glm::min(corner1, corner2), high = glm::max(corner1, corner2);
                corner1 = low;
                corner2 = high;
            }
        }

        // Step 0 together with active means that both corners are set. The focus test ignores an
        // Enter pressed while another window has the keyboard.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), true) && editor->HasFocus() && step == 0 &&
            active)
        {
            ECS::Archetype wall;
            wall.name = "NewBlockout";
            wall.ownsCopies = true;
            wall.AddComponent(ECS::ComponentId<ECS::Transform>());
            wall.AddComponent(ECS::ComponentId<ECS::Collider>());
            wall.AddComponent(ECS::ComponentId<ECS::Graphics>());
            if (auto* transform = wall.GetComponent<ECS::Transform>())
            {
                // The scale is half the size and must be set first, because the position is the
                // low corner plus the scale. Corners (75, 0) and (225, 150) give scale (75, 75)
                // and position (150, 75).
                transform->scale = glm::abs(corner1 - corner2) / 2.0f;
                transform->position.x = corner1.x + transform->scale.x;
                transform->position.y = corner1.y + transform->scale.y;
            }
            if (auto* collider = wall.GetComponent<ECS::Collider>())
            {
                collider->colliderShape = ECS::Square;
                collider->colliderLayer = ECS::Ground;
                collider->layersToCheck.layersToCheck = 0;
            }
            if (auto* graphics = wall.GetComponent<ECS::Graphics>())
            {
                AssetManager& assets = AssetManager::Get();
                graphics->layer = ECS::RenderLayer::Foreground;
                // These casts check nothing at run time, so WallShader must name a shader asset
                // and WallTexture a texture asset.
                graphics->shader = static_cast<Shader*>(assets.GetAsset(WallShader));
                graphics->texture = static_cast<Texture*>(assets.GetAsset(WallTexture));
            }
            editor->AddEntity(wall); // marks the window unsaved
            // Hides the marks and keeps a held Enter, which repeats, from adding more walls. The
            // corners need no reset, as the next click overwrites corner1.
            active = false;
        }
    }
}
