/*
 * Simulates one emitter's particles, frame by frame. Advance trims the pool to the maximum, steps
 * the cycle clock, spawns by rate or by burst, and then ages and moves the live particles. Both
 * ways of emitting end in SpawnParticle, which rolls a particle's start values once;
 * UpdateParticle derives colour and size from those values and the age. particleCount is kept by
 * hand beside the pool, so each add or free has to be matched by a change to it. Pausing stops the
 * clock and the particles alike.
 */
#include "graphics/particles/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "assets/Texture.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "engine/Random.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/reflection/AutoTypeRegister.h"
#include "graphics/gpu/Shader.h"

namespace ECS
{
    namespace
    {
        constexpr float RadiansToDegrees = 57.29578f;
        constexpr float DegreesToRadians = 0.017453292f;
    }

    void ParticleEmitter::Update(const Transform& transform)
    {
        Advance(transform, Time::deltaTime());
    }

    // The order matters: trimming comes before the pause check, so a lowered maximum also applies
    // to a paused emitter, and spawning comes before the particle loop, so a new particle already
    // moves by dt in its first frame.
    void ParticleEmitter::Advance(const Transform& transform, float dt)
    {
        // A maximum lowered below the live count holds at once: the particles past it go.
        for (ParticlePool::Slot& slot : pool.Slots())
        {
            // Tested before each slot, so the loop ends as soon as the count fits. With 10 live
            // and a maximum of 8, the first two live slots in array order are freed, whatever
            // their age.
            if (particleCount <= maxParticleCount)
                break;
            if (ParticlePool::IsLiveSlot(slot) && FreeParticle(pool, slot.id))
                --particleCount;
        }
        // Neither clock runs while paused, so resuming continues the cycle where it stood instead
        // of catching up.
        if (isPaused)
            return;
        elapsedTime += dt;
        emissionAccumulator += dt;

        // The clock restarts at exactly zero rather than at the overshoot, because the burst
        // branch below recognises a new cycle by that exact value.
        if (elapsedTime > duration)
        {
            // Without loop, emission ends here, but the particles already alive go on until their
            // lifetimes run out.
            isEmitting = isEmitting && loop;
            elapsedTime = 0.0f;
            if (destroyOnEnd)
            {
                // Only an emitter of the active world takes its entity along (the editor's preview
                // emitter lives outside it). Either way the emitter does nothing more this frame.
                EntityManager& world = EntityManager::Active();
                // The address comparison proves that this very component belongs to the active
                // world, since owner alone could match an entity there by its id. After
                // DestroyEntity this object may be gone, hence the return without touching a
                // member.
                if (EntityGetComponent<ParticleEmitter>(world, owner) == this)
                    world.DestroyEntity(owner);
                return;
            }
        }

        if (isEmitting)
        {
            if (burst)
            {
                // Zero here normally means the cycle has just wrapped, so a looping burst fires
                // once per cycle. The first burst comes from Start.
                if (elapsedTime == 0.0f && loop)
                    Burst(transform);
            }
            else
            {
                // Every whole or started period spawns one particle; the rest is dropped. A negative
                // rate gives a negative period, which fills the emitter to its maximum.
                const float period = 1.0f / emissionRate;
                // At rate 10 the period is 0.1 s. A frame that brings the accumulator to 0.25
                // spawns at sums 0, 0.1 and 0.2, so three particles. A rate of zero gives an
                // infinite period and spawns nothing. At the maximum the block is skipped and the
                // accumulator keeps growing.
                if (emissionAccumulator >= period && particleCount < maxParticleCount)
                {
                    float sum = 0.0f;
                    const std::uint32_t before = particleCount;
                    while (emissionAccumulator > sum && particleCount < maxParticleCount)
                    {
                        SpawnParticle(transform);
                        if (particleCount == before)
                            break; // the pool is full
                        sum += period;
                    }
                    emissionAccumulator = 0.0f;
                }
            }
        }
        else if (loop)
        {
            // A burst switched emission off; a looping emitter resumes it from the next update.
            isEmitting = true;
        }

        // UpdateParticle may free the slot being visited. That only rewrites the slot in place and
        // never resizes the array, so the iteration stays valid.
        for (ParticlePool::Slot& slot : pool.Slots())
            if (ParticlePool::IsLiveSlot(slot))
                UpdateParticle(transform, slot.particle, slot.id, dt);
    }

    // Begins a fresh cycle but keeps live particles; call Clear first to start empty. In burst
    // mode DoBurst leaves isEmitting false.
    void ParticleEmitter::Start()
    {
        isPaused = false;
        elapsedTime = 0.0f;
        if (burst)
            DoBurst();
        else
            isEmitting = true;
    }

    // Also pauses, so live particles freeze where they are instead of fading out. If the pause is
    // then lifted, a looping emitter switches emission on again in its next Advance.
    void ParticleEmitter::Stop()
    {
        isEmitting = false;
        isPaused = true;
        elapsedTime = 0.0f;
    }

    bool ParticleEmitter::TogglePaused()
    {
        isPaused = !isPaused;
        return isPaused;
    }

    // Frees the particles but keeps the slots for reuse. Emission is not touched, so an active
    // emitter fills up again.
    void ParticleEmitter::Clear()
    {
        for (ParticlePool::Slot& slot : pool.Slots())
            if (ParticlePool::IsLiveSlot(slot))
                FreeParticle(pool, slot.id);
        particleCount = 0;
    }

    void ParticleEmitter::DoBurst()
    {
        const Transform* transform = EntityGetComponent<Transform>(EntityManager::Active(), owner);
        if (transform == nullptr)
        {
            LogError("%s", BurstWithoutTransformMessage);
            return;
        }
        Burst(*transform);
    }

    // Spawns up to emissionRate particles at once, here read as a count, not a rate. It also lifts
    // a pause, so the new particles move.
    void ParticleEmitter::Burst(const Transform& transform)
    {
        isPaused = false;
        // Clamped before the conversion: a huge or non-finite rate must not overflow the count.
        const float rate = emissionRate >= 0.0f ? std::min(emissionRate, static_cast<float>(maxParticleCount)) : 0.0f;
        // The fraction is cut off, so 10.9 gives 10. NaN fails the comparison above and gives 0;
        // infinity gives the maximum.
        const auto count = static_cast<std::int32_t>(rate);
        // Free slots are reused first, so this many live particles never need more slots than that.
        pool.Reserve(particleCount + static_cast<std::size_t>(count));
        // Live particles count against the maximum: with 200 alive, a maximum of 256 and a rate of
        // 100, only 56 are spawned.
        for (std::int32_t i = 0; i < count && particleCount < maxParticleCount; ++i)
            SpawnParticle(transform);
        emissionAccumulator = 0.0f;
        isEmitting = false;
    }

    void ParticleEmitter::SpawnParticle(const Transform& transform)
    {
        // The transform's rotation enters the spawn angle in degrees but the particle's rotation and
        // velocity direction unconverted, in radians; stored data and scenes are tuned to that.
        const float rotation = transform.globalRotation;
        // The sector is centred on emissionAngle: an angle of 90 with a width of 60 gives 60 to
        // 120 degrees, before the transform's rotation is added.
        const float angle = static_cast<float>(static_cast<double>(rotation * RadiansToDegrees + emissionAngle) +
                                               MFMath::RandomRange(-emissionFOV * 0.5f, emissionFOV * 0.5f));
        const float angleRadians = angle * DegreesToRadians;
        const float radius = Random::RangeFloat(emissionInnerRadius, emissionOuterRadius);
        const glm::vec2 offset = positionOffset.GetRandom();

        Particle p;
        const glm::vec3& origin = transform.globalPosition;
        // The global scale stretches the spawn ring, into an ellipse when x and y differ, but does
        // not scale the random offset.
        p.position = {std::cos(angleRadians) * radius * transform.globalScale.x + offset.x + origin.x,
                      std::sin(angleRadians) * radius * transform.globalScale.y + offset.y + origin.y};
        p.startSize = startSize.GetRandom();
        p.endSize = endSize.GetRandom();
        p.lifetime = particleLifetime.GetRandom();
        p.startColor = startColor.GetRandom();
        p.angularVelocity = startAngularVelocity.GetRandom();
        p.rotation = startRotation.GetRandom() + rotation + tilt + (angleEffectsRotation ? angle : 0.0f);
        const float direction = (rotationAffectsStartSpeedDirection ? rotation : 0.0f) +
                                startSpeedDirection.GetRandom() + (angleEffectsVelocity ? angle : 0.0f);
        const float speed = startSpeed.GetRandom();
        // A negative speed sends the particle opposite to its direction, which the default range
        // of -16 to 16 makes use of.
        p.velocity = {std::cos(direction * DegreesToRadians) * speed, std::sin(direction * DegreesToRadians) * speed};
        p.size = p.startSize;
        p.color = p.startColor;
        p.age = 0.0f;

        // A full pool stores nothing and returns a free id, which must not be counted.
        if (ParticleIds::Index(pool.Add(p)) != ParticleIds::FreeIndex)
            ++particleCount;
    }

    // Position moves by the velocity from before this step's acceleration. The free must stay
    // last, because it overwrites the slot that p refers to.
    void ParticleEmitter::UpdateParticle(const Transform& transform, Particle& p, ParticleId id, float dt)
    {
        p.age += dt;
        p.rotation += p.angularVelocity * dt;
        p.position += p.velocity * dt;
        p.velocity += acceleration * dt;

        // Measured from where the emitter is now, so moving it changes the radial pull on
        // particles spawned earlier.
        const glm::vec2 away = p.position - glm::vec2(transform.globalPosition);
        const float distance = glm::length(away);
        if (distance > 0.0f) // at the emitter there is no direction to push along
            p.velocity += away / distance * radialAcceleration * dt;
        // With damping 0.5 and dt 0.1 the velocity keeps 95 percent; a product of 1 stops the
        // particle.
        p.velocity = p.velocity + (glm::vec2(0.0f) - p.velocity) * (dt * damping);

        // Runs from 0 at birth to 1 at the end of life: age 1 of lifetime 4 gives 0.25, so alpha
        // fading from 1 to 0 stands at 0.75. The last step may pass 1, but that particle is freed
        // below.
        const float t = p.age / p.lifetime;
        p.color = p.startColor + (endColor - p.startColor) * t;
        p.size = p.startSize + (p.endSize - p.startSize) * t;
        if (rotateWithVelocity)
            p.rotation = std::atan2(p.velocity.y, p.velocity.x) * RadiansToDegrees;

        if (p.age >= p.lifetime && FreeParticle(pool, id))
            --particleCount;
    }

    // Leaves particleCount alone; callers lower it only when this returns true, so a stale id
    // cannot be counted twice.
    bool ParticleEmitter::FreeParticle(ParticlePool& pool, ParticleId id)
    {
        return pool.Free(id);
    }

    void RegisterParticleEmitterTypes()
    {
        Reflection::AutoTypeRegister<ParticleEmitter>("ParticleEmitter")
            .AddParent<Component>()
            .AddProperty("duration", &ParticleEmitter::duration)
            .AddProperty("loop", &ParticleEmitter::loop)
            .AddProperty("burst", &ParticleEmitter::burst)
            .AddProperty("runOnStart", &ParticleEmitter::runOnStart)
            .AddProperty("destroyOnEnd", &ParticleEmitter::destroyOnEnd)
            .AddProperty("particleLifetime", &ParticleEmitter::particleLifetime)
            .AddProperty("layer", &ParticleEmitter::layer, "Graphics")
            .AddProperty("texture", &ParticleEmitter::texture, "Graphics")
            .AddProperty("shader", &ParticleEmitter::shader, "Graphics")
            .AddProperty("startColor", &ParticleEmitter::startColor, "Graphics")
            .AddProperty("endColor", &ParticleEmitter::endColor, "Graphics")
            .AddProperty("maxParticleCount", &ParticleEmitter::maxParticleCount, "Emission")
            .AddProperty("emissionRate", &ParticleEmitter::emissionRate, "Emission")
            .AddProperty("emissionInnerRadius", &ParticleEmitter::emissionInnerRadius, "Emission")
            .AddProperty("emissionOuterRadius", &ParticleEmitter::emissionOuterRadius, "Emission")
            .AddProperty("emissionFOV", &ParticleEmitter::emissionFOV, "Emission")
            .AddProperty("emissionAngle", &ParticleEmitter::emissionAngle, "Emission")
            .AddProperty("angleEffectsRotation", &ParticleEmitter::angleEffectsRotation, "Emission")
            .AddProperty("isLocal", &ParticleEmitter::isLocal, "Particle Transform")
            .AddProperty("positionOffset", &ParticleEmitter::positionOffset, "Particle Transform")
            .AddProperty("startSize", &ParticleEmitter::startSize, "Particle Transform")
            .AddProperty("endSize", &ParticleEmitter::endSize, "Particle Transform")
            .AddProperty("startRotation", &ParticleEmitter::startRotation, "Particle Transform")
            .AddProperty("rotateWithVelocity", &ParticleEmitter::rotateWithVelocity, "Particle Transform")
            .AddProperty("tilt", &ParticleEmitter::tilt, "Particle Transform")
            .AddProperty("startSpeed", &ParticleEmitter::startSpeed, "Particle Physics")
            .AddProperty("startSpeedDirection", &ParticleEmitter::startSpeedDirection, "Particle Physics")
            .AddProperty("angleEffectsVelocity", &ParticleEmitter::angleEffectsVelocity, "Particle Physics")
            .AddProperty("rotationAffectsStartSpeedDirection", &ParticleEmitter::rotationAffectsStartSpeedDirection,
                         "Particle Physics")
            .AddProperty("startAngularVelocity", &ParticleEmitter::startAngularVelocity, "Particle Physics")
            .AddProperty("acceleration", &ParticleEmitter::acceleration, "Particle Physics")
            .AddProperty("radialAcceleration", &ParticleEmitter::radialAcceleration, "Particle Physics")
            .AddProperty("damping", &ParticleEmitter::damping, "Particle Physics");
    }
}
