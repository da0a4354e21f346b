// The AI layer's readers of outside files: behaviour trees and the nav meshes stored in scenes.
#include <cstdint>
#include <exception>
#include <vector>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "ai/BehaviorTree.h"
#include "ai/NavMesh.h"
#include "ai/PathFinding.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/PresetLoader.h"
#include "engine/LogSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/reflection/Database.h"
#include "fuzz/entries/FuzzEntries.h"

using json = nlohmann::json;

namespace
{
    // Every value of the document whose "Type" is "NavMesh": a whole scene, or one component.
    std::vector<const json*> NavMeshEnvelopes(const json& document)
    {
        std::vector<const json*> found;
        std::vector<const json*> pending{&document};
        while (!pending.empty())
        {
            const json* value = pending.back();
            pending.pop_back();
            if (value->is_object())
            {
                const auto type = value->find("Type");
                if (type != value->end() && type->is_string() && type->get_ref<const std::string&>() == "NavMesh")
                {
                    found.push_back(value);
                    continue;
                }
                for (const auto& item : value->items())
                    pending.push_back(&item.value());
            }
            else if (value->is_array())
                for (const json& item : *value)
                    pending.push_back(&item);
        }
        return found;
    }

    // Places to search from and to: the origin and the first and last nodes' centres.
    std::vector<glm::vec2> Places(const ECS::NavMeshComponent& mesh)
    {
        std::vector<glm::vec2> places = {{0.0f, 0.0f}};
        if (!mesh.Data.empty())
        {
            places.push_back(mesh.Data.front().WorldCoordinates);
            places.push_back(mesh.Data[mesh.Data.size() / 2].WorldCoordinates);
            places.push_back(mesh.Data.back().WorldCoordinates);
        }
        return places;
    }

    // The search as the move-to node runs it: the mesh on an entity of the active world whose
    // area holds every place.
    void SearchInWorld(const ECS::NavMeshComponent& mesh, const std::vector<glm::vec2>& places)
    {
        glm::vec2 low = places.front(), high = places.front();
        for (const glm::vec2& place : places)
        {
            low = glm::min(low, place);
            high = glm::max(high, place);
        }
        EntityManager& world = EntityManager::Active();
        const EntityID entity = world.CreateEntity();
        if (!entity.IsValid())
            return;
        auto* transform = EntityManager::AddComponent<ECS::Transform>(world, entity);
        auto* component = EntityManager::AddComponent<ECS::NavMeshComponent>(world, entity);
        if (transform != nullptr && component != nullptr)
        {
            transform->position = {low - glm::vec2(1.0f), 0.0f};
            transform->scale = high - low + glm::vec2(2.0f);
            TransformSystem::UpdateTransform(transform);
            component->Data = mesh.Data;
            component->GridSize = mesh.GridSize;
            for (bool air : {false, true})
            {
                ECS::NavNode::Link::Action firstMove{};
                AI::PathSearch::Take(world, places[1 % places.size()], places.back(), {20.0f, 40.0f}, air)
                    .Run(&firstMove);
            }
        }
        world.DestroyEntity(entity);
    }
} // namespace

namespace FuzzEntries
{
    void BehaviorTree(const std::uint8_t* data, std::size_t size)
    {
        Detail::EnsureLua();
        Detail::EnsureAssets();
        Detail::WriteInput("Content/BehaviorTrees/Input.json", data, size);
        const std::string key = ".\\content\\behaviortrees\\input.json";
        ::AssetDatabase& database = ::AssetDatabase::Get();
        database.AddFile(key);
        AssetManager& assets = AssetManager::Get();
        // Documents of other types are the reflected JSON target's.
        auto* tree = database.GetTypeString(key) == "BehaviorTree" ? static_cast<::BehaviorTree*>(assets.GetAsset(key))
                                                                   : nullptr;
        if (tree != nullptr)
        {
            // As the game and the tree editor use a tree: prepared, numbered, run, then edited.
            ::BehaviorTree::SetStepSource([] { return 0.25f; });
            tree->Init();
            for (int round = 0; round < 2; ++round)
            {
                std::uint64_t counter = 0;
                tree->AssignPriorities(tree->NodeAt(tree->Entry.Entry), counter);
                for (int frame = 0; frame < 4; ++frame)
                {
                    // A blackboard value of the wrong kind raises; the behaviour system logs it per frame.
                    try
                    {
                        tree->Tick();
                    }
                    catch (const std::exception& e)
                    {
                        LogError("Behavior tree failed: %s", e.what());
                    }
                }
                tree->RemoveNode(0);
                tree->RemoveNode(static_cast<std::int64_t>(tree->Nodes.size()) - 1);
                tree->RemoveNode(tree->Entry.Entry);
            }
            for (BehaviorNode* node : tree->Nodes)
                if (node != nullptr)
                    node->Cleanup();
            ::BehaviorTree::SetStepSource({});
        }
        assets.UnloadAll();
    }

    void NavMesh(const std::uint8_t* data, std::size_t size)
    {
        Detail::EnsureAssets(); // the preset loader notes on the asset manager what it skips
        const json document = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
        if (document.is_discarded())
            return;
        const Reflection::TypeInfo& type = Reflection::Database::GetType<ECS::NavMeshComponent>();
        for (const json* envelope : NavMeshEnvelopes(document))
        {
            ECS::NavMeshComponent mesh;
            PresetLoader::LoadValue("input.json", *envelope, &mesh, type);
            const std::vector<glm::vec2> places = Places(mesh);
            for (const glm::vec2& place : places)
                for (bool air : {false, true})
                    ECS::FindClosestNavNode(mesh, place, air);

            // The search over the nodes alone, between the first and the last node, with room everywhere.
            for (bool air : {false, true})
            {
                const AI::NavGraph graph = AI::NavGraph::From(
                    mesh.Data, [air](const ECS::NavNode& node) { return (node.NodeType == ECS::NavNode::Air) == air; });
                if (graph.nodes.empty())
                    continue;
                ECS::NavNode::Link::Action firstMove{};
                ECS::FindPathAStar(
                    graph.nodes.front().coordinates, graph.nodes.back().coordinates, graph,
                    [](const glm::vec2&) { return true; }, &firstMove);
            }
            SearchInWorld(mesh, places);
        }
    }
} // namespace FuzzEntries
