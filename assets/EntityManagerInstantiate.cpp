// The world operations that need the content types: instancing archetypes and building a world
// from a scene preset. Declared with the world in the core, defined here so that the core
// includes nothing of the content layer.
#include <algorithm>
#include <functional>

#include "assets/Archetype.h"
#include "assets/ArchetypeLookup.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"

namespace
{
    std::function<void(EntityManager&, EntityID)>& InstantiatedHook()
    {
        static std::function<void(EntityManager&, EntityID)> hook;
        return hook;
    }
}

void ECS::SetInstantiatedHook(std::function<void(EntityManager& world, EntityID entity)> hook)
{
    InstantiatedHook() = std::move(hook);
}

EntityManager::EntityManager(const ECS::ScenePreset& preset)
{
    // A fresh world: no freed slot to reuse, so the records alone count against the limit. A scene
    // past it is reported once, not once per entity left out.
    const std::size_t kept = std::min<std::size_t>(preset.entities.size(), MaxEntities);
    if (kept < preset.entities.size())
        LogError("Cannot create entity: a world holds at most %u entities. %zu entities of the scene were left out.",
                 MaxEntities, preset.entities.size() - kept);
    std::vector<EntityID> ids;
    ids.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        ids.push_back(InstantiateArchetype(preset.entities[i]));
    for (EntityID id : ids)
        ClearEntityIdProperties(id);

    // The parent links the editor shows: a preset names a parent by its position in the list.
    const std::vector<std::uint64_t> parents = preset.ParentPositions();
    for (std::size_t i = 0; i < kept; ++i)
    {
        const ECS::Transform* stored = preset.entities[i].GetComponent<ECS::Transform>();
        if (stored == nullptr || stored->parent.Id >= kept || stored->parent.Id == i)
            continue;
        auto* transform = EntityGetComponent<ECS::Transform>(*this, ids[i]);
        ECS::Transform* parent = parents[i] < kept ? EntityGetComponent<ECS::Transform>(*this, ids[parents[i]]) : nullptr;
        if (transform == nullptr || parent == nullptr)
        {
            LogWarning("Entity %zu \"%s\" of a scene stays a root: its parent, entity %llu, %s", i,
                       preset.entities[i].name.c_str(), static_cast<unsigned long long>(stored->parent.Id),
                       parents[i] == ECS::ScenePreset::NoParent && preset.entities[stored->parent.Id].GetComponent<ECS::Transform>()
                           ? "is one of its own descendants"
                           : "has no Transform");
            continue;
        }
        transform->parent = ids[parents[i]];
        parent->children.insert(ids[i]);
    }
}

EntityID EntityManager::InstantiateArchetype(const ECS::Archetype& archetype)
{
    const ECS::Archetype* base = archetype.BaseArchetype;
    const bool useBase = base != nullptr && base != &archetype;
    return InstantiateComponents(archetype.name, archetype.components, useBase ? &base->components : nullptr);
}

const ECS::Archetype* ECS::FindArchetype(const std::string& assetName, const char* action)
{
    if (assetName.empty())
    {
        LogWarning("Cannot %s \"\": the name is empty; give an archetype's file name, such as \"Crate.json\"", action);
        return nullptr;
    }
    // An archetype is asked for: a texture's description of the same name is no rival.
    AssetDatabase& database = AssetDatabase::Get();
    const std::string key = database.ResolveShorthand(assetName, "Archetype");
    if (key.empty())
        return nullptr; // the lookup has said why
    if (database.CountMatches(key) == 0)
    {
        LogWarning("Cannot %s %s: no file of that name under Content or EditorAssets", action, assetName.c_str());
        return nullptr;
    }
    if (database.GetTypeString(key) != "Archetype")
    {
        LogWarning("Cannot %s %s: it is not an archetype", action, assetName.c_str());
        return nullptr;
    }
    return static_cast<const ECS::Archetype*>(AssetManager::Get().GetAsset(key));
}

EntityID EntityManager::Instantiate(const std::string& assetName)
{
    const ECS::Archetype* archetype = ECS::FindArchetype(assetName);
    if (archetype == nullptr)
        return EntityID::Invalid();
    EntityManager& active = Active();
    const EntityID id = active.InstantiateArchetype(*archetype);
    if (InstantiatedHook() && id != EntityID::Invalid())
        InstantiatedHook()(active, id);
    return id;
}
