#pragma once
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/ecs/Component.h"
#include "engine/math/MathTypes.h"
#include "graphics/render/Graphics.h"
#include "graphics/particles/ParticlePool.h"

struct Shader;
struct Texture;

namespace ECS
{
    struct Transform;

    // Spawns particles around its entity's global position and moves, colours, sizes, rotates and
    // retires them. Particles live in world space: once spawned they no longer follow the emitter.
    // Angles are degrees, times seconds, distances world units. Copies take the live particles along.
    struct ParticleEmitter : Component
    {
        float duration = 5.0f;       // one emission cycle
        bool loop = true;            // start a new cycle when one ends
        bool burst = false;          // emit emissionRate particles per cycle at once
        bool runOnStart = true;      // stored only; nothing reads it
        bool destroyOnEnd = false;   // destroy the entity when a cycle ends
        RenderLayer layer = RenderLayer::Objects; // stored only; particles are drawn after the world layers
        Texture* texture = nullptr;  // stored only
        Shader* shader = nullptr;    // stored only
        std::uint16_t maxParticleCount = 256;
        float emissionRate = 10.0f;  // per second, or per burst
        float emissionInnerRadius = 0.0f;
        float emissionOuterRadius = 0.0f;
        float emissionFOV = 360.0f;  // width of the spawn sector
        float emissionAngle = 0.0f;  // centre of the spawn sector
        MFMath::Range<float> particleLifetime{5.0f, 5.0f};
        bool isLocal = false;        // stored only
        MFMath::Range<glm::vec2> positionOffset{};
        MFMath::Range<glm::vec2> startSize{glm::vec2(2.0f), glm::vec2(5.0f)};
        MFMath::Range<glm::vec2> endSize{glm::vec2(2.0f), glm::vec2(5.0f)};
        float tilt = 0.0f;           // added to a new particle's rotation
        bool angleEffectsRotation = true;
        bool rotateWithVelocity = false;
        MFMath::Range<float> startSpeed{-16.0f, 16.0f};
        MFMath::Range<float> startSpeedDirection{0.0f, 360.0f};
        bool rotationAffectsStartSpeedDirection = true;
        MFMath::Range<float> startAngularVelocity{0.0f, 0.0f}; // degrees per second
        MFMath::Range<float> startRotation{0.0f, 360.0f};
        glm::vec2 acceleration{0.0f, 0.0f};   // world units per second squared
        float radialAcceleration = 0.0f;      // away from the emitter; negative pulls towards it
        float damping = 0.0f;                 // velocity lost per second, as a fraction
        bool angleEffectsVelocity = true;
        MFMath::Range<glm::vec4> startColor{glm::vec4(1.0f), glm::vec4(1.0f)};
        glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};

        // Run-time state, not saved.
        bool isEmitting = true;
        bool isPaused = false;
        float elapsedTime = 0.0f;         // since the current cycle began
        float emissionAccumulator = 0.0f; // continuous emission not yet turned into particles
        std::uint32_t particleCount = 0;  // live particles
        ParticlePool pool;

        // One frame with the engine's scaled delta time.
        void Update(const Transform& transform);
        // One frame of dt seconds. With destroyOnEnd, the emitter may be destroyed inside: touch
        // nothing of it afterwards.
        void Advance(const Transform& transform, float dt);

        void Start();
        void Stop();
        bool TogglePaused();
        void Clear();
        // Burst at the owner's transform in the active world; logs BurstWithoutTransformMessage without one.
        void DoBurst();
        void Burst(const Transform& transform);
        void SpawnParticle(const Transform& transform);
        void UpdateParticle(const Transform& transform, Particle& particle, ParticleId id, float dt);
        static bool FreeParticle(ParticlePool& pool, ParticleId id);

        static constexpr const char* BurstWithoutTransformMessage =
            "Cannot burst a particle emitter without a transform";
    };

    void RegisterParticleEmitterTypes();
}

REFLECT_TYPE_NAME(struct, ECS::ParticleEmitter)
