/*
 * Tells whether a perceiver already holds a given stimulus, and registers the component's settings
 * with the reflection system under the name "Perception".
 */
#include "ai/PerceptionComponent.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace ECS
{
    bool PerceptionComponent::HasStimulus(EntityID instigator, StimulusType type, const std::string& tag) const
    {
        // Compares the same three fields as Stimulus::operator==, so the two have to change
        // together. An empty list gives false.
        for (const Stimulus& stimulus : Stimuli)
            if (stimulus.instigator == instigator && stimulus.type == type && stimulus.tag == tag)
                return true;
        return false;
    }

    void PerceptionComponent::RegisterType()
    {
        // A new setting has to be added to this chain too, or reflection does not know it and it
        // is not saved with the scene.
        Reflection::AutoTypeRegister<PerceptionComponent>("Perception")
            .AddParent<Component>()
            .AddProperty("HasSight", &PerceptionComponent::HasSight)
            .AddProperty("SightAngle", &PerceptionComponent::SightAngle)
            .AddProperty("SightDistance", &PerceptionComponent::SightDistance)
            .AddProperty("MaxSightAge", &PerceptionComponent::MaxSightAge)
            .AddProperty("LoseSightDistance", &PerceptionComponent::LoseSightDistance)
            .AddProperty("HasHearing", &PerceptionComponent::HasHearing)
            .AddProperty("HearingDistance", &PerceptionComponent::HearingDistance)
            .AddProperty("MaxHearingAge", &PerceptionComponent::MaxHearingAge);
    }
} // namespace ECS
