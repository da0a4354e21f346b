#include "graphics/particles/ParticleSystem.h"

#include "engine/Profiler.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/particles/ParticleEmitter.h"

void ParticleSystem::Update()
{
    Profiler::ProfileBegin("Particle Update");
    EntityManager& world = EntityManager::Active();
    // An emitter with destroyOnEnd may destroy its entity (and children) here; the view skips dead records.
    const ECS::View<ECS::ParticleEmitter, ECS::Transform> view(world);
    for (EntityID id : view)
        view.Get<ECS::ParticleEmitter>(id)->Update(*view.Get<ECS::Transform>(id));
    Profiler::ProfileEnd();
}
