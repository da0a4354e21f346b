#include "assets/ScenePreset.h"

#include <cmath>

#include "engine/LogSystem.h"

#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    void ScenePreset::RemoveEntity(std::size_t position)
    {
        if (position < entities.size())
            entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(position));
    }

    void ScenePreset::UpdateTransforms()
    {
        struct Entry
        {
            std::uint64_t position;
            Transform* transform;
        };
        const std::uint64_t count = entities.size();
        std::vector<Entry> work;
        for (std::uint64_t i = 0; i < count; ++i)
        {
            Transform* transform = entities[i].GetComponent<Transform>();
            if (transform == nullptr)
                continue;
            transform->dirty = true;
            if (transform->parent.Id == i)
                transform->parent = EntityID::Invalid();
            work.push_back(Entry{i, transform});
        }

        std::vector<Transform*> byPosition(count, nullptr);
        for (const Entry& entry : work)
            byPosition[entry.position] = entry.transform;
        // Each transform is computed below its whole line of ancestors (siblings included);
        // lines that end in a cycle or at an archetype without a transform are left as they are.
        for (const Entry& entry : work)
        {
            std::vector<Transform*> line{entry.transform};
            bool reachesRoot = true;
            while (reachesRoot && line.back()->parent.Id < count)
            {
                Transform* parent = byPosition[line.back()->parent.Id];
                reachesRoot = parent != nullptr && line.size() <= count;
                line.push_back(parent);
            }
            if (!reachesRoot)
                continue;
            TransformSystem::UpdateChain(std::vector<Transform*>(line.rbegin(), line.rend()));
        }
    }

    bool RepairNonFiniteTransform(const std::string& asset, const std::string& entity, Archetype& archetype)
    {
        std::string replaced;
        const auto repair = [&replaced](float& value, float neutral, const char* what)
        {
            if (std::isfinite(value))
                return;
            value = neutral;
            replaced += (replaced.empty() ? "" : ", ") + std::string(what);
        };
        for (Component* component : archetype.components)
        {
            auto* transform = dynamic_cast<Transform*>(component);
            if (transform == nullptr)
                continue;
            repair(transform->position.x, 0.0f, "position x");
            repair(transform->position.y, 0.0f, "position y");
            repair(transform->position.z, 0.0f, "position z");
            repair(transform->scale.x, 1.0f, "scale x");
            repair(transform->scale.y, 1.0f, "scale y");
            repair(transform->rotation, 0.0f, "rotation");
            repair(transform->globalPosition.x, 0.0f, "globalPosition x");
            repair(transform->globalPosition.y, 0.0f, "globalPosition y");
            repair(transform->globalPosition.z, 0.0f, "globalPosition z");
            repair(transform->globalScale.x, 1.0f, "globalScale x");
            repair(transform->globalScale.y, 1.0f, "globalScale y");
            repair(transform->globalRotation, 0.0f, "globalRotation");
            transform->dirty = true;
        }
        if (replaced.empty())
            return false;
        LogWarning("%s: the Transform of %s holds numbers that are not finite (%s); they read as 0 (a scale as 1)",
                   asset.c_str(), entity.c_str(), replaced.c_str());
        return true;
    }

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
