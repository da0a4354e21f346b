/*
 * Stores a world's entities as slot records and their components in one fixed block per type, with
 * the entity's slot index selecting the element. A record's mask says which components exist, and
 * a bit set and count per type mirror it, so the two must change together. Ids pair a slot with a
 * version that rises when the entity is destroyed, which makes old ids stale. Copying between
 * worlds makes the entities first and then translates the parent links from source ids to the
 * copies' ids.
 */
#include "engine/ecs/EntityManager.h"

#include <bit>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "engine/LogSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "engine/reflection/Database.h"

// Reserves raw memory for the whole world at once and constructs nothing in it. The block never
// moves, so component pointers survive the creation of further entities.
ComponentPool::ComponentPool(const ECS::ComponentInfo& info)
    : info(info), data(static_cast<std::byte*>(::operator new(EntityManager::MaxEntities * info.size,
                                                               std::align_val_t(info.alignment))))
{
}

// Gives back only the memory. The world must have run the destroy operation on the living
// components before its pools go, as ReleaseAll does.
ComponentPool::~ComponentPool() { ::operator delete(data, std::align_val_t(info.alignment)); }

EntityManager::EntityManager(const EntityManager& source) { CopyEntitiesFrom(source); }

// Component addresses stay the same, because the pools are held by pointer and only the pointers
// change hands.
EntityManager::EntityManager(EntityManager&& source) noexcept
    : records(std::move(source.records)), freeIndices(std::move(source.freeIndices)), pools(std::move(source.pools)),
      poolData(std::move(source.poolData)), holders(source.holders)
{
    // The source is left as an empty world, so its destructor finds no component to destroy. The
    // holders were copied, not moved, and would otherwise still list entities.
    source.records.clear();
    source.freeIndices.clear();
    source.pools.clear();
    source.poolData.clear();
    source.holders = {};
}

EntityManager& EntityManager::operator=(const EntityManager& source)
{
    if (this == &source)
        return *this;
    // Destroying slot by slot, rather than dropping the records, keeps the raised versions: ids
    // from before the assignment do not match the entities copied into the reused slots.
    for (std::size_t i = 0; i < records.size(); ++i)
        DestroyEntity(records[i].id);
    CopyEntitiesFrom(source);
    return *this;
}

EntityManager::~EntityManager() { ReleaseAll(); }

void EntityManager::ReleaseAll()
{
    // A Transform's destroy operation destroys its children in the active world: a world being
    // released forgets those links first so it never reaches into another world.
    const int transformId = ECS::ComponentId<ECS::Transform>();
    for (const EntityRecord& record : records)
    {
        // A freed slot carries the invalid index and has no components left.
        if (record.id.Index() == EntityID::InvalidIndex)
            continue;
        if (record.mask & MaskBit(transformId))
            static_cast<ECS::Transform*>(ElementAt(record.id.Index(), transformId))->children.clear();
        for (int bit = 0; bit < 32; ++bit)
        {
            if (record.mask & (1u << bit))
            {
                const auto& pool = pools[static_cast<std::size_t>(bit)];
                pool->info.destroy(static_cast<ECS::Component*>(pool->Element(record.id.Index())));
            }
        }
    }
}

EntityManager& EntityManager::Active()
{
    // Never destroyed: components of the active world may refer to systems that are gone at exit.
    static EntityManager* world = new EntityManager();
    return *world;
}

EntityID EntityManager::CreateEntity()
{
    // Freed slots are used before the limit is tested, so a full world can create again after a
    // destruction. The slot freed longest ago comes first.
    if (!freeIndices.empty())
    {
        const std::uint32_t index = freeIndices.front();
        freeIndices.pop_front();
        EntityRecord& record = records[index];
        // The record already holds the next version, left by DestroyEntity. Slot 5 at version 0
        // becomes version 1 when destroyed, and its next entity is index 5, version 1.
        record.id = EntityID::Make(index, record.id.Version());
        record.mask = 0;
        return record.id;
    }
    if (records.size() >= MaxEntities)
    {
        LogError("Cannot create entity: a world holds at most %u entities.", MaxEntities);
        return EntityID::Invalid();
    }
    const EntityID id = EntityID::Make(static_cast<std::uint32_t>(records.size()), 0);
    records.push_back(EntityRecord{id, 0});
    return id;
}

void EntityManager::DestroyEntity(EntityID id)
{
    if (!IsLive(id))
        return;
    const std::uint32_t index = id.Index();
    // The mask is read afresh for each bit: a destroy operation may destroy further entities.
    for (int bit = 0; bit < 32; ++bit)
    {
        const std::uint32_t remaining = records[index].mask >> bit;
        if (remaining == 0)
            break;
        // Jumps to the next component held. With mask 36 (bits 2 and 5), bit 0 moves to 2; the
        // next round starts at 3, where 36 >> 3 is 4, and moves to 5; at 6 nothing remains.
        bit += std::countr_zero(remaining);
        ComponentPool* pool = pools[static_cast<std::size_t>(bit)].get();
        auto* component = static_cast<ECS::Component*>(pool->Element(index));
        pool->info.destroy(component);
        component->owner = EntityID::Invalid();
    }
    // The mask and id stay in place until every destroy operation has run; only then does the slot
    // become free for reuse.
    ClearMask(index);
    EntityRecord& record = records[index];
    record.id = EntityID::Make(EntityID::InvalidIndex, id.Version() + 1);
    freeIndices.push_back(index);
}

// Finds a type's pool, creating it on first use. Null means the type has no registered record;
// nothing is stored for that case, so a call after its registration succeeds.
ComponentPool* EntityManager::PoolFor(int componentId)
{
    // The result is dropped: the call is here to check the id before it is used as an index.
    MaskBit(componentId);
    const auto slot = static_cast<std::size_t>(componentId);
    if (pools.size() < slot + 1)
    {
        pools.resize(slot + 1);
        poolData.resize(slot + 1, nullptr);
    }
    if (!pools[slot])
    {
        const ECS::ComponentInfo info = ECS::ComponentRegistry::Get(componentId);
        if (info.id < 0)
            return nullptr;
        pools[slot] = std::make_unique<ComponentPool>(info);
        // A second copy of the block's address, which must be kept in step with the pool.
        poolData[slot] = pools[slot]->data;
    }
    return pools[slot].get();
}

// Gives the address where the component belongs, whether or not one lives there. The caller has to
// construct it and then set the mask bit, as AttachCopy does. Null for an entity that is not live
// or a type without a record.
void* EntityManager::GetComponentSlot(EntityID id, int componentId)
{
    if (!IsLive(id))
        return nullptr;
    ComponentPool* pool = PoolFor(componentId);
    return pool ? pool->Element(id.Index()) : nullptr;
}

ECS::Component* EntityManager::GetComponent(EntityID id, int componentId, bool warn)
{
    if (!HasComponent(id, componentId))
        return nullptr;
    auto* component = static_cast<ECS::Component*>(ElementAt(id.Index(), componentId));
    // A wrong owner is only logged; the component is still returned.
    if (warn && component->owner != id)
        WarnOwner(*component, id, componentId);
    return component;
}

void EntityManager::RemoveComponent(EntityID id, int componentId)
{
    if (!HasComponent(id, componentId))
        return;
    auto* component = static_cast<ECS::Component*>(ElementAt(id.Index(), componentId));
    // The Transform leaves the hierarchy while it is still alive and its links can be read; its
    // destroy operation would otherwise act on children still linked to it.
    if (componentId == ECS::ComponentId<ECS::Transform>())
        static_cast<ECS::Transform*>(component)->LeaveHierarchy();
    pools[static_cast<std::size_t>(componentId)]->info.destroy(component);
    component->owner = EntityID::Invalid();
    ClearMaskBit(id.Index(), componentId);
}

void EntityManager::ClearMaskBit(std::uint32_t index, int componentId)
{
    const std::uint32_t bit = MaskBit(componentId);
    EntityRecord& record = records[index];
    // Without this test, clearing an absent component would lower the count of holders wrongly.
    if ((record.mask & bit) == 0)
        return;
    record.mask &= ~bit;
    Holders& held = holders[static_cast<std::size_t>(componentId)];
    // One bit per entity slot, 64 to a word: slot 130 is bit 2 of word 2.
    held.bits[index >> 6] &= ~(1ull << (index & 63));
    --held.count;
}

void EntityManager::ClearMask(std::uint32_t index)
{
    // Walks a copy of the mask, dropping its lowest set bit each round, since ClearMaskBit changes
    // the record. Going through it keeps the holders in step.
    for (std::uint32_t rest = records[index].mask; rest != 0; rest &= rest - 1)
        ClearMaskBit(index, std::countr_zero(rest));
}

void EntityManager::WarnOwner(const ECS::Component& component, EntityID id, int componentId)
{
    const std::string name = ECS::ComponentRegistry::Get(componentId).name;
    if (!component.owner.IsValid())
        LogWarning("EntityGetComponent<%s>: Target component has no owner.", name.c_str());
    else
        LogWarning("EntityGetComponent<%s>: The owner of the target component (%llu) does not match with target "
                   "owner ({%llu}).",
                   name.c_str(), static_cast<unsigned long long>(component.owner.Id),
                   static_cast<unsigned long long>(id.Id));
}

void EntityManager::ThrowBadBit() { throw std::out_of_range("invalid bitset position"); }

// Copy-constructs into the target's slot, so the target must not already have this component: the
// old one would be overwritten without being destroyed.
void EntityManager::AttachCopy(EntityID target, const ECS::Component& source, int componentId)
{
    void* slot = GetComponentSlot(target, componentId);
    if (slot == nullptr)
        return;
    pools[static_cast<std::size_t>(componentId)]->info.copy(slot, source);
    SetMaskBit(target.Index(), componentId);
    // Set after the copy, which can bring along the source's owner.
    static_cast<ECS::Component*>(slot)->owner = target;
}

void EntityManager::CopyComponents(const EntityManager& source, std::uint32_t sourceIndex, EntityID target)
{
    for (int bit = 0; bit < 32; ++bit)
    {
        // Read afresh: copying into the source world itself may grow its records.
        if ((source.records[sourceIndex].mask & (1u << bit)) == 0)
            continue;
        // This reference stays good even if the target is the same world, as pools do not move
        // when records grow.
        const auto* component = static_cast<const ECS::Component*>(source.ElementAt(sourceIndex, bit));
        AttachCopy(target, *component, bit);
    }
}

void EntityManager::CopyEntitiesFrom(const EntityManager& source)
{
    // The count is taken once, so a world copied into itself does not go on to copy its own
    // copies.
    const std::size_t count = source.records.size();
    std::vector<std::pair<EntityID, EntityID>> copied;
    for (std::size_t i = 0; i < count; ++i)
    {
        // Freed source slots get an entity too, without components. In a world with no records
        // yet, each copy therefore has its source's index, with version 0.
        const EntityID id = CreateEntity();
        if (!id.IsValid())
            break;
        // Read afresh: copying into the source world itself grows its records.
        const EntityID from = source.records[i].id;
        CopyComponents(source, static_cast<std::uint32_t>(i), id);
        if (source.IsLive(from))
            copied.emplace_back(from, id);
    }
    RelinkCopiedTransforms(source, copied);
}

// Copies only live entities and returns the new ids in the source's slot order. When the active
// world is full it stops there, and those already made are still linked and returned.
std::vector<EntityID> EntityManager::AppendToActive(const EntityManager& source)
{
    EntityManager& active = Active();
    std::vector<EntityID> created;
    std::vector<std::pair<EntityID, EntityID>> copied;
    const std::size_t count = source.records.size();
    created.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const EntityID from = source.records[i].id;
        if (!source.IsLive(from))
            continue;
        const EntityID id = active.CreateEntity();
        if (!id.IsValid())
            break;
        active.CopyComponents(source, static_cast<std::uint32_t>(i), id);
        created.push_back(id);
        copied.emplace_back(from, id);
    }
    active.RelinkCopiedTransforms(source, copied);
    return created;
}

void EntityManager::RelinkCopiedTransforms(const EntityManager& source,
                                           const std::vector<std::pair<EntityID, EntityID>>& sourceToCopy)
{
    // A copied Transform's parent still names the source's entity. If parent 3 and child 7 were
    // copied as 10 and 11, looking up 3 gives 10: 11 gets parent 10 and joins its children.
    std::unordered_map<EntityID, EntityID> copyOf(sourceToCopy.begin(), sourceToCopy.end());
    std::vector<ECS::Transform*> linked;
    for (const auto& [from, copy] : sourceToCopy)
    {
        auto* transform = EntityGetComponent<ECS::Transform>(*this, copy);
        if (transform == nullptr || !transform->parent.IsValid())
            continue;
        const auto parent = copyOf.find(transform->parent);
        if (parent == copyOf.end())
        {
            // A copy within one world stays beside its source, under the same parent.
            if (&source != this)
                transform->parent = EntityID::Invalid();
            continue;
        }
        auto* parentTransform = EntityGetComponent<ECS::Transform>(*this, parent->second);
        transform->parent = parentTransform != nullptr ? parent->second : EntityID::Invalid();
        if (parentTransform == nullptr)
            continue;
        parentTransform->children.insert(copy);
        linked.push_back(transform);
    }
    // The copies computed their globals as roots; in the running world they are current at once.
    if (this != &Active())
        return;
    // A separate pass, so that all parent links are final before any global is computed.
    for (ECS::Transform* transform : linked)
    {
        transform->dirty = true;
        TransformSystem::UpdateTransform(transform);
    }
}

namespace
{
    // The concrete component type of an object, found by reflection ("Component" itself excluded).
    int ReflectedComponentId(ECS::Component* component)
    {
        const std::uint64_t baseId = Reflection::Hashing::TypeHash<ECS::Component>();
        for (auto& [id, record] : Reflection::Database::Get())
        {
            if (id == baseId || !record.isA || !record.componentId || !record.IsDerivedFrom(baseId))
                continue;
            if (record.isA(component))
                return record.componentId();
        }
        return -1;
    }
}

EntityID EntityManager::InstantiateComponents(const std::string& name, const std::vector<ECS::Component*>& components,
                                              const std::vector<ECS::Component*>* baseComponents)
{
    const EntityID id = CreateEntity();
    if (!id.IsValid())
        return id;
    // Named first, so a NameComponent among the components replaces this one, while one among the
    // base components is ignored.
    AddComponent<ECS::NameComponent>(*this, id)->name = name;
    for (ECS::Component* component : components)
    {
        const int componentId = component ? ReflectedComponentId(component) : -1;
        if (componentId < 0)
            continue;
        // A component type listed twice: the later copy replaces the former.
        if (HasComponent(id, componentId))
            RemoveComponent(id, componentId);
        AttachCopy(id, *component, componentId);
    }
    if (baseComponents)
    {
        // Base components only fill in missing types. Components Text A and Text B with base Text
        // C and Button D give Text B and Button D.
        for (ECS::Component* component : *baseComponents)
        {
            const int componentId = component ? ReflectedComponentId(component) : -1;
            if (componentId >= 0 && !HasComponent(id, componentId))
                AttachCopy(id, *component, componentId);
        }
    }
    return id;
}

// Resets the entity ids held directly as registered properties of the entity's components. Ids
// inside a property of another type, such as a container, are left as they are.
void EntityManager::ClearEntityIdProperties(EntityID id)
{
    const std::uint64_t baseId = Reflection::Hashing::TypeHash<ECS::Component>();
    const std::uint64_t entityIdType = Reflection::Hashing::TypeHash<EntityID>();
    for (auto& [typeId, record] : Reflection::Database::Get())
    {
        if (!record.componentId || !record.IsDerivedFrom(baseId))
            continue;
        const int componentId = record.componentId();
        if (!HasComponent(id, componentId))
            continue;
        for (const Reflection::Property& property : record.properties)
        {
            // An unregistered property type raises "Reflected Type Not Found".
            if (Reflection::Database::GetType(property.typeId).id != entityIdType)
                continue;
            auto* component = reinterpret_cast<std::byte*>(GetComponent(id, componentId, true));
            *reinterpret_cast<EntityID*>(component + property.offset) = EntityID::Invalid();
        }
    }
}

void EntityManager::Destroy(EntityID id) { Active().DestroyEntity(id); }

// Searches the active world's named entities one by one. Names need not be unique: the first match
// in the view's order wins, and no match gives the invalid id.
EntityID EntityManager::FindEntityByName(const std::string& name)
{
    EntityManager& world = Active();
    for (EntityID id : ECS::View<ECS::NameComponent>(world))
    {
        const ECS::NameComponent* component = EntityGetComponent<ECS::NameComponent>(world, id);
        if (component && component->name == name)
            return id;
    }
    return EntityID::Invalid();
}
