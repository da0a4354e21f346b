/*
 * Keeps the perceivers' stimulus lists up to date and tells their scripts what changed. Step
 * empties the shared event list, then lets each perceiver look for new targets before its list is
 * aged, so a target noticed in a step is already aged and tested for departure in that step.
 * ReportNoise adds hearing stimuli at once, outside that loop. Both finish changing the lists,
 * noting arrivals and departures through Record, before Dispatch calls any script, because a
 * callback may alter components or report further noises. The events stay readable until the next
 * Step clears them.
 */
#include "ai/PerceptionSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include <glm/geometric.hpp>
#include <lua.hpp>

#include "engine/DebugShapes.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/CollisionSystem.h"
#include "physics/Shape.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

using ECS::PerceptionComponent;
using ECS::Stimulus;

namespace
{
    constexpr float DegreesPerRadian = 57.29578f;
    constexpr float NoiseCircleSeconds = 1.0f;
    const char* const CallbackName = "onPerceptionUpdated";

    // The perceiver touches the instigator when each lies within the other's half scale on the
    // sides the comparison names (the touch rule of sight, one-sided as it was specified).
    bool Touching(const ECS::Transform& perceiver, const ECS::Transform& instigator)
    {
        const glm::vec3 p = perceiver.globalPosition;
        const glm::vec3 q = instigator.globalPosition;
        const glm::vec2 sp = perceiver.globalScale;
        const glm::vec2 sq = instigator.globalScale;
        // The half scale used depends on the side. With equal y, positive y scales, a perceiver at
        // x = 0 of width 2 and an instigator of width 1, an instigator at x = 0.9 touches (0.9 <
        // 1), but one at x = -0.9 does not (0.9 is not below 0.5).
        return q.x - p.x < sp.x / 2.0f && p.x - q.x < sq.x / 2.0f && q.y - p.y < sp.y / 2.0f && p.y - q.y < sq.y / 2.0f;
    }

    // A heard noise is forgotten early when its instigator comes within one world unit of a
    // perceiver that can hear (the distance compared with the hearing flag read as 1 or 0).
    bool HearingForgetsEarly(float distance, const PerceptionComponent& component)
    {
        // Without hearing the bound is 0, which no distance lies below, so nothing is forgotten
        // early. With hearing, 0.9 forgets and exactly 1 does not.
        return distance < (component.HasHearing ? 1.0f : 0.0f);
    }

    float AgeLimit(const Stimulus& stimulus, const PerceptionComponent& component)
    {
        switch (stimulus.type)
        {
        case ECS::SIGHT:
            return component.MaxSightAge;
        case ECS::HEARING:
            return component.MaxHearingAge;
        default:
            // Zero is read as "no limit" by AgeStimuli, so a stimulus of another type does not
            // expire.
            return 0.0f;
        }
    }
} // namespace

PerceptionSystem::PerceptionSystem() : SystemSingleton("PerceptionSystem") {}

void PerceptionSystem::Update()
{
    Step(Time::deltaTime());
}

void PerceptionSystem::Step(float elapsed)
{
    events.clear();
    // No script runs inside this loop, so the components it holds stay where they are.
    const ECS::View<PerceptionComponent> view(EntityManager::Active());
    for (EntityID perceiver : view)
    {
        PerceptionComponent& component = *view.Get<PerceptionComponent>(perceiver);
        if (component.HasSight)
            UpdateSight(perceiver, component);
        // Runs without sight as well: heard stimuli must age, and sight stimuli gained before
        // HasSight was switched off must still be able to leave.
        AgeStimuli(perceiver, component, elapsed);
    }
    Dispatch(0, events.size());
}

void PerceptionSystem::UpdateSight(EntityID perceiver, PerceptionComponent& component)
{
    EntityManager& world = EntityManager::Active();
    const auto* own = EntityGetComponent<ECS::Transform>(world, perceiver);
    if (own == nullptr)
        return;
    const glm::vec3 position = own->globalPosition;
    // The looker's part of the question is the same for all targets; the loop fills in only `to`.
    const ViewConeQuery base{glm::vec2(position), glm::vec2(own->localRight()), component.SightAngle, component.SightDistance};

    const ECS::View<ECS::Transform, ECS::Tag> targets(world);
    for (EntityID target : targets)
    {
        // Sight stimuli carry an empty tag, hence the empty string. A target already held is
        // skipped, so it does not arrive a second time while it stays in view.
        if (target == perceiver || component.HasStimulus(target, ECS::SIGHT, std::string()))
            continue;
        const glm::vec3 targetPosition = targets.Get<ECS::Transform>(target)->globalPosition;
        // Keeps a target from arriving when it is already too far to be held. With SightDistance
        // 50 and LoseSightDistance 30, one at 40 would otherwise arrive and, unless touching,
        // depart in the same step, over and over. The negated form also rejects a distance that is
        // not a number.
        if (!(glm::distance(targetPosition, position) <= component.LoseSightDistance))
            continue;
        ViewConeQuery query = base;
        query.to = glm::vec2(targetPosition);
        if (!IsInViewCone(query))
            continue;
        Stimulus seen;
        seen.instigator = target;
        seen.type = ECS::SIGHT;
        seen.location = query.to;
        seen.strength = 1.0f;
        seen.successfulSense = true;
        component.Stimuli.push_back(seen);
        Record(perceiver, seen);
    }
}

void PerceptionSystem::AgeStimuli(EntityID perceiver, PerceptionComponent& component, float elapsed)
{
    if (component.Stimuli.empty())
        return;
    EntityManager& world = EntityManager::Active();
    const auto* own = EntityGetComponent<ECS::Transform>(world, perceiver);
    // Without a Transform the whole list stays as it is, ages included.
    if (own == nullptr)
        return;
    const glm::vec2 facing = glm::vec2(own->localRight());

    marks.clear();
    // This pass only marks what to forget; erasing here would shift the indices still to be
    // visited.
    for (std::size_t i = 0; i < component.Stimuli.size(); ++i)
    {
        Stimulus& stimulus = component.Stimuli[i];
        stimulus.age += elapsed;
        const float limit = AgeLimit(stimulus, component);
        // A destroyed instigator leaves its stimulus in place, ageing.
        const auto* other = EntityGetComponent<ECS::Transform>(world, stimulus.instigator);
        // Leaving before the limit test means that such a stimulus stays even past its maximum
        // age.
        if (other == nullptr)
            continue;
        Stimulus forgetCopy = stimulus;
        forgetCopy.successfulSense = false;
        forgetCopy.location = glm::vec2(other->globalPosition);

        bool forget = false;
        // The limit comes first, so a sight stimulus expires even while its target is in view; the
        // next step may then notice the target again as a new arrival. With a limit of 4, an age
        // of exactly 4 stays and 4.1 goes.
        if (stimulus.age > limit && limit != 0.0f)
            forget = true;
        else if (stimulus.type == ECS::SIGHT)
            forget = !Touching(*own, *other) && !IsInViewCone({glm::vec2(own->globalPosition), facing, component.SightAngle,
                                                               component.LoseSightDistance, forgetCopy.location});
        else if (stimulus.type == ECS::HEARING)
            forget = HearingForgetsEarly(glm::distance(other->globalPosition, own->globalPosition), component);
        if (forget)
            marks.push_back({i, std::move(forgetCopy)});
    }

    // Each erasure moves the later stimuli down one place.
    std::size_t handled = 0;
    for (const Mark& mark : marks)
    {
        // Relies on the marks being in ascending order. With marks 1 and 3, the first erases place
        // 1, and the stimulus once at 3 is then found at 3 - 1 = 2.
        const std::size_t position = mark.index - handled++;
        const Stimulus& copy = mark.forgetCopy;
        if (position >= component.Stimuli.size() || !component.HasStimulus(copy.instigator, copy.type, copy.tag))
            continue;
        component.Stimuli.erase(component.Stimuli.begin() + static_cast<std::ptrdiff_t>(position));
        Record(perceiver, copy);
    }
}

bool PerceptionSystem::IsInViewCone(const ViewConeQuery& query)
{
    const glm::vec2 d = query.to - query.from;
    const float distance = glm::length(d);
    // Written so that a range that is not a number sees nothing.
    if (!(distance <= query.range))
        return false;
    // A target at the looker or a zero facing has no direction to compare: the angle passes.
    const float facingLength = glm::length(query.facing);
    if (distance > 0.0f && facingLength > 0.0f)
    {
        const glm::vec2 nd = d / distance;
        const glm::vec2 nf = query.facing / facingLength;
        // Rounding may carry the cosine past 1 for a target straight ahead.
        const float cosine = std::clamp(glm::dot(nd, nf) / (glm::length(nd) * glm::length(nf)), -1.0f, 1.0f);
        const float deviation = std::fabs(std::acos(cosine)) * DegreesPerRadian;
        // The deviation has no sign, so both sides of the facing count alike. With an opening of
        // 45 degrees the bound is 22.5: facing (1, 0), an offset of (10, 3) deviates by about 16.7
        // and passes, while (10, 5) deviates by about 26.6 and fails.
        if (!(deviation <= query.angle * 0.5f))
            return false;
    }
    const std::int32_t blockers = ECS::Ground | ECS::Wall;
    // The ray is cast last, so it is spent only on targets already within range and angle.
    return !CollisionSystem::Get().RayCast(query.from, query.to, blockers).hit;
}

void PerceptionSystem::ReportNoise(const NoiseDef& noise)
{
    Stimulus heard;
    heard.instigator = noise.instigator;
    heard.type = ECS::HEARING;
    heard.location = noise.location;
    heard.strength = noise.strength;
    heard.successfulSense = true;
    heard.tag = noise.tag;

    DebugShapes().Add(DebugShape{{noise.location}, noise.radius, DebugShape::Circle, NoiseCircleSeconds});

    // The list may already hold events of the last step or of earlier noises. Starting at this
    // index tells the scripts of this noise's events alone.
    const std::size_t first = events.size();
    EntityManager& world = EntityManager::Active();
    const ECS::View<PerceptionComponent> view(world);
    for (EntityID perceiver : view)
    {
        PerceptionComponent& component = *view.Get<PerceptionComponent>(perceiver);
        if (!component.HasHearing)
            continue;
        const auto* own = EntityGetComponent<ECS::Transform>(world, perceiver);
        if (own == nullptr)
            continue;
        // With a radius of 10 and a HearingDistance of 100, the noise is heard up to and including
        // 110 units away.
        if (!(glm::distance(noise.location, glm::vec2(own->globalPosition)) <= noise.radius + component.HearingDistance))
            continue;
        // A repeat of a noise still held neither raises an event nor renews the stimulus's age,
        // place or strength. It arrives again only once the first one has been forgotten.
        if (component.HasStimulus(noise.instigator, ECS::HEARING, noise.tag))
            continue;
        component.Stimuli.push_back(heard);
        Record(perceiver, heard);
    }
    Dispatch(first, events.size());
}

void PerceptionSystem::Record(EntityID perceiver, const Stimulus& stimulus)
{
    // Stores a copy, so the event outlives the stimulus's erasure from the component's list.
    events.push_back({perceiver, stimulus});
}

void PerceptionSystem::Dispatch(std::size_t first, std::size_t last)
{
    // `last` is fixed by the caller, so events added by a callback are not told twice: if the
    // first of 3 events makes a script report a noise, the new event lands at index 3 and that
    // ReportNoise dispatches it itself. The second test covers a list that became shorter during a
    // callback.
    for (std::size_t i = first; i < last && i < events.size(); ++i)
    {
        const PerceptionEvent event = events[i];
        NotifyScript(event.perceiver, event.stimulus);
    }
}

void PerceptionSystem::NotifyScript(EntityID perceiver, const Stimulus& stimulus)
{
    lua_State* L = ScriptingSystem::luaState;
    auto* component = EntityGetComponent<ECS::ScriptComponent>(EntityManager::Active(), perceiver);
    // The order matters, since `instance` must be known to be non-null before its function is
    // looked up. A script that has not started misses the event for good; nothing is queued for
    // it.
    if (L == nullptr || component == nullptr || !component->started || component->instance == nullptr ||
        component->instance->GetFunction(CallbackName).IsNil())
        return;
    // The handlers below use this pointer instead of `component`, which may be gone if the
    // callback destroyed the entity.
    const Script* script = component->instance;
    try
    {
        // Checked here, not raised inside the push: outside a protected call a Lua error would not
        // come back as an exception of ours.
        const bool bound = lua_rawgetp(L, LUA_REGISTRYINDEX, luabridge::ClassKey<Stimulus>()) == LUA_TTABLE;
        // The lookup pushes a value even when it finds nil, so it is popped before the throw to
        // leave the Lua stack balanced.
        lua_pop(L, 1);
        if (!bound)
            throw std::logic_error("The class is not registered in LuaBridge");
        const luabridge::LuaRef value = luabridge::ToRef(L, stimulus);
        ECS::ScriptComponent::CallFunction(*component, CallbackName, component->Data.table, value);
    }
    catch (const luabridge::LuaException& error)
    {
        // LuaException derives from std::exception, so its handler has to stand before the general
        // one to be reached.
        ScriptingSystem::ReportLuaError(error, script);
    }
    catch (const std::exception& error)
    {
        LogError("Lua Error: %s %s ", script->name.c_str(), error.what());
    }
}

namespace AI
{
    void ReportNoise(const NoiseDef& noise)
    {
        // The hearers' scripts run before this returns, so entities and components the caller
        // holds on to may have changed by then.
        PerceptionSystem::Get().ReportNoise(noise);
    }
} // namespace AI
