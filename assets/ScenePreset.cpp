/*
 * Edits the entity list of a scene preset while keeping its parent links right: a link is a plain
 * index into that list, so an insert or a removal can shift it. Orphaning or relinking a child
 * also rewrites its local placement so that it stays put in the world. That needs current world
 * values, so UpdateTransforms runs first, and it in turn follows the loop-free links from
 * ParentPositions. Separate from the list edits are the replacement of non-finite numbers in an
 * archetype's Transforms and the reflection records of the preset types.
 */
#include "assets/ScenePreset.h"

#include <algorithm>
#include <cmath>

#include <glm/matrix.hpp>

#include "engine/LogSystem.h"

#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    namespace
    {
        // The first Transform among the archetype's own components: a base archetype's belongs to
        // its asset, which no scene edit may change.
        Transform* OwnTransform(const Archetype& archetype)
        {
            for (Component* component : archetype.components)
                if (auto* transform = dynamic_cast<Transform*>(component))
                    return transform;
            return nullptr;
        }

        void Place(Transform& transform, const glm::vec3& position, const glm::vec2& scale, float rotation)
        {
            transform.position = position;
            transform.scale = scale;
            transform.rotation = rotation;
            transform.dirty = true;
        }
    }

    // To undo a removal, the caller needs a copy of the archetype taken beforehand as well as the
    // returned links, since InsertEntity takes both. A position past the end changes nothing and
    // returns an empty list.
    std::vector<ScenePreset::ChildLink> ScenePreset::RemoveEntity(std::size_t position)
    {
        if (position >= entities.size())
            return {};
        const std::uint64_t count = entities.size();
        UpdateTransforms(); // the children keep the world placement they have now
        std::vector<ChildLink> children;
        for (std::size_t i = 0; i < entities.size(); ++i)
        {
            Transform* transform = OwnTransform(entities[i]);
            if (transform == nullptr || i == position || transform->parent.Id >= count)
                continue;
            // Only values below the old count get here, so those that mean "no parent" are not
            // renumbered. With five entities and 2 removed, a link to 4 becomes 3 and a link to 1
            // stays.
            if (transform->parent.Id > position)
                --transform->parent.Id;
            else if (transform->parent.Id == position)
            {
                // Taken before Place overwrites the local values. The child's index is already the
                // one after the erase: with 2 removed, a child at 3 is noted as 2 and one at 1 as
                // 1.
                children.push_back({i > position ? i - 1 : i, position, transform->position, transform->scale,
                                    transform->rotation});
                // A root's local placement is its world placement, so the global values become the
                // local ones.
                Place(*transform, transform->globalPosition, transform->globalScale, transform->globalRotation);
                transform->parent = EntityID::Invalid();
            }
        }
        entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(position));
        return children;
    }

    void ScenePreset::InsertEntity(std::size_t position, const Archetype& entity, const std::vector<ChildLink>& children)
    {
        position = std::min(position, entities.size());
        const std::uint64_t count = entities.size();
        // Links shift before the insert, so the new archetype's own parent is left alone: it must
        // already be an index into the list as it stands afterwards. Inserting at 2 turns a link
        // to 2 into 3 and leaves a link to 1.
        for (Archetype& other : entities)
            if (Transform* transform = OwnTransform(other); transform != nullptr && transform->parent.Id < count &&
                                                            transform->parent.Id >= position)
                ++transform->parent.Id;
        entities.insert(entities.begin() + static_cast<std::ptrdiff_t>(position), entity);
        for (const ChildLink& link : children)
        {
            // Reverses the index noted by RemoveEntity: for position 2, child 2 goes back to 3 and
            // child 1 stays 1.
            const std::size_t child = link.child >= position ? link.child + 1 : link.child;
            if (child >= entities.size())
                continue;
            if (Transform* transform = OwnTransform(entities[child]))
            {
                Place(*transform, link.position, link.scale, link.rotation);
                // Uses the clamped position, where the entity really landed; link.parent is not
                // read.
                transform->parent = EntityID(position);
            }
        }
    }

    std::vector<std::uint64_t> ScenePreset::ParentPositions() const
    {
        const std::uint64_t count = entities.size();
        std::vector<std::uint64_t> stored(count, NoParent);
        for (std::uint64_t i = 0; i < count; ++i)
            if (const Transform* transform = entities[i].GetComponent<Transform>())
                if (transform->parent.Id < count && transform->parent.Id != i &&
                    entities[transform->parent.Id].GetComponent<Transform>() != nullptr)
                    stored[i] = transform->parent.Id;
        // The links of a loop of parents have no root: each entity on it is a root instead (a line
        // that runs into the loop then ends there).
        std::vector<std::uint64_t> parents = stored;
        // Walks `stored`, not `parents`, so that cutting one link does not hide the loop from its
        // other members. With links 0 to 1, 1 to 2 and 2 to 1, entities 1 and 2 come back to
        // themselves and become roots, while 0 keeps parent 1. The step limit ends the walk from
        // 0, which would circle without end.
        for (std::uint64_t i = 0; i < count; ++i)
        {
            std::uint64_t at = stored[i];
            for (std::uint64_t steps = 0; at != NoParent && at != i && steps < count; ++steps)
                at = stored[at];
            if (at == i)
                parents[i] = NoParent;
        }
        return parents;
    }

    bool ScenePreset::SetParent(std::size_t child, EntityID parent)
    {
        Transform* transform = child < entities.size() ? OwnTransform(entities[child]) : nullptr;
        if (transform == nullptr)
            return false;
        const Transform* parentTransform = nullptr;
        if (parent.IsValid())
        {
            if (parent.Id >= entities.size() || parent.Id == child)
                return false;
            parentTransform = entities[parent.Id].GetComponent<Transform>();
            if (parentTransform == nullptr)
                return false;
            const std::vector<std::uint64_t> parents = ParentPositions();
            // Meeting the child on the way up from the new parent means the link would close a
            // loop. The walk ends because ParentPositions has cut the loops already stored.
            for (std::uint64_t at = parent.Id; at != NoParent; at = parents[at])
                if (at == child)
                    return false;
        }
        // Must come before the reads below: it refreshes the child's global values and the
        // parent's worldMatrix.
        UpdateTransforms();
        glm::vec3 position = transform->globalPosition;
        glm::vec2 scale = transform->globalScale;
        float rotation = transform->globalRotation;
        if (parentTransform != nullptr)
        {
            const glm::mat4 inverse = glm::inverse(parentTransform->worldMatrix);
            position = glm::vec3(inverse * glm::vec4(position, 1.0f));
            // The child's world x axis with w = 0, so the parent's translation drops out. Under an
            // unscaled parent turned by 90 degrees, a child at 90 degrees in the world gets a
            // local rotation of 0.
            const glm::vec4 direction = inverse * glm::vec4(std::cos(rotation), std::sin(rotation), 0.0f, 0.0f);
            rotation = std::atan2(direction.y, direction.x);
            // A world scale of 6 under a parent scale of 2 becomes 3. Where the parent's scale is
            // 0 the division is impossible, so the child's local value stays.
            for (int axis = 0; axis < 2; ++axis)
                scale[axis] = parentTransform->globalScale[axis] != 0.0f ? scale[axis] / parentTransform->globalScale[axis]
                                                                          : transform->scale[axis];
        }
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(rotation))
            return false; // a parent squashed to nothing: no placement keeps the child where it is
        Place(*transform, position, scale, rotation);
        transform->parent = parent.IsValid() ? EntityID(parent.Id) : EntityID::Invalid();
        return true;
    }

    void ScenePreset::UpdateTransforms()
    {
        const std::uint64_t count = entities.size();
        std::vector<Transform*> byPosition(count, nullptr);
        for (std::uint64_t i = 0; i < count; ++i)
        {
            Transform* transform = entities[i].GetComponent<Transform>();
            if (transform == nullptr)
                continue;
            transform->dirty = true;
            // Clears a self-link in the Transform itself; longer loops are cut only in the list
            // from ParentPositions and keep their stored links.
            if (transform->parent.Id == i)
                transform->parent = EntityID::Invalid();
            byPosition[i] = transform;
        }
        // The lines the game builds: each transform is computed below its whole line of ancestors.
        const std::vector<std::uint64_t> parents = ParentPositions();
        std::vector<Transform*> line;
        for (std::uint64_t i = 0; i < count; ++i)
        {
            if (byPosition[i] == nullptr)
                continue;
            line.clear();
            // Ends, and pushes no null, because ParentPositions returns no loops and only parents
            // that have a Transform.
            for (std::uint64_t at = i; at != NoParent; at = parents[at])
                line.push_back(byPosition[at]);
            // Reversed to run from the root down: with 5 under 2 under 0, the walk collects 5, 2,
            // 0 and hands over 0, 2, 5.
            TransformSystem::UpdateChain(std::vector<Transform*>(line.rbegin(), line.rend()));
        }
    }

    // The text in `replaced` is both the warning's list and the result: empty means false. A NaN
    // rotation and an infinite globalScale y give one warning with "rotation, globalScale y".
    bool RepairNonFiniteTransform(const std::string& asset, const std::string& entity, Archetype& archetype)
    {
        std::string replaced;
        const auto repair = [&replaced](float& value, float neutral, const std::string& what)
        {
            if (std::isfinite(value))
                return;
            value = neutral;
            replaced += (replaced.empty() ? "" : ", ") + what;
        };
        // The local values and their stored world copies are repaired alike, each named as stored.
        const auto repairPlace = [&repair](glm::vec3& position, glm::vec2& scale, float& rotation,
                                           const std::string& prefix)
        {
            const auto name = [&prefix](const char* local, const char* global)
            { return prefix.empty() ? std::string(local) : prefix + global; };
            repair(position.x, 0.0f, name("position", "Position") + " x");
            repair(position.y, 0.0f, name("position", "Position") + " y");
            repair(position.z, 0.0f, name("position", "Position") + " z");
            repair(scale.x, 1.0f, name("scale", "Scale") + " x");
            repair(scale.y, 1.0f, name("scale", "Scale") + " y");
            repair(rotation, 0.0f, name("rotation", "Rotation"));
        };
        // Covers each Transform in the archetype's own list, not just the first as OwnTransform
        // does.
        for (Component* component : archetype.components)
        {
            auto* transform = dynamic_cast<Transform*>(component);
            if (transform == nullptr)
                continue;
            repairPlace(transform->position, transform->scale, transform->rotation, "");
            repairPlace(transform->globalPosition, transform->globalScale, transform->globalRotation, "global");
            transform->dirty = true;
        }
        if (replaced.empty())
            return false;
        LogWarning("%s: the Transform of %s holds numbers that are not finite (%s); they read as 0 (a scale as 1)",
                   asset.c_str(), entity.c_str(), replaced.c_str());
        return true;
    }

    // SceneSystem::LoadScene compares a scene's type string with "ScenePreset" too, so consider
    // both places when renaming.
    void RegisterPresetTypes()
    {
        Reflection::AutoTypeRegister<Archetype>("Archetype")
            .AddProperty("BaseArchetype", &Archetype::BaseArchetype)
            .AddProperty("components", &Archetype::components)
            .AddProperty("name", &Archetype::name);
        Reflection::AutoTypeRegister<ScenePreset>("ScenePreset")
            .AddProperty("Folders", &ScenePreset::Folders)
            .AddProperty("entities", &ScenePreset::entities);
    }
}
