#pragma once
#include <cstdint>

#include "engine/ecs/EntityManager.h"

namespace ECS
{
    // The live entities of a world whose mask holds every bit of T..., in ascending index order.
    // A view without types visits every live entity.
    template <typename... T>
    class View
    {
    public:
        explicit View(EntityManager& world)
            : world(&world), mask((0u | ... | EntityManager::MaskBit(ComponentId<T>()))), all(sizeof...(T) == 0)
        {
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
            void Skip()
            {
                const auto& records = view->world->Records();
                while (index < end && !view->Matches(records[index]))
                    ++index;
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

        bool Matches(const EntityRecord& record) const
        {
            return record.id.Index() != EntityID::InvalidIndex && (all || (record.mask & mask) == mask);
        }

        EntityManager* world;
        std::uint32_t mask;
        bool all;
    };
}
