#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "ai/PerceptionComponent.h"
#include "engine/System.h"

// Perception: every frame each perceiver with sight notices the tagged entities in its view cone
// and line of sight, and every perceiver ages what it perceives, forgetting what is too old or
// out of view. Noises are reported (AI::ReportNoise) and heard at once.
//
// Arrivals and departures come out as events, in the order they happened, and only then reach
// the perceivers' scripts (`onPerceptionUpdated(self, stimulus)`): a script may change any list
// or destroy any entity without disturbing a step that is still running, and a failing script
// is logged while the others are still told.

// A view-cone question: is `to` seen from `from`?
struct ViewConeQuery
{
    glm::vec2 from{0.0f, 0.0f};   // world units: the looker's position
    glm::vec2 facing{1.0f, 0.0f}; // any length; a zero facing passes the angle test
    float angle = 45.0f;          // degrees: the cone's full opening; the edge counts as inside
    float range = 50.0f;          // world units: the edge counts as inside
    glm::vec2 to{0.0f, 0.0f};     // world units: the target's position; at `from` passes the angle test
};

// A noise that perceivers with hearing notice.
struct NoiseDef
{
    EntityID instigator;            // who made it
    glm::vec2 location{0.0f, 0.0f}; // world units
    float radius = 0.0f;            // world units the noise carries; heard up to radius + "HearingDistance"
    float strength = 0.0f;          // handed on in the stimulus
    std::string tag;                // tells noises of one instigator apart
};

// One arrival (stimulus.successfulSense true) or departure (false) of a perceiver's stimulus.
struct PerceptionEvent
{
    EntityID perceiver;
    ECS::Stimulus stimulus;
};

class PerceptionSystem : public SystemSingleton<PerceptionSystem>
{
public:
    PerceptionSystem();

    bool Startup() override { return true; }
    void Shutdown() override {}
    // Step(frame delta time).
    void Update() override;

    // One perception step over the active world with the given elapsed game time (seconds), then
    // the scripts are told of its events.
    void Step(float elapsed);

    // The step's parts for one perceiver; each appends its events.
    void UpdateSight(EntityID perceiver, ECS::PerceptionComponent& component);
    void AgeStimuli(EntityID perceiver, ECS::PerceptionComponent& component, float elapsed);

    // Within range, within half the angle of the facing, and no Ground or Wall collider (nor a
    // NoCheck one) between.
    static bool IsInViewCone(const ViewConeQuery& query);

    // The events since the last step began: that step's, then those of noises reported since.
    const std::vector<PerceptionEvent>& Events() const { return events; }

    // AI::ReportNoise.
    void ReportNoise(const NoiseDef& noise);

    // Tells the perceiver's started script through `onPerceptionUpdated` (self, a copy of the
    // stimulus as a Lua "Stimulus"). Without a script or that function nothing happens; a Lua error,
    // or the class "Stimulus" missing from Lua, is logged and goes no further.
    static void NotifyScript(EntityID perceiver, const ECS::Stimulus& stimulus);

private:
    struct Mark
    {
        std::size_t index;
        ECS::Stimulus forgetCopy;
    };

    void Record(EntityID perceiver, const ECS::Stimulus& stimulus);
    // Tells the scripts of events [first, last), copying each first: callbacks may add events.
    void Dispatch(std::size_t first, std::size_t last);

    std::vector<PerceptionEvent> events;
    std::vector<Mark> marks; // AgeStimuli's, kept to avoid allocating every frame
};

namespace AI
{
    // Every perceiver with hearing within radius + its "HearingDistance" of the location notices the
    // noise, unless it already holds the same one (instigator and tag); a debug circle of the
    // radius is queued for one second either way. Then the hearers' scripts are told.
    void ReportNoise(const NoiseDef& noise);
} // namespace AI
