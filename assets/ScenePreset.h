#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assets/Archetype.h"
#include "engine/ecs/EntityManager.h"

namespace ECS
{
    // The content of one scene file: one archetype per entity, in entity order. Inside a preset a
    // Transform's parent holds the position of the parent archetype in `entities`.
    struct ScenePreset
    {
        struct Folder
        {
            std::string name;
            std::vector<std::uint64_t> values;
        };

        std::vector<Folder> Folders;
        std::vector<Archetype> entities;

        void RemoveEntity(std::size_t position);
        // Recomputes the preset's transforms along their parent positions, for previews.
        void UpdateTransforms();
    };

    // Values of the archetype's own Transforms that are not finite numbers (a file may hold "NaN"
    // or "-Infinity") become neutral ones (0, and 1 for a scale), with one warning naming the entity
    // and the values. The asset is named in the warning. True when something was replaced.
    bool RepairNonFiniteTransform(const std::string& asset, const std::string& entity, Archetype& archetype);

    // Runs on each entity `EntityManager::Instantiate` made, before it returns: the program starts
    // its script there, so its onStart has run when the call returns.
    void SetInstantiatedHook(std::function<void(EntityManager& world, EntityID entity)> hook);

    // The reflection of "Archetype" and "ScenePreset".
    void RegisterPresetTypes();
}

REFLECT_TYPE_NAME(struct, ECS::ScenePreset)
REFLECT_TYPE_NAME(struct, ECS::ScenePreset::Folder)
