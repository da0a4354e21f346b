/*
 * Lists the active world's entities as tree rows that can be reordered by dragging. DrawTab first
 * has Refresh bring the row order kept in shown up to date with the world, then draws the rows
 * and, under an open one, its components' properties. A drag carries a row index in ImGui's
 * payload, and the swap it asks for waits until the loop over the rows is done. Within one scene a
 * drag also freezes shown, which catches up with the world after the mouse button is released.
 */
#include "debug/EntityTab.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include <imgui.h>

#include "assets/SceneSystem.h"
#include "debug/PropertyInspector.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/View.h"
#include "engine/reflection/Database.h"

namespace
{
    constexpr const char* ReorderPayload = "EntityReorder";

    // The components of one open row, each in its own tree node.
    void DrawComponents(EntityManager& world, EntityID id)
    {
        using Reflection::Database;
        const auto& componentTypes = Database::GetType<ECS::Component>().children;
        const std::uint64_t nameType = Reflection::Hashing::TypeHash<ECS::NameComponent>();
        for (std::uint64_t typeId : componentTypes)
        {
            const Reflection::TypeInfo& type = Database::GetType(typeId);
            // The name is already the row's label, and a type without componentId can't be looked
            // up in the world.
            if (typeId == nameType || !type.componentId)
                continue;
            const int componentId = type.componentId();
            if (!world.HasComponent(id, componentId))
                continue;
            ECS::Component* component = world.GetComponent(id, componentId, false);
            // A closed node returns false and must not be popped.
            if (component == nullptr || !ImGui::TreeNode(type.name.c_str()))
                continue;
            void* object = type.castFromComponent ? type.castFromComponent(component) : component;
            bool saved = true; // the world is live state: nothing to save
            EDITOR::DrawReflectedProperties(type, object, &saved, {});
            ImGui::TreePop();
        }
    }
}

// unnamedCount runs through one pass over the rows: the first nameless row gets no number, the
// next reads "unnamed entity 1", then "unnamed entity 2".
std::string EntityTab::RowName(const std::string& name, int& unnamedCount)
{
    if (!name.empty())
        return name;
    std::string label = "unnamed entity ";
    if (unnamedCount > 0)
        label += std::to_string(unnamedCount);
    ++unnamedCount;
    return label;
}

void EntityTab::Refresh(EntityManager& world, const std::string& currentScene)
{
    // Checked before the drag, so a scene change empties the list even in the middle of one.
    if (currentScene != scene)
    {
        shown.clear();
        live.clear();
        scene = currentScene;
    }
    if (dragging)
        return; // rows stay put under the mouse until the drag ends

    // Hashed lookups: a world of 4,096 entities would make list searches quadratic.
    live.clear();
    std::unordered_set<EntityID> inShown(shown.begin(), shown.end());
    for (EntityID id : ECS::View<>(world))
    {
        live.push_back(id);
        // New ids join at the end, so rows the user has arranged keep their order.
        if (inShown.insert(id).second)
            shown.push_back(id);
    }
    const std::unordered_set<EntityID> inLive(live.begin(), live.end());
    shown.erase(std::remove_if(shown.begin(), shown.end(), [&](EntityID id) { return inLive.count(id) == 0; }),
                shown.end());
}

void EntityTab::DrawTab()
{
    EntityManager& world = EntityManager::Active();
    Refresh(world, SceneSystem::Get().currentScene);

    int unnamedCount = 0;
    int source = -1, destination = -1;
    for (int row = 0; row < static_cast<int>(shown.size()); ++row)
    {
        const EntityID id = shown[static_cast<std::size_t>(row)];
        const auto* nameComponent = EntityGetComponent<ECS::NameComponent>(world, id);
        const bool unnamed = nameComponent == nullptr || nameComponent->name.empty();
        const std::string name = RowName(nameComponent ? nameComponent->name : std::string(), unnamedCount);
        const std::string idText = std::to_string(id.Id);

        if (unnamed)
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.6f, 0.5f, 0.0f, 1.0f));
        // The id after ## is not displayed; it keeps rows of the same name apart for ImGui.
        const bool open = ImGui::TreeNode((name + "##" + idText).c_str());
        if (unnamed)
            ImGui::PopStyleColor();

        // Source and target both attach to the last item, so no other widget may come between the
        // tree node and them.
        if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoDisableHover |
                                       ImGuiDragDropFlags_SourceNoHoldToOpenOthers))
        {
            dragging = true;
            ImGui::SetDragDropPayload(ReorderPayload, &row, sizeof(int));
            ImGui::Text("Reordering \"%s\"", name.c_str());
            ImGui::EndDragDropSource();
        }
        if (ImGui::BeginDragDropTarget())
        {
            // AcceptBeforeDelivery yields the payload while the button is still held, so rows move
            // during the drag.
            if (const ImGuiPayload* payload =
                    ImGui::AcceptDragDropPayload(ReorderPayload, ImGuiDragDropFlags_AcceptBeforeDelivery))
            {
                source = *static_cast<const int*>(payload->Data);
                destination = row;
            }
            ImGui::EndDragDropTarget();
        }

        if (open)
        {
            ImGui::TextUnformatted(("ID: " + idText).c_str());
            DrawComponents(world, id);
            ImGui::TreePop();
        }
    }

    // The dragged row follows the mouse one row at a time.
    const int rows = static_cast<int>(shown.size());
    if (source >= 0 && destination >= 0 && source < rows && destination < rows)
    {
        std::swap(shown[static_cast<std::size_t>(source)], shown[static_cast<std::size_t>(destination)]);
        // A target above the dragged row reads the payload before the source sets it again, so it
        // must hold the new index. Dragging C of A, B, C over B swaps 2 and 1 and stores 1; over
        // A, the next swap is then 1 and 0, giving C, A, B.
        if (const ImGuiPayload* payload = ImGui::GetDragDropPayload(); payload && payload->Data)
            *static_cast<int*>(payload->Data) = destination;
    }
    if (dragging && !ImGui::IsMouseDown(ImGuiMouseButton_Left))
        dragging = false;
}
