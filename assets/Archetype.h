#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ecs/Component.h"
#include "engine/reflection/TypeName.h"

namespace Reflection
{
    struct TypeInfo;
}

namespace ECS
{
    // The template of one entity: a name, an optional base archetype whose component types the
    // entity also receives when it lacks them, and the component records.
    struct Archetype
    {
        Archetype* BaseArchetype = nullptr;
        std::string name;
        std::vector<Component*> components;
        bool ownsCopies = false;
        std::vector<std::uint64_t> sharedPositions;

        Archetype() = default;
        // Copies share named components (assets) and duplicate the others.
        Archetype(const Archetype& other);
        Archetype& operator=(const Archetype& other);
        // Moves carry the lists over as they are: nothing is shared or duplicated.
        Archetype(Archetype&& other) noexcept;
        Archetype& operator=(Archetype&& other) noexcept;
        // Releases the duplicates that assignment made; components held by the asset manager
        // are never released here.
        ~Archetype();

        // Which entity record this is, for the editor's widgets: unique in the run; a copy is another
        // record, a move (a list closing up over a removed entity) carries it along. Not saved.
        std::uint64_t Identity() const { return identity; }

        void AddComponent(int componentTypeId);
        std::int64_t AddAssetComponent(const std::string& assetName);
        // Takes the component at `position` out of the list; the shared positions keep naming the
        // same components. Its storage is left to its owner. Out of range does nothing.
        void RemoveComponentAt(std::size_t position);

        // The first component of this archetype, else of its base archetype, that is a T.
        template <typename T>
        T* GetComponent() const
        {
            for (const Archetype* source : {this, static_cast<const Archetype*>(BaseArchetype)})
            {
                if (source == nullptr)
                    continue;
                for (Component* component : source->components)
                    if (auto* typed = dynamic_cast<T*>(component))
                        return typed;
            }
            return nullptr;
        }

        // The reflected type of a component object (the one type besides the base that accepts it).
        static const Reflection::TypeInfo* ComponentTypeOf(const Component* component);

        struct Copy
        {
            Component* component;
            const Reflection::TypeInfo* type;
        };
        // The duplicates made by assignment, owned by this archetype.
        std::vector<Copy> copies;

    private:
        void ReleaseCopies();
        static std::uint64_t NewIdentity();

        std::uint64_t identity = NewIdentity();
    };
}

REFLECT_TYPE_NAME(struct, ECS::Archetype)
