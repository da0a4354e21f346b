/*
 * Lets scripts tune an entity's sight and hearing, inspect the stimuli they are handed and report
 * noises of their own. A stimulus gives its type as a plain integer, and the constants registered
 * at the end are the values to compare it with.
 */
#include <cstdint>
#include <string>

#include "ai/PerceptionComponent.h"
#include "ai/PerceptionSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ComponentBinding.h"

// Step 26: a character's senses (reached only through `entity:GetPerception()`), the stimuli its
// script receives, and noises. The ages' limits and the stimulus list stay out of reach.
void ScriptingSystem::InitAPI_Perception()
{
    // The script names of the two switches carry a "b" that the members HasSight and HasHearing
    // lack.
    ScriptAPI::BeginComponentClass<ECS::PerceptionComponent>(
        luaState, "Perception", {.getterForms = ScriptAPI::EntityMethod, .componentId = false})
        .AddData("bHasSight", &ECS::PerceptionComponent::HasSight)
        .AddData("sightAngle", &ECS::PerceptionComponent::SightAngle)
        .AddData("sightDistance", &ECS::PerceptionComponent::SightDistance)
        .AddData("loseSightDistance", &ECS::PerceptionComponent::LoseSightDistance)
        .AddData("bHasHearing", &ECS::PerceptionComponent::HasHearing)
        .AddData("hearingDistance", &ECS::PerceptionComponent::HearingDistance);

    // Scripts receive stimuli as their own copies and never make one; the noise tag stays inside.
    auto global = luabridge::GetGlobalNamespace(luaState);
    // The type is an enum in the engine, so it is bound as a property that casts to and from a
    // 32-bit integer.
    global.BeginClass<ECS::Stimulus>("Stimulus")
        .AddData("instigator", &ECS::Stimulus::instigator)
        .AddData("location", &ECS::Stimulus::location)
        .AddData("strength", &ECS::Stimulus::strength)
        .AddData("age", &ECS::Stimulus::age)
        .AddProperty(
            "type", [](const ECS::Stimulus& stimulus) { return static_cast<std::int32_t>(stimulus.type); },
            [](ECS::Stimulus& stimulus, std::int32_t type) { stimulus.type = static_cast<ECS::StimulusType>(type); })
        .AddData("successfulSense", &ECS::Stimulus::successfulSense);

    global.BeginNamespace("AI").AddFunction("ReportNoise",
                                            [](const EntityID& instigator, const glm::vec2& location, float radius,
                                               float strength, const std::string& tag) {
                                                // The braces fill NoiseDef by position. Radius and
                                                // strength are both floats, so swapping them would
                                                // still compile and go unnoticed.
                                                AI::ReportNoise(NoiseDef{instigator, location, radius, strength, tag});
                                            });

    // Brace initialisation turns each enumerator into an integer and would refuse to compile one
    // that did not fit in 32 bits.
    global.BeginNamespace("StimulusType")
        .AddConstant("NONE", std::int32_t{ECS::NONE})
        .AddConstant("SIGHT", std::int32_t{ECS::SIGHT})
        .AddConstant("HEARING", std::int32_t{ECS::HEARING});
}
