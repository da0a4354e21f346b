#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/ecs/EntityManager.h"

namespace ECS
{
    // The live entities of a world whose mask holds every bit of T..., in ascending index order.
    // A view without types visits every live entity. Each step reads the masks as they are then:
    // an entity further on that gains or loses a component during the walk is visited or not
    // accordingly; entities beyond the record count at the start are not visited.
    template <typename... T>
    class View
    {
    public:
        explicit View(EntityManager& world)
            : world(&world), mask((0u | ... | EntityManager::MaskBit(ComponentId<T>()))), componentIds{ComponentId<T>()...}
        {
            // Every match holds each type: walking the holders of the rarest one (chosen once; the
            // holder bits follow the masks) finds the same entities as walking every record.
            if constexpr (!all)
            {
                int rarest = componentIds[0];
                for (int id : componentIds)
                    if (world.HolderCount(id) < world.HolderCount(rarest))
                        rarest = id;
                holderBits = world.HolderBits(rarest);
                // When nearly every record holds it, the bit scan only adds work: walk the records.
                const std::size_t records = world.Records().size();
                walkRecords = std::size_t(world.HolderCount(rarest)) * 4 >= records * 3;
            }
        }

        // The component U (one of T...) of an entity this view is visiting: it is live and has every
        // bit, so this skips the checks EntityGetComponent makes.
        template <typename U>
        U* Get(EntityID id) const
        {
            constexpr std::size_t slot = IndexOf<U, T...>();
            return world->TypedElementAt<U>(id.Index(), componentIds[slot]);
        }

        class Iterator
        {
        public:
            Iterator(const View* view, std::uint32_t index, std::uint32_t end) : view(view), index(index), end(end)
            {
                Skip();
            }
            EntityID operator*() const { return view->world->Records()[index].id; }
            Iterator& operator++()
            {
                ++index;
                Skip();
                return *this;
            }
            bool operator==(const Iterator& other) const { return index == other.index; }

        private:
            // Kept inline so a dense walk costs one mask test per record; the bit scan stays out of line.
            [[gnu::always_inline]] void Skip()
            {
                const auto& records = view->world->Records();
                if constexpr (all)
                {
                    while (index < end && !view->Matches(records[index]))
                        ++index;
                }
                else
                {
                    if (!view->walkRecords)
                    {
                        index = SkipToHolder(view, index, end);
                        return;
                    }
                    while (index < end && (records[index].mask & view->mask) != view->mask)
                        ++index;
                }
            }

            // Takes and returns the index, so the iterator itself can stay in registers.
            [[gnu::noinline]] static std::uint32_t SkipToHolder(const View* view, std::uint32_t index, std::uint32_t end)
            {
                const auto& records = view->world->Records();
                for (index = EntityManager::NextHolder(view->holderBits, index, end);
                     index < end && !view->Matches(records[index]);)
                    index = EntityManager::NextHolder(view->holderBits, index + 1, end);
                return index;
            }

            const View* view;
            std::uint32_t index;
            std::uint32_t end;
        };

        // The end is the record count when the iteration begins: records appended meanwhile are not visited.
        Iterator begin() const
        {
            const auto count = static_cast<std::uint32_t>(world->Records().size());
            return Iterator(this, 0, count);
        }
        Iterator end() const
        {
            const auto count = static_cast<std::uint32_t>(world->Records().size());
            return Iterator(this, count, count);
        }

        // A dead record's mask is empty, so only the untyped view tests liveness.
        bool Matches(const EntityRecord& record) const
        {
            if constexpr (all)
                return record.id.Index() != EntityID::InvalidIndex;
            else
                return (record.mask & mask) == mask;
        }

        EntityManager* world;
        std::uint32_t mask;
        // Every live entity matches: the view without types.
        static constexpr bool all = sizeof...(T) == 0;
        int componentIds[sizeof...(T) == 0 ? 1 : sizeof...(T)];
        const std::uint64_t* holderBits = nullptr;
        bool walkRecords = false;

    private:
        template <typename U, typename First, typename... Rest>
        static constexpr std::size_t IndexOf()
        {
            if constexpr (std::is_same_v<U, First>)
                return 0;
            else
                return 1 + IndexOf<U, Rest...>();
        }
    };
}
