#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "assets/Archetype.h"
#include "engine/ecs/EntityManager.h"

namespace ECS
{
    // The content of one scene file: one archetype per entity, in entity order. Inside a preset a
    // Transform's parent holds the position of the parent archetype in `entities` (the invalid id,
    // or any value past the list, for none); the game builds its worlds with the same links.
    struct ScenePreset
    {
        struct Folder
        {
            std::string name;
            std::vector<std::uint64_t> values;
        };

        std::vector<Folder> Folders;
        std::vector<Archetype> entities;

        // A child's own Transform as it was before its parent left the preset.
        struct ChildLink
        {
            std::size_t child;    // the child's position once the parent is gone
            std::uint64_t parent; // the parent's position while it was there
            glm::vec3 position;
            glm::vec2 scale;
            float rotation;
        };

        // Takes the entity out. Links to later entities follow them; its children stay where they
        // stand as roots, and are returned so that InsertEntity can link them again.
        std::vector<ChildLink> RemoveEntity(std::size_t position);
        // Puts an entity in at `position` (a position past the end appends); links to it and to later
        // entities follow. Then the children taken from it when it was removed are its again.
        void InsertEntity(std::size_t position, const Archetype& entity, const std::vector<ChildLink>& children = {});
        // Links the entity's own Transform to the entity at `parent` (the invalid id: none), keeping
        // where it stands in the world. False (nothing changes) when it has no Transform of its own, or
        // the parent is itself, one of its descendants, or no entity with a Transform.
        bool SetParent(std::size_t child, EntityID parent);
        // Each entity's parent position, or NoParent: for no Transform, no parent, a position past the
        // list, a parent without a Transform and a circular line of parents alike.
        std::vector<std::uint64_t> ParentPositions() const;
        static constexpr std::uint64_t NoParent = ~0ull;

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
