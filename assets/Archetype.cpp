/*
 * Manages the component pointers of an archetype and decides which of them it must free.
 * Components duplicated by a copy are listed in copies with the type that destroys them;
 * AddComponent instead takes storage from the AssetManager, and asset components are only pointed
 * to, with their indices kept in sharedPositions. Copying shares the named assets and duplicates
 * the rest, while moving hands over the lists and the identity. Code that changes components must
 * keep the indices in sharedPositions in step.
 */
#include "assets/Archetype.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "assets/AssetManager.h"
#include "engine/LogSystem.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/reflection/Database.h"

namespace ECS
{
    namespace
    {
        // Every reflected component type but the base, in the database's order. The database only
        // grows, so the list is rebuilt when its size changes.
        const std::vector<const Reflection::TypeInfo*>& ComponentTypes()
        {
            static std::vector<const Reflection::TypeInfo*> types;
            static std::size_t seen = 0;
            const auto& database = Reflection::Database::Get();
            if (seen != database.size())
            {
                types.clear();
                const std::uint64_t base = Reflection::Hashing::TypeHash<Component>();
                // Types without an isA function are left out, which is why the users of this list
                // call isA unchecked.
                for (const auto& [id, type] : database)
                    if (id != base && type.isA && type.IsDerivedFrom<Component>())
                        types.push_back(&type);
                seen = database.size();
            }
            return types;
        }

        Component* Duplicate(const Component* source, const Reflection::TypeInfo& type)
        {
            const ComponentInfo info = ComponentRegistry::Get(type.componentId());
            // Storage from the aligned form of new must go back through the aligned delete with
            // the same alignment, as ReleaseCopies does.
            void* storage = ::operator new(type.size, std::align_val_t(type.alignment));
            info.copy(storage, *source);
            return static_cast<Component*>(storage);
        }

        bool IsShared(const std::string& recordName)
        {
            // Searching from position 0 tests for a prefix only: "Embedded_A" is not shared,
            // "My_Embedded_A" is. A component with an empty record name is duplicated as well.
            return !recordName.empty() && recordName.rfind("Embedded_", 0) != 0;
        }
    }

    const Reflection::TypeInfo* Archetype::ComponentTypeOf(const Component* component)
    {
        if (component == nullptr)
            return nullptr;
        // The first type in database order that accepts the component wins.
        for (const Reflection::TypeInfo* type : ComponentTypes())
            if (type->isA(const_cast<Component*>(component)))
                return type;
        return nullptr;
    }

    Archetype::Archetype(const Archetype& other) { *this = other; }

    Archetype& Archetype::operator=(const Archetype& other)
    {
        if (this == &other)
            return *this;
        // The old copies are set aside and freed only at the end, so a component of the other
        // archetype that points at one of them can still be read while it is duplicated. The
        // identity is not assigned: a copy remains a record of its own.
        std::vector<Copy> previous = std::move(copies);
        copies.clear();
        name = other.name;
        BaseArchetype = other.BaseArchetype;
        ownsCopies = true;
        components.clear();
        sharedPositions.clear();

        AssetManager& assets = AssetManager::Get();
        for (Component* component : other.components)
        {
            if (component == nullptr)
                continue;
            if (IsShared(assets.GetAssetName(component)))
            {
                // The index is taken from the new list, because skipped entries shift the
                // positions. Null, shared S and embedded E become S and a duplicate of E, with S
                // at position 0 instead of 1.
                sharedPositions.push_back(components.size());
                components.push_back(component);
                continue;
            }
            const Reflection::TypeInfo* type = ComponentTypeOf(component);
            if (type == nullptr)
                continue;
            Component* copy = Duplicate(component, *type);
            copies.push_back(Copy{copy, type});
            components.push_back(copy);
        }

        for (const Copy& copy : previous)
        {
            copy.type->destroy(copy.component);
            ::operator delete(copy.component, std::align_val_t(copy.type->alignment));
        }
        return *this;
    }

    Archetype::Archetype(Archetype&& other) noexcept { *this = std::move(other); }

    std::uint64_t Archetype::NewIdentity()
    {
        static std::atomic<std::uint64_t> next{0};
        // Numbers start at 1, and the atomic increment gives threads different ones.
        return ++next;
    }

    Archetype& Archetype::operator=(Archetype&& other) noexcept
    {
        if (this == &other)
            return *this;
        // Must come before copies is overwritten below, or the components listed there would leak.
        ReleaseCopies();
        // The record moves here; what is left behind is another one.
        identity = other.identity;
        other.identity = NewIdentity();
        BaseArchetype = other.BaseArchetype;
        name = std::move(other.name);
        components = std::move(other.components);
        ownsCopies = other.ownsCopies;
        sharedPositions = std::move(other.sharedPositions);
        copies = std::move(other.copies);
        // The standard does not promise that these moved-from vectors are empty. An entry left in
        // the other's copies would be destroyed a second time by its destructor.
        other.components.clear();
        other.copies.clear();
        other.sharedPositions.clear();
        return *this;
    }

    Archetype::~Archetype() { ReleaseCopies(); }

    void Archetype::ReleaseCopies()
    {
        // The pointers in components are not cleared, so they dangle afterwards; the move
        // assignment replaces that list at once and the destructor ends the object.
        for (const Copy& copy : copies)
        {
            copy.type->destroy(copy.component);
            ::operator delete(copy.component, std::align_val_t(copy.type->alignment));
        }
        copies.clear();
    }

    void Archetype::AddComponent(int componentTypeId)
    {
        // The range is checked before the cast to eight bits, which would turn 256 into 0 and pick
        // another type.
        if (componentTypeId < 0 || componentTypeId > 255)
            return;
        const Reflection::TypeInfo* found = nullptr;
        for (const Reflection::TypeInfo* type : ComponentTypes())
            if (type->componentId() == static_cast<std::uint8_t>(componentTypeId))
            {
                found = type;
                break;
            }
        if (found == nullptr || found->constructors.empty())
            return;
        // A component the found type already accepts makes this call do nothing, so adding the
        // same type twice leaves one.
        for (Component* component : components)
            if (component != nullptr && found->isA(component))
                return;

        const std::uint64_t number = reinterpret_cast<std::uintptr_t>(this) + found->id;
        AssetManager& assets = AssetManager::Get();
        void* storage = assets.Allocate("Comp" + std::to_string(number), found->size, found->alignment, AssetType::Preset, true);
        found->constructors.front()(storage);
        // The constructor runs first, so the record is marked as built only once the storage holds
        // an object.
        assets.SetBuilt(storage, found->id);
        components.push_back(static_cast<Component*>(storage));
    }

    std::int64_t Archetype::AddAssetComponent(const std::string& assetName)
    {
        void* asset = AssetManager::Get().GetAsset(assetName);
        const std::string typeName = AssetDatabase::Get().GetTypeString(assetName);
        bool isComponent = false;
        try
        {
            // A null asset skips the type lookup, and a lookup that throws leaves isComponent
            // false, so both end in the warning and -1.
            isComponent = asset != nullptr && Reflection::Database::GetTypeByName(typeName).IsDerivedFrom<Component>();
        }
        catch (const std::exception&)
        {
        }
        if (!isComponent)
        {
            LogWarning("%s is not a component asset", assetName.c_str());
            return -1;
        }
        // Unlike AddComponent, this does not look for a component of the same type. The returned
        // position holds until an earlier entry is removed.
        components.push_back(static_cast<Component*>(asset));
        const std::int64_t position = static_cast<std::int64_t>(components.size()) - 1;
        sharedPositions.push_back(static_cast<std::uint64_t>(position));
        return position;
    }

    void Archetype::RemoveComponentAt(std::size_t position)
    {
        if (position >= components.size())
            return;
        // Only the pointer goes: a duplicate stays in copies and is freed with the others.
        components.erase(components.begin() + static_cast<std::ptrdiff_t>(position));
        sharedPositions.erase(std::remove(sharedPositions.begin(), sharedPositions.end(), position), sharedPositions.end());
        // Later indices move down by one with their components. With shared positions 1 and 3,
        // removing position 1 drops the first and turns 3 into 2.
        for (std::uint64_t& shared : sharedPositions)
            if (shared > position)
                --shared;
    }
}
