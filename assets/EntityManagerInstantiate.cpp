// The world operations that need the content types: instancing archetypes and building a world
// from a scene preset. Declared with the world in the core, defined here so that the core
// includes nothing of the content layer.
#include <algorithm>
#include <functional>
#include <string_view>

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

namespace
{
    // "a Texture file", "a raw file" (an image, a sound): how a refusal names the kind of file a
    // name found.
    std::string KindOfArchetypeLookupFile(const std::string& type)
    {
        if (type == "Raw")
            return "a raw file";
        const bool vowel = !type.empty() && std::string_view("AEIOU").find(type.front()) != std::string_view::npos;
        return (vowel ? "an " : "a ") + type + " file";
    }
} // namespace

const ECS::Archetype* ECS::FindArchetype(const std::string& assetName, const char* action)
{
    if (assetName.empty())
    {
        LogWarning("Cannot %s \"\": the name is empty; give an archetype's file name, such as \"Crate.json\"", action);
        return nullptr;
    }
    // Every refusal is one warning of one form, "Cannot <action> <name>: <why>", whichever way the
    // name misses: no file, a file of another kind, or a file's name without its ".json".
    AssetDatabase& database = AssetDatabase::Get();
    if (database.CountMatches(assetName) == 0)
    {
        const std::size_t nameStart = assetName.find_last_of("/\\");
        const bool hasExtension =
            assetName.find('.', nameStart == std::string::npos ? 0 : nameStart + 1) != std::string::npos;
        const std::string withJson = assetName + ".json";
        const int matches = hasExtension ? 0 : database.CountMatches(withJson);
        const std::string type = matches == 1 ? database.GetTypeString(database.ResolveShorthand(withJson)) : "";
        if (matches == 1 && type != "Archetype")
            LogWarning("Cannot %s %s: %s is %s, not an archetype", action, assetName.c_str(), withJson.c_str(),
                       KindOfArchetypeLookupFile(type).c_str());
        else if (matches > 0)
            LogWarning("Cannot %s %s: no file of that name under Content or EditorAssets; a file's name ends in "
                       "\".json\" (\"%s\")",
                       action, assetName.c_str(), withJson.c_str());
        else
            LogWarning("Cannot %s %s: no file of that name under Content or EditorAssets", action, assetName.c_str());
        return nullptr;
    }
    // An archetype is asked for: a texture's description of the same name is no rival.
    const std::string key = database.ResolveShorthand(assetName, "Archetype");
    if (key.empty())
        return nullptr; // the lookup has said why (more than one file bears the name)
    if (const std::string type = database.GetTypeString(key); type != "Archetype")
    {
        LogWarning("Cannot %s %s: it is %s, not an archetype", action, assetName.c_str(),
                   KindOfArchetypeLookupFile(type).c_str());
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
