// The particle instances of a frame, gathered from the emitters for the one instanced draw.
#include <glm/gtc/matrix_transform.hpp>

#include "graphics/render/GraphicsSystem.h"
#include "graphics/particles/ParticleEmitter.h"

void GraphicsSystem::CollectParticleInstances(const ECS::ParticleEmitter* emitter)
{
    if (emitter == nullptr)
        return;
    // The single-precision value of 3.1415 / 180: the instances' rotations are tuned to it.
    constexpr float DegreesToRadians = 0.017452778f;
    for (const ECS::ParticlePool::Slot& slot : emitter->pool.Slots())
    {
        if (!ECS::ParticlePool::IsLiveSlot(slot))
            continue;
        if (static_cast<std::size_t>(particleInstanceCount) >= MaxParticleInstances)
            return;
        const ECS::Particle& p = slot.particle;
        particleInstances[particleInstanceCount++] = {
            p.position, p.color,
            glm::rotate(glm::mat4(1.0f), p.rotation * DegreesToRadians, glm::vec3(0.0f, 0.0f, 1.0f)), p.size};
    }
}
