#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace ECS
{
    // One particle, in world space. Angles in degrees, times in seconds.
    struct Particle
    {
        glm::vec2 position{0.0f, 0.0f};
        glm::vec2 size{0.0f, 0.0f};
        glm::vec2 startSize{0.0f, 0.0f};
        glm::vec2 endSize{1.0f, 1.0f};
        float rotation = 0.0f;
        glm::vec2 velocity{0.0f, 0.0f};   // world units per second
        float angularVelocity = 0.0f;     // degrees per second
        glm::vec4 startColor{0.0f, 0.0f, 0.0f, 1.0f};
        glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
        float age = 0.0f;
        float lifetime = 10.0f;
    };

    // A particle's handle: its slot index in the high 32 bits and the slot's generation in the
    // low 32 bits. A free slot's id holds FreeIndex and the generation its next particle will carry.
    using ParticleId = std::uint64_t;

    namespace ParticleIds
    {
        inline constexpr std::uint32_t FreeIndex = 0xFFFFFFFFu;
        constexpr ParticleId Make(std::uint32_t index, std::uint32_t generation)
        {
            return (static_cast<ParticleId>(index) << 32) | generation;
        }
        constexpr std::uint32_t Index(ParticleId id) { return static_cast<std::uint32_t>(id >> 32); }
        constexpr std::uint32_t Generation(ParticleId id) { return static_cast<std::uint32_t>(id); }
    }

    // The particles of one emitter. Slots are never removed: a freed slot goes on a stack and is
    // reused (last freed first, with its generation raised) before the slot array grows, so a
    // steady emitter allocates nothing per particle.
    class ParticlePool
    {
    public:
        // The renderer's instance limit.
        static constexpr std::uint64_t Capacity = 1048576;

        struct Slot
        {
            ParticleId id;
            Particle particle;
        };

        // What a freed slot holds.
        static const Particle Template;

        // Stores the particle and returns its id; when the slot array already holds Capacity
        // slots, stores nothing and returns a free id.
        ParticleId Add(const Particle& particle);
        // Frees a live particle: its slot gets the template, a free id with the next generation,
        // and goes on the free stack. False for a free id or one that no longer names its slot.
        bool Free(ParticleId id);
        bool IsLive(ParticleId id) const;
        // Makes room for that many live particles at once (never beyond Capacity) in one allocation.
        void Reserve(std::size_t liveCount);
        // The live particle the id names, or null.
        Particle* Get(ParticleId id);

        static bool IsLiveSlot(const Slot& slot) { return ParticleIds::Index(slot.id) != ParticleIds::FreeIndex; }
        std::vector<Slot>& Slots() { return slots; }
        const std::vector<Slot>& Slots() const { return slots; }

    private:
        std::vector<Slot> slots;
        std::vector<std::uint32_t> freeIndices;
    };
}
