#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "engine/ecs/Component.h"
#include "engine/reflection/TypeName.h"

namespace ECS
{
    // The component-type record. Operations are plain function pointers so the record stays cheap to copy.
    struct ComponentInfo
    {
        using ConstructFn = void (*)(void* storage);
        using CopyFn = void (*)(void* storage, const Component& source);
        using DestroyFn = void (*)(Component* component);

        std::int32_t id = -1;
        std::size_t size = 0;
        std::size_t alignment = 8;
        std::string name = "NULL";
        ConstructFn construct = nullptr;
        CopyFn copy = nullptr;
        DestroyFn destroy = nullptr;
    };

    // Component-type records indexed by component id.
    class ComponentRegistry
    {
    public:
        // Stores the record at its id (growing the registry with empty records) and returns it.
        static ComponentInfo Register(const ComponentInfo& info);
        // A copy of the record; an unknown id logs "Component ID {%i} not in registry." and gives the empty record.
        static ComponentInfo Get(int id);
        static std::size_t Count();

        // The id for a registry name: the fixed id of the engine's table ("ECS::Transform" 0 ...
        // "ECS::PerceptionComponent" 18, "ECS::Camera" 19, "ECS::Light" 20, "ECS::Component" 21),
        // else the next free id. Ids therefore never depend on which types were asked for first.
        static std::int32_t ReserveId(std::string_view name);
    };

    template <typename T>
    ComponentInfo MakeComponentInfo()
    {
        ComponentInfo info;
        info.id = ComponentRegistry::ReserveId(internal::GetTypeNameHelper<T>::GetTypeName());
        info.size = sizeof(T);
        info.alignment = alignof(T);
        info.name = internal::GetTypeNameHelper<T>::GetTypeName();
        info.construct = [](void* storage) { new (storage) T(); };
        info.copy = [](void* storage, const Component& source) {
            new (storage) T(static_cast<const T&>(source));
        };
        info.destroy = [](Component* component) { static_cast<T*>(component)->~T(); };
        return info;
    }

    // T's record, created and registered on first use (thread-safe), then returned by copy.
    template <typename T>
    const ComponentInfo& ComponentInfoRef()
    {
        static const ComponentInfo info = ComponentRegistry::Register(MakeComponentInfo<T>());
        return info;
    }

    template <typename T>
    ComponentInfo GetComponentInfo()
    {
        return ComponentInfoRef<T>();
    }

    // Only the id: what the hot paths need. A constant-initialised cache avoids the guard of a
    // function-local static on every call; racing first calls store the same value.
    template <typename T>
    struct ComponentIdCache
    {
        static inline std::atomic<std::int32_t> id{-1};
    };

    template <typename T>
    [[gnu::noinline]] std::int32_t FirstComponentId()
    {
        const std::int32_t id = ComponentInfoRef<T>().id;
        ComponentIdCache<T>::id.store(id, std::memory_order_relaxed);
        return id;
    }

    template <typename T>
    [[gnu::always_inline]] inline std::int32_t ComponentId()
    {
        const std::int32_t id = ComponentIdCache<T>::id.load(std::memory_order_relaxed);
        if (id < 0) [[unlikely]]
            return FirstComponentId<T>();
        return id;
    }
}
