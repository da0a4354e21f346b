#include "assets/ScenePreset.h"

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
