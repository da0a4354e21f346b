/*
 * Measures advancing many live particles and filling an emitter. For the update, FullEmitter
 * builds emitters whose particles outlast the run, FlatParticles copies their state into arrays,
 * and the engine and array loops are timed one after the other. The copy has to be taken before
 * the engine advances anything, so that both sides begin from equal values. The spawn benchmarks
 * share Spawner's settings and differ in whether the emitter is new or already filled and cleared.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "FlatComparison.h"
#include "engine/ecs/Transform.h"
#include "graphics/particles/ParticleEmitter.h"

// Particle update against a plain structure-of-arrays loop doing the same arithmetic, and the
// cost of spawning.
namespace ParticleBenchLocal
{
    using Bench::Clock;

    constexpr std::uint32_t PerEmitter = 50000;
    constexpr std::uint32_t Emitters = 2; // 100,000 live particles (an emitter holds at most 65,535)
    constexpr float Dt = 1.0f / 60.0f;

    // An emitter full of long-lived moving particles that emits nothing more.
    ECS::ParticleEmitter FullEmitter(const ECS::Transform& transform)
    {
        ECS::ParticleEmitter e;
        // The count is 16 bits wide, so PerEmitter may not pass 65,535: 70,000 would wrap to 4,464
        // here.
        e.maxParticleCount = static_cast<std::uint16_t>(PerEmitter);
        e.emissionOuterRadius = 200.0f;
        // At 1/60 s a step this lifetime is out of reach, so the work per step stays constant.
        e.particleLifetime = {1e9f, 1e9f};
        e.acceleration = {0.0f, -30.0f};
        e.radialAcceleration = 5.0f;
        e.damping = 0.1f;
        e.startAngularVelocity = {-90.0f, 90.0f};
        e.startColor = {glm::vec4(1.0f, 0.5f, 0.2f, 1.0f), glm::vec4(1.0f, 0.9f, 0.4f, 1.0f)};
        for (std::uint32_t i = 0; i < PerEmitter; ++i)
            e.SpawnParticle(transform);
        e.isEmitting = false;
        e.loop = false;
        e.duration = 1e9f;
        return e;
    }

    // The same particles as plain arrays, one per field.
    struct FlatParticles
    {
        // The prefixes ss and es mark start and end size, sc the start colour. The end colour has
        // no array, because Advance reads it from the emitter.
        std::vector<float> px, py, vx, vy, rot, angular, age, life, ssx, ssy, esx, esy, sx, sy;
        std::vector<float> scr, scg, scb, sca, cr, cg, cb, ca;
        std::vector<std::uint8_t> live;

        // Emitter 0 fills indices 0 to 49,999 and emitter 1 the next 50,000. Every slot is marked
        // live without a check, which holds only for full pools such as FullEmitter makes.
        explicit FlatParticles(const std::vector<ECS::ParticleEmitter>& emitters)
        {
            for (const auto& e : emitters)
                for (const auto& slot : e.pool.Slots())
                {
                    const ECS::Particle& p = slot.particle;
                    px.push_back(p.position.x), py.push_back(p.position.y);
                    vx.push_back(p.velocity.x), vy.push_back(p.velocity.y);
                    rot.push_back(p.rotation), angular.push_back(p.angularVelocity);
                    age.push_back(p.age), life.push_back(p.lifetime);
                    ssx.push_back(p.startSize.x), ssy.push_back(p.startSize.y);
                    esx.push_back(p.endSize.x), esy.push_back(p.endSize.y);
                    sx.push_back(p.size.x), sy.push_back(p.size.y);
                    scr.push_back(p.startColor.r), scg.push_back(p.startColor.g);
                    scb.push_back(p.startColor.b), sca.push_back(p.startColor.a);
                    cr.push_back(p.color.r), cg.push_back(p.color.g), cb.push_back(p.color.b), ca.push_back(p.color.a);
                    live.push_back(1);
                }
        }

        // One emitter's settings and one centre serve every particle, so the emitters copied in
        // must share them.
        void Advance(const ECS::ParticleEmitter& e, glm::vec2 centre, float dt)
        {
            const std::size_t n = px.size();
            for (std::size_t i = 0; i < n; ++i)
            {
                if (!live[i])
                    continue;
                age[i] += dt;
                rot[i] += angular[i] * dt;
                // Position uses the velocity from before this step's acceleration: a particle at
                // rest stays put in its first step, while an acceleration of -30 brings vy to -0.5
                // before the radial push and damping.
                px[i] += vx[i] * dt;
                py[i] += vy[i] * dt;
                vx[i] += e.acceleration.x * dt;
                vy[i] += e.acceleration.y * dt;
                const float dx = px[i] - centre.x, dy = py[i] - centre.y;
                const float d = std::sqrt(dx * dx + dy * dy);
                // A particle exactly on the centre has no direction, and dividing by a zero d
                // would turn its velocity into NaN.
                if (d > 0.0f)
                {
                    vx[i] += dx / d * e.radialAcceleration * dt;
                    vy[i] += dy / d * e.radialAcceleration * dt;
                }
                const float keep = dt * e.damping;
                vx[i] += (0.0f - vx[i]) * keep;
                vy[i] += (0.0f - vy[i]) * keep;
                // Not clamped: in the step where age passes life, t can exceed 1, so colour and
                // size overshoot their end values before the particle is marked dead.
                const float t = age[i] / life[i];
                cr[i] = scr[i] + (e.endColor.r - scr[i]) * t;
                cg[i] = scg[i] + (e.endColor.g - scg[i]) * t;
                cb[i] = scb[i] + (e.endColor.b - scb[i]) * t;
                ca[i] = sca[i] + (e.endColor.a - sca[i]) * t;
                sx[i] = ssx[i] + (esx[i] - ssx[i]) * t;
                sy[i] = ssy[i] + (esy[i] - ssy[i]) * t;
                if (age[i] >= life[i])
                    live[i] = 0;
            }
        }
    };

    void ParticleUpdate100k(benchmark::State& state)
    {
        const ECS::Transform transform;
        std::vector<ECS::ParticleEmitter> emitters;
        for (std::uint32_t i = 0; i < Emitters; ++i)
            emitters.push_back(FullEmitter(transform));
        FlatParticles flat(emitters);

        const auto start = Clock::now();
        for (auto _ : state)
        {
            for (auto& e : emitters)
                e.Advance(transform, Dt);
            benchmark::ClobberMemory();
        }
        const auto engine = Clock::now() - start;
        // Lost particles would leave the engine less work than the flat loop and skew the
        // comparison, so the run is reported as an error.
        if (emitters[0].particleCount != PerEmitter)
            state.SkipWithError("particles expired");
        Bench::ReportAgainstFlat(state, engine, PerEmitter * Emitters, [&] {
            flat.Advance(emitters[0], glm::vec2(0.0f), Dt);
            benchmark::ClobberMemory();
        });
    }
    BENCHMARK(ParticleUpdate100k)->Unit(benchmark::kMillisecond);

    // 10,000 per burst. Argument 0: the default settings (half the ranges are fixed values, which
    // cost no draw); 1: every range open, the full sixteen draws and the double per particle.
    ECS::ParticleEmitter Spawner(benchmark::State& state)
    {
        ECS::ParticleEmitter e;
        e.maxParticleCount = 10000;
        e.emissionRate = 10000.0f;
        e.emissionOuterRadius = 50.0f;
        if (state.range(0) == 1)
        {
            e.emissionInnerRadius = 10.0f;
            e.particleLifetime = {1.0f, 2.0f};
            e.positionOffset = {glm::vec2(-1.0f), glm::vec2(1.0f)};
            e.startColor = {glm::vec4(0.5f), glm::vec4(1.0f)};
            e.startAngularVelocity = {-90.0f, 90.0f};
        }
        return e;
    }

    // Into a fresh emitter: every slot is new.
    void ParticleSpawn10k(benchmark::State& state)
    {
        const ECS::Transform transform;
        for (auto _ : state)
        {
            // Built inside the timed loop, so creating and destroying the emitter are part of the
            // figure.
            ECS::ParticleEmitter e = Spawner(state);
            e.Burst(transform);
            benchmark::DoNotOptimize(e.particleCount);
        }
        state.SetItemsProcessed(state.iterations() * 10000);
    }
    BENCHMARK(ParticleSpawn10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

    // Into an emitter whose 10,000 slots were freed: the steady state, no allocation.
    void ParticleSpawn10kReused(benchmark::State& state)
    {
        const ECS::Transform transform;
        ECS::ParticleEmitter e = Spawner(state);
        e.Burst(transform);
        for (auto _ : state)
        {
            // Clear stays out of the timing, and runs before each Burst because the emitter still
            // holds the previous one's particles.
            state.PauseTiming();
            e.Clear();
            state.ResumeTiming();
            e.Burst(transform);
            benchmark::DoNotOptimize(e.particleCount);
        }
        state.SetItemsProcessed(state.iterations() * 10000);
    }
    BENCHMARK(ParticleSpawn10kReused)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}
