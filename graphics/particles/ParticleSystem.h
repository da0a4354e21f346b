#pragma once
#include "engine/System.h"

// Advances every particle emitter of the active world whose entity has a transform, once per
// frame in the Update phase, before the graphics system draws them. Holds no state.
class ParticleSystem : public SystemSingleton<ParticleSystem>
{
public:
    ParticleSystem() : SystemSingleton("Particle System") {}
    bool Startup() override { return true; }
    void Shutdown() override {}
    void Update() override;
};
