/*
 * Hands out component ids and keeps one record per component type in a table indexed by them. A
 * type first reserves its id by name, then its filled-in record is stored at that id and looked up
 * by it. One mutex guards the table and the id counter, and records leave only as copies, so a
 * growing table never invalidates what a caller holds.
 */
#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "engine/LogSystem.h"
#include "engine/ecs/ComponentInfo.h"

namespace ECS
{
    namespace
    {
        // The engine's fixed component ids, by registry name.
        constexpr std::array<std::string_view, 22> FixedIds = {
            "ECS::Transform",         "ECS::Tag",          "ECS::Graphics",
            "ECS::ScriptComponent",   "ECS::Collider",     "ECS::Physics",
            "ECS::Text",              "ECS::Button",       "ECS::Slider",
            "ECS::AudioListener",     "ECS::AudioSource",  "ECS::ReverbZone",
            "ECS::ParticleEmitter",   "ECS::BehaviorComponent", "ECS::AnimationComponent",
            "ECS::TriggerComponent",  "ECS::NameComponent", "ECS::NavMeshComponent",
            "ECS::PerceptionComponent", "ECS::Camera",     "ECS::Light",
            "ECS::Component",
        };

        struct RegistryState
        {
            std::mutex mutex;
            std::vector<ComponentInfo> records;
            std::int32_t nextFreeId = static_cast<std::int32_t>(FixedIds.size());
        };

        RegistryState& State()
        {
            static RegistryState state;
            return state;
        }
    }

    ComponentInfo ComponentRegistry::Register(const ComponentInfo& info)
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        if (info.id < 0)
            return info;
        const auto index = static_cast<std::size_t>(info.id);
        // Registering id 5 in an empty table makes six records; 0 to 4 keep the id -1 until their
        // own types register.
        if (state.records.size() < index + 1)
            state.records.resize(index + 1);
        state.records[index] = info;
        return info;
    }

    ComponentInfo ComponentRegistry::Get(int id)
    {
        auto& state = State();
        {
            std::lock_guard lock(state.mutex);
            if (id >= 0 && static_cast<std::size_t>(id) < state.records.size())
                return state.records[static_cast<std::size_t>(id)];
        }
        LogError("Component ID {%i} not in registry.", id);
        return ComponentInfo{};
    }

    // The highest registered id plus one, gaps included, not the number of registered types.
    std::size_t ComponentRegistry::Count()
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        return state.records.size();
    }

    std::int32_t ComponentRegistry::ReserveId(std::string_view name)
    {
        const auto fixed = std::find(FixedIds.begin(), FixedIds.end(), name);
        if (fixed != FixedIds.end())
            return static_cast<std::int32_t>(fixed - FixedIds.begin());
        auto& state = State();
        std::lock_guard lock(state.mutex);
        // Names outside the fixed table get 22, 23 and so on. The name is not remembered, so a
        // second call would give another id; ComponentInfoRef's static makes one call per type.
        return state.nextFreeId++;
    }
}
