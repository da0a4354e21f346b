#include "graphics/particles/ParticlePool.h"

#include <algorithm>

namespace ECS
{
    const Particle ParticlePool::Template{};

    ParticleId ParticlePool::Add(const Particle& particle)
    {
        if (slots.size() >= Capacity)
            return ParticleIds::Make(ParticleIds::FreeIndex, 0);
        if (!freeIndices.empty())
        {
            const std::uint32_t index = freeIndices.back();
            freeIndices.pop_back();
            Slot& slot = slots[index];
            slot.id = ParticleIds::Make(index, ParticleIds::Generation(slot.id));
            slot.particle = particle;
            return slot.id;
        }
        const ParticleId id = ParticleIds::Make(static_cast<std::uint32_t>(slots.size()), 0);
        slots.push_back({id, particle});
        return id;
    }

    void ParticlePool::Reserve(std::size_t liveCount)
    {
        // Geometric, so that bursts adding a few particles each do not reallocate every time.
        const std::size_t wanted = std::min<std::size_t>(liveCount, Capacity);
        if (wanted > slots.capacity())
            slots.reserve(std::min<std::size_t>(std::max(wanted, slots.capacity() * 2), Capacity));
    }

    bool ParticlePool::IsLive(ParticleId id) const
    {
        const std::uint32_t index = ParticleIds::Index(id);
        return index < slots.size() && slots[index].id == id;
    }

    Particle* ParticlePool::Get(ParticleId id)
    {
        return IsLive(id) ? &slots[ParticleIds::Index(id)].particle : nullptr;
    }

    bool ParticlePool::Free(ParticleId id)
    {
        // Checking the whole id (not just the index) keeps a stale or repeated free from putting
        // a slot on the stack twice.
        if (!IsLive(id))
            return false;
        const std::uint32_t index = ParticleIds::Index(id);
        slots[index] = {ParticleIds::Make(ParticleIds::FreeIndex, ParticleIds::Generation(id) + 1), Template};
        freeIndices.push_back(index);
        return true;
    }
}
