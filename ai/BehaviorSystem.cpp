#include "ai/BehaviorSystem.h"

#include <exception>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorTree.h"
#include "ai/MoveToNode.h"
#include "assets/AssetManager.h"
#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "scripting/Script.h"

namespace
{
    Script* LoadScript(const char* name)
    {
        return static_cast<Script*>(AssetManager::Get().GetAsset(name));
    }

    // A tree's first visit from a component (or a new tree on a started one): prepared again and,
    // unless a live entity already owns it (a tree shared by several components keeps the first
    // one), owned by this entity.
    void Prepare(ECS::BehaviorComponent& component, EntityID entity, EntityManager& world)
    {
        BehaviorTree& tree = *component.Tree;
        tree.Init();
        if (!tree.Owner.IsValid() || !world.IsLive(tree.Owner))
            tree.Owner = entity;
        component.Started = true;
        component.PreparedTree = component.Tree;
    }
}

BehaviorSystem::BehaviorSystem() : SystemSingleton("Behavior System") {}

bool BehaviorSystem::Startup()
{
    LogicNodesScript = LoadScript("LogicNodes.lua");
    ConditionsScript = LoadScript("BehaviorConditions.lua");
    ServicesScript = LoadScript("BehaviorServices.lua");
    return true;
}

void BehaviorSystem::Update()
{
    EntityManager& world = EntityManager::Active();
    for (const EntityID entity : ECS::View<ECS::BehaviorComponent>(world))
    {
        ECS::BehaviorComponent* component = EntityGetComponent<ECS::BehaviorComponent>(world, entity);
        if (component == nullptr || component->Tree == nullptr)
            continue; // a component without a tree is skipped alone
        try
        {
            if (!component->Started || component->PreparedTree != component->Tree)
                Prepare(*component, entity, world);
            BehaviorTree& tree = *component->Tree;
            if (!tree.Owner.IsValid())
                tree.Owner = entity;
            tree.Tick();
        }
        catch (const std::exception& e)
        {
            LogError("Behavior tree of entity %u failed: %s", entity.Index(), e.what());
        }
    }
}

void BehaviorSystem::Shutdown()
{
    EntityManager& world = EntityManager::Active();
    for (const EntityID entity : ECS::View<ECS::BehaviorComponent>(world))
    {
        const ECS::BehaviorComponent* component = EntityGetComponent<ECS::BehaviorComponent>(world, entity);
        if (component == nullptr || component->Tree == nullptr)
            continue;
        for (BehaviorNode* node : component->Tree->Nodes)
            if (node != nullptr)
                node->Cleanup();
    }
    // Searches of trees that left the world with an earlier scene may still run.
    MoveToNode::WaitForAllSearches();
    LogicNodesScript = nullptr;
    ConditionsScript = nullptr;
    ServicesScript = nullptr;
}
