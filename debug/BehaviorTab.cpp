/*
 * Lists the active world's entities that have a behaviour component as foldable nodes titled with
 * their id. An open node shows its tree's running nodes as one line of text, which DrawTab gets
 * anew from ActivePath on every draw.
 */
#include "debug/BehaviorTab.h"

#include <imgui.h>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorNode.h"
#include "ai/BehaviorTree.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"

std::string BehaviorTab::ActivePath(const BehaviorTree& tree)
{
    std::string path;
    for (std::int64_t index : tree.ActiveNodes)
    {
        if (index < 0 || index >= static_cast<std::int64_t>(tree.Nodes.size()))
            continue;
        const BehaviorNode* node = tree.Nodes[static_cast<std::size_t>(index)];
        if (node != nullptr)
            path += " -> " + node->Name;
    }
    return path;
}

void BehaviorTab::DrawTab()
{
    EntityManager& world = EntityManager::Active();
    ECS::View<ECS::BehaviorComponent> view(world);
    for (EntityID id : view)
    {
        // A closed node returns false and pushes nothing, so it must skip the TreePop below.
        if (!ImGui::TreeNode(std::to_string(id.Id).c_str()))
            continue;
        if (const BehaviorTree* tree = view.Get<ECS::BehaviorComponent>(id)->Tree)
        {
            const std::string path = ActivePath(*tree);
            ImGui::TextUnformatted(path.c_str(), path.c_str() + path.size());
        }
        ImGui::TreePop();
    }
}
