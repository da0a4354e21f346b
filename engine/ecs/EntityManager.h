#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/ecs/Component.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/EntityID.h"

namespace ECS
{
    struct Archetype;
    struct ScenePreset;
}

// One slot of a world: a live slot holds its entity's id; a dead slot holds index 0xFFFFFFFF and
// the version its next entity will carry.
struct EntityRecord
{
    EntityID id;
    std::uint32_t mask = 0;
};

// Raw storage for the components of one type, one element per entity index.
class ComponentPool
{
public:
    explicit ComponentPool(const ECS::ComponentInfo& info);
    ~ComponentPool();
    ComponentPool(const ComponentPool&) = delete;
    ComponentPool& operator=(const ComponentPool&) = delete;

    void* Element(std::uint32_t index) const { return data + static_cast<std::size_t>(index) * info.size; }

    ECS::ComponentInfo info; // the type's record; info.size is the stride
    std::byte* data;
};

// One world of entities: records, free slots (oldest freed reused first) and one pool per
// component type. A world holds at most 4096 entities.
class EntityManager
{
public:
    static constexpr std::uint32_t MaxEntities = 4096;

    EntityManager() = default;
    EntityManager(const EntityManager& source);
    EntityManager(EntityManager&& source) noexcept;
    EntityManager& operator=(const EntityManager& source);
    // A world with one entity per archetype of the preset, in order; every EntityID property that a
    // component type declares itself is reset, then each Transform's parent position in the preset
    // becomes the parent entity (a link that is circular or names no Transform is dropped, with a
    // warning).
    // Defined with the content types (assets/EntityManagerInstantiate.cpp).
    explicit EntityManager(const ECS::ScenePreset& preset);
    // Releases the components still attached (each type's destroy operation) without reaching
    // into any other world, then frees the pools.
    ~EntityManager();

    // The active world: the running scene. Lives until process exit.
    static EntityManager& Active();

    EntityID CreateEntity();
    void DestroyEntity(EntityID id);
    // The invalid id's index is beyond every world, and a dead record's id never equals a live one.
    bool IsLive(EntityID id) const
    {
        const std::uint32_t index = id.Index();
        return index < records.size() && records[index].id == id;
    }

    void* GetComponentSlot(EntityID id, int componentId);
    bool HasComponent(EntityID id, int componentId) const
    {
        return IsLive(id) && (records[id.Index()].mask & MaskBit(componentId)) != 0;
    }
    ECS::Component* GetComponent(EntityID id, int componentId, bool warn);
    // Runs the component's destroy operation, clears its owner and the mask bit. A removed Transform
    // first leaves the hierarchy: its children become roots (kept in place) instead of being destroyed.
    void RemoveComponent(EntityID id, int componentId);

    // Appends one new entity per source record (dead records give entities without components);
    // parent links between the copied entities are kept.
    void CopyEntitiesFrom(const EntityManager& source);
    // Copies the source's live entities into the active world, parent links between them kept;
    // returns the new ids in order.
    static std::vector<EntityID> AppendToActive(const EntityManager& source);

    // A new entity named after the archetype, with copies of its components and of the components
    // of its direct base that it lacks.
    EntityID InstantiateArchetype(const ECS::Archetype& archetype);

    // Archetype instancing: a new entity named `name` with copies of `components` (each placed by its
    // reflected type), then the components of `baseComponents` whose type it does not have yet.
    EntityID InstantiateComponents(const std::string& name, const std::vector<ECS::Component*>& components,
                                   const std::vector<ECS::Component*>* baseComponents);
    // Building from a scene preset: every EntityID property a component type declares itself is reset.
    void ClearEntityIdProperties(EntityID id);

    // On the active world.
    static void Destroy(EntityID id);
    static EntityID FindEntityByName(const std::string& name);
    // The named archetype asset instantiated, its script started; invalid when the asset is
    // missing or no archetype.
    static EntityID Instantiate(const std::string& assetName);

    template <typename T>
    static bool HasComponent(EntityManager& world, EntityID id)
    {
        return world.HasComponent(id, ECS::ComponentId<T>());
    }

    // A fresh default T attached to the entity; an existing T is removed first. Null for a dead id.
    template <typename T>
    static T* AddComponent(EntityManager& world, EntityID id)
    {
        const int componentId = ECS::ComponentId<T>();
        if (world.HasComponent(id, componentId))
            world.RemoveComponent(id, componentId);
        void* slot = world.GetComponentSlot(id, componentId);
        if (slot == nullptr)
            return nullptr;
        T* component = new (slot) T();
        component->owner = id;
        world.SetMaskBit(id.Index(), componentId);
        return component;
    }

    // The component of entity index i and type n: element i of pool n. The caller has checked the mask bit.
    void* ElementAt(std::uint32_t index, int componentId) const
    {
        return pools[static_cast<std::size_t>(componentId)]->Element(index);
    }
    template <typename T>
    T* TypedElementAt(std::uint32_t index, int componentId) const
    {
        return reinterpret_cast<T*>(poolData[static_cast<std::size_t>(componentId)]) + index;
    }

    const std::vector<EntityRecord>& Records() const { return records; }

    // The indices whose mask holds a component type, one bit each, kept with the masks: a view
    // walks the holders of its rarest type instead of every record.
    static constexpr std::uint32_t HolderWords = MaxEntities / 64;
    std::uint32_t HolderCount(int componentId) const { return holders[Slot(componentId)].count; }
    const std::uint64_t* HolderBits(int componentId) const { return holders[Slot(componentId)].bits; }
    // The first index from `from` on, below `end`, whose bit is set; `end` when there is none.
    static std::uint32_t NextHolder(const std::uint64_t* bits, std::uint32_t from, std::uint32_t end)
    {
        if (from >= end)
            return end;
        std::uint32_t word = from >> 6;
        std::uint64_t rest = bits[word] & (~0ull << (from & 63));
        const std::uint32_t lastWord = (end - 1) >> 6;
        while (rest == 0)
        {
            if (++word > lastWord)
                return end;
            rest = bits[word];
        }
        const std::uint32_t index = (word << 6) + static_cast<std::uint32_t>(std::countr_zero(rest));
        return index < end ? index : end;
    }

    // The mask bit of a component id; ids outside 0..31 raise "invalid bitset position".
    static std::uint32_t MaskBit(int componentId)
    {
        if (componentId < 0 || componentId >= 32)
            ThrowBadBit();
        return 1u << componentId;
    }

    // The owner warnings of EntityGetComponent (cold path).
    static void WarnOwner(const ECS::Component& component, EntityID id, int componentId);

private:
    struct Holders
    {
        std::uint64_t bits[HolderWords]{};
        std::uint32_t count = 0;
    };

    [[noreturn]] static void ThrowBadBit();
    // Validated like MaskBit.
    static std::size_t Slot(int componentId)
    {
        MaskBit(componentId);
        return static_cast<std::size_t>(componentId);
    }
    // Every change of a record's mask goes through these, so the holder bits always mirror the masks.
    void SetMaskBit(std::uint32_t index, int componentId)
    {
        const std::uint32_t bit = MaskBit(componentId);
        EntityRecord& record = records[index];
        if (record.mask & bit)
            return;
        record.mask |= bit;
        Holders& held = holders[static_cast<std::size_t>(componentId)];
        held.bits[index >> 6] |= 1ull << (index & 63);
        ++held.count;
    }
    void ClearMask(std::uint32_t index);
    void ClearMaskBit(std::uint32_t index, int componentId);
    ComponentPool* PoolFor(int componentId);
    void CopyComponents(const EntityManager& source, std::uint32_t sourceIndex, EntityID target);
    // After copying entities from `source`: each copy's Transform parent names the copy of its
    // source parent (children sets rebuilt). A parent that was not copied is dropped when the
    // worlds differ and kept when a world copies into itself.
    void RelinkCopiedTransforms(const EntityManager& source,
                                const std::vector<std::pair<EntityID, EntityID>>& sourceToCopy);
    void AttachCopy(EntityID target, const ECS::Component& source, int componentId);
    void ReleaseAll();

    std::vector<EntityRecord> records;
    std::deque<std::uint32_t> freeIndices;
    std::vector<std::unique_ptr<ComponentPool>> pools;
    std::vector<std::byte*> poolData; // pools[n]->data, one indirection less on the typed paths
    std::array<Holders, 32> holders{};
};

// The entity's T, or null for a dead id or a missing component. A component whose owner field
// does not hold the id is still returned, after a warning. Forced inline: views call it per entity.
template <typename T>
[[gnu::always_inline]] inline T* EntityGetComponent(EntityManager& world, EntityID id)
{
    const int componentId = ECS::ComponentId<T>();
    if (!world.HasComponent(id, componentId))
        return nullptr;
    T* component = world.TypedElementAt<T>(id.Index(), componentId);
    if (component->owner != id) [[unlikely]]
        EntityManager::WarnOwner(*component, id, componentId);
    return component;
}
