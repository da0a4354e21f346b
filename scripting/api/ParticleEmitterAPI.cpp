/*
 * Lets scripts configure and drive a particle emitter. Plain settings are bound by member pointer,
 * run-time state the same way but without write access, and three settings through functions:
 * texture and shader because the component keeps the pointer, and the maximum count because its
 * range must be checked. Some script names differ from the members behind them: "lifetime" reads
 * elapsedTime, which is separate from "particleLifetime", and "innerRadius", "outerRadius" and
 * "fov" stand for the members that begin with emission.
 */
#include <cstdint>
#include <limits>
#include <string>

#include "assets/Texture.h"
#include "graphics/particles/ParticleEmitter.h"
#include "graphics/gpu/Shader.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"
#include "scripting/bind/ArgumentCheck.h"
#include "scripting/bind/EngineOwned.h"

// Step 18: the ParticleEmitter component class, reached from an entity only. Writes store the
// setting and nothing else: a new count or duration takes effect as the emitter runs on. The
// run-time state is read-only, and "isLocal" is not bound.
void ScriptingSystem::InitAPI_ParticleEmitter()
{
    using ECS::ParticleEmitter;
    // Passed as the third argument of AddData, where false withholds writing; the name makes the
    // call show the effect instead of a bare false. A script can still change the paused state,
    // but by calling TogglePaused and not by assigning isPaused.
    constexpr bool readOnly = false;
    // Only getterForms is set here, so the remaining options keep their defaults. TogglePaused is
    // bound through a lambda without a return value, so a script gets no result from the call,
    // whereas Start, Stop, DoBurst and Clear are bound as the member functions themselves.
    ScriptAPI::BeginComponentClass<ParticleEmitter>(luaState, "ParticleEmitter",
                                                    {.getterForms = ScriptAPI::EntityMethod})
        .AddData("duration", &ParticleEmitter::duration)
        .AddData("loop", &ParticleEmitter::loop)
        .AddData("burst", &ParticleEmitter::burst)
        .AddData("runOnStart", &ParticleEmitter::runOnStart)
        .AddData("destroyOnEnd", &ParticleEmitter::destroyOnEnd)
        .AddData("isEmitting", &ParticleEmitter::isEmitting, readOnly)
        .AddData("lifetime", &ParticleEmitter::elapsedTime, readOnly)
        .AddData("particleCount", &ParticleEmitter::particleCount, readOnly)
        .AddData("isPaused", &ParticleEmitter::isPaused, readOnly)
        .AddData("layer", &ParticleEmitter::layer)
        .AddProperty(
            "texture", [](const ParticleEmitter& e) { return e.texture; },
            luabridge::EngineOwnedSetter(&ParticleEmitter::texture, "ParticleEmitter.texture"))
        .AddProperty(
            "shader", [](const ParticleEmitter& e) { return e.shader; },
            luabridge::EngineOwnedSetter(&ParticleEmitter::shader, "ParticleEmitter.shader"))
        .AddData("startColor", &ParticleEmitter::startColor)
        .AddData("endColor", &ParticleEmitter::endColor)
        .AddProperty(
            "maxParticleCount", [](const ParticleEmitter& e) { return e.maxParticleCount; },
            [](ParticleEmitter& e, std::int64_t value)
            {
                // A 16-bit count: a wider value would be cut to another count without a word.
                luabridge::Require(value >= 0 && value <= std::numeric_limits<std::uint16_t>::max(),
                                   "ParticleEmitter.maxParticleCount",
                                   std::to_string(value) + " is outside the range 0 to 65535");
                // The cast loses nothing because only 0 to 65535 gets this far, which relies on
                // Require not returning after a failed check. The setter takes 64 bits so that the
                // check sees the number as the script wrote it: cut to 16 bits beforehand, 70000
                // would already be 4464 and -1 would be 65535, and both would pass.
                e.maxParticleCount = static_cast<std::uint16_t>(value);
            })
        .AddData("emissionRate", &ParticleEmitter::emissionRate)
        .AddData("innerRadius", &ParticleEmitter::emissionInnerRadius)
        .AddData("outerRadius", &ParticleEmitter::emissionOuterRadius)
        .AddData("fov", &ParticleEmitter::emissionFOV)
        .AddData("emissionAngle", &ParticleEmitter::emissionAngle)
        .AddData("angleEffectsRotation", &ParticleEmitter::angleEffectsRotation)
        .AddData("particleLifetime", &ParticleEmitter::particleLifetime)
        .AddData("startSize", &ParticleEmitter::startSize)
        .AddData("endSize", &ParticleEmitter::endSize)
        .AddData("startRotation", &ParticleEmitter::startRotation)
        .AddData("rotateWithVelocity", &ParticleEmitter::rotateWithVelocity)
        .AddData("tilt", &ParticleEmitter::tilt)
        .AddData("positionOffset", &ParticleEmitter::positionOffset)
        .AddData("startSpeed", &ParticleEmitter::startSpeed)
        .AddData("angleEffectsVelocity", &ParticleEmitter::angleEffectsVelocity)
        .AddData("startSpeedDirection", &ParticleEmitter::startSpeedDirection)
        .AddData("rotationAffectsStartSpeedDirection", &ParticleEmitter::rotationAffectsStartSpeedDirection)
        .AddData("startAngularVelocity", &ParticleEmitter::startAngularVelocity)
        .AddData("acceleration", &ParticleEmitter::acceleration)
        .AddData("radialAcceleration", &ParticleEmitter::radialAcceleration)
        .AddData("damping", &ParticleEmitter::damping)
        .AddFunction("Start", &ParticleEmitter::Start)
        .AddFunction("TogglePaused", [](ParticleEmitter& e) { e.TogglePaused(); })
        .AddFunction("Stop", &ParticleEmitter::Stop)
        .AddFunction("DoBurst", &ParticleEmitter::DoBurst)
        .AddFunction("Clear", &ParticleEmitter::Clear);
}
