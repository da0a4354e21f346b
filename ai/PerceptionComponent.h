#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/Component.h"

namespace ECS
{
    enum StimulusType : std::int32_t
    {
        NONE = 0,
        SIGHT = 1,
        HEARING = 2,
    };

    // One perceived event. A plain value: the component owns its list and scripts get copies.
    struct Stimulus
    {
        EntityID instigator; // the entity seen, or the one that made the noise
        StimulusType type = NONE;
        glm::vec2 location{0.0f, 0.0f}; // world units: where it was perceived (the instigator's
                                        // position at that moment in a departure's copy)
        float strength = 0.0f;          // 1 for sight; the noise's own strength for hearing
        float age = 0.0f;               // seconds since it was perceived
        bool successfulSense = false;   // true while perceived; false in a departure's copy
        std::string tag;                // the noise's tag; empty for sight

        // The same perception: instigator, type and tag; where, how strong and how old do not count.
        bool operator==(const Stimulus& other) const
        {
            return instigator == other.instigator && type == other.type && tag == other.tag;
        }
    };

    // A character's senses and what it perceives now. The settings are saved with the scene;
    // the stimulus list is run-time state only (not reflected, so never saved or loaded).
    struct PerceptionComponent : Component
    {
        bool HasSight = false;
        float SightAngle = 45.0f;         // degrees: the view cone's full opening
        float SightDistance = 50.0f;      // world units: how far a new target can be seen
        float MaxSightAge = 0.0f;         // seconds a sight stimulus lasts; 0 means no limit
        float LoseSightDistance = 100.0f; // world units: how far a seen target stays seen
        bool HasHearing = false;
        float HearingDistance = 100.0f; // world units heard beyond a noise's own radius
        float MaxHearingAge = 4.0f;     // seconds a hearing stimulus lasts; 0 means no limit
        std::vector<Stimulus> Stimuli;  // in the order perceived

        // Whether the list holds a stimulus equal to {instigator, type, tag}.
        bool HasStimulus(EntityID instigator, StimulusType type, const std::string& tag) const;

        static void RegisterType();
    };
} // namespace ECS

REFLECT_TYPE_NAME(struct, ECS::PerceptionComponent)
