#include "ai/MoveToNode.h"

#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>

#include "ai/BehaviorTree.h"
#include "ai/BlackBoard.h"
#include "engine/JobManager.h"
#include "engine/LogSystem.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "physics/Physics.h"

struct MoveToNode::ResultSlot
{
    std::mutex mutex;
    std::condition_variable delivered;
    bool pending = false; // a search runs for this slot
    bool ready = false;   // a result waits to be collected
    ECS::Path path;
    ECS::NavNode::Link::Action firstMove = ECS::NavNode::Link::Walk;
};

namespace
{
    // Searches in flight across all nodes, so that shutdown can wait for the last one. Never
    // destroyed: workers may finish after static destruction has begun.
    struct InFlight
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t count = 0;
    };

    InFlight& Searches()
    {
        static auto* searches = new InFlight;
        return *searches;
    }

    ECS::Transform* OwnerTransform(const BehaviorNode& node)
    {
        if (node.OwnerTree == nullptr)
            return nullptr;
        return EntityGetComponent<ECS::Transform>(EntityManager::Active(), node.OwnerTree->Owner);
    }

    float Distance(const glm::vec2& a, const glm::vec2& b)
    {
        const glm::vec2 d = a - b;
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

    // Where a jump from `start` to `point` is at progress t in [0, 1]. The arc ends one height above
    // its start, on the point only when the point lies above; a lower point is reached along the
    // arc from the point up to the start, run backwards, so the jump lands on it.
    glm::vec2 JumpPosition(const glm::vec2& start, const glm::vec2& point, float t)
    {
        if (point.y < start.y)
            return ECS::JumpArcPoint(point, start, 1.0f - t);
        return ECS::JumpArcPoint(start, point, t);
    }
} // namespace

MoveToNode::MoveToNode() : slot(std::make_shared<ResultSlot>())
{
    TickRate = 0.0f;
}

MoveToNode::MoveToNode(const MoveToNode& other) : BehaviorNode(other), slot(std::make_shared<ResultSlot>())
{
    TargetName = other.TargetName;
    AcceptableDistance = other.AcceptableDistance;
    Speed = other.Speed;
    UsePathfinding = other.UsePathfinding;
    UseAir = other.UseAir;
    Target = other.Target;
}

MoveToNode& MoveToNode::operator=(const MoveToNode& other)
{
    if (this != &other)
    {
        BehaviorNode::operator=(other);
        TargetName = other.TargetName;
        AcceptableDistance = other.AcceptableDistance;
        Speed = other.Speed;
        UsePathfinding = other.UsePathfinding;
        UseAir = other.UseAir;
        Target = other.Target;
    }
    return *this;
}

// The slot outlives the node when a search still runs: the worker owns a share of it.
MoveToNode::~MoveToNode() = default;

void MoveToNode::Enter()
{
    if (!UsePathfinding)
        return;
    const BlackBoard* blackboard = Blackboard();
    if (blackboard == nullptr || !blackboard->HasEntry(TargetName))
        return;
    Target = blackboard->GetVector(TargetName);
    const ECS::Transform* transform = OwnerTransform(*this);
    if (transform == nullptr)
        return; // the tick fails
    if (!(Distance(Target, glm::vec2(transform->position)) <= AcceptableDistance + transform->scale.x))
        RecalculateTarget();
}

BehaviorStatus MoveToNode::Tick()
{
    Collect();
    const BlackBoard* blackboard = Blackboard();
    if (blackboard == nullptr || !blackboard->HasEntry(TargetName))
        return BehaviorStatus::Failure;
    ECS::Transform* transform = OwnerTransform(*this);
    if (transform == nullptr)
        return BehaviorStatus::Failure;
    if (!UsePathfinding)
        Target = blackboard->GetVector(TargetName); // a straight line ends near the current goal

    if (Distance(Target, glm::vec2(transform->position)) <= transform->scale.x / 3.0f + AcceptableDistance)
        return BehaviorStatus::Success;
    if (Planning)
        return BehaviorStatus::Running;
    if (UsePathfinding)
        return FollowPath();

    const glm::vec2 goal = blackboard->GetVector(TargetName);
    const glm::vec2 position = glm::vec2(transform->position);
    const float distance = Distance(goal, position);
    const glm::vec2 direction = distance > 0.0f ? (goal - position) / distance : glm::vec2(0.0f);
    const glm::vec2 move = direction * BehaviorTree::Step() * Speed;
    if (auto* physics = EntityGetComponent<ECS::Physics>(EntityManager::Active(), OwnerTree->Owner))
        physics->velocity = move; // the frame's distance, as the physics step expects it here
    else
    {
        transform->position.x += move.x;
        transform->position.y += move.y;
        transform->dirty = true;
    }
    return BehaviorStatus::Running;
}

void MoveToNode::Exit()
{
    PathJobId = -1;
    PathReady = false;
}

void MoveToNode::Cleanup()
{
    std::unique_lock lock(slot->mutex);
    slot->delivered.wait(lock, [this] { return !slot->pending; });
}

void MoveToNode::WaitForAllSearches()
{
    InFlight& searches = Searches();
    std::unique_lock lock(searches.mutex);
    searches.changed.wait(lock, [&] { return searches.count == 0; });
}

void MoveToNode::Collect()
{
    std::lock_guard lock(slot->mutex);
    if (!slot->ready)
        return;
    slot->ready = false;
    Path = std::move(slot->path);
    slot->path.clear();
    FirstMove = slot->firstMove;
    PathReady = true;
    Planning = false;
    // The new path's first segment starts where the owner stands, not where an old jump began.
    Jumping = false;
}

void MoveToNode::RecalculateTarget()
{
    if (Planning)
        return;
    const ECS::Transform* transform = OwnerTransform(*this);
    if (transform == nullptr)
        return;
    Planning = true;
    PathIndex = 0;

    // Everything the worker reads is copied here, on the main thread.
    const glm::vec2 size = transform->globalScale;
    auto search = std::make_shared<AI::PathSearch>(
        AI::PathSearch::Take(EntityManager::Active(), glm::vec2(transform->globalPosition), Target, size, UseAir));
    std::shared_ptr<ResultSlot> shared = slot;
    {
        std::lock_guard lock(shared->mutex);
        shared->pending = true;
    }
    {
        std::lock_guard lock(Searches().mutex);
        ++Searches().count;
    }
    auto task = [search, shared, size]
    {
        ECS::Path path;
        ECS::NavNode::Link::Action firstMove = ECS::NavNode::Link::Walk;
        try
        {
            path = search->Run(&firstMove);
            for (ECS::PathPoint& point : path)
                point.first.y += size.y; // the owner's centre, not its feet: its y scale is half its height
        }
        catch (const std::exception& e)
        {
            LogError("MoveTo path search failed: %s", e.what());
            path.clear();
            firstMove = ECS::NavNode::Link::Walk;
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->path = std::move(path);
            shared->firstMove = firstMove;
            shared->ready = true;
            shared->pending = false;
        }
        shared->delivered.notify_all();
        InFlight& searches = Searches();
        {
            std::lock_guard lock(searches.mutex);
            --searches.count;
        }
        searches.changed.notify_all();
    };
    try
    {
        PathJobId = static_cast<std::int64_t>(JobManager::Get().Submit(task));
    }
    catch (const std::system_error& e)
    {
        LogError("MoveTo could not start a path search: %s", e.what());
        task(); // nothing was handed over: deliver the empty result here
        Collect();
        PathReady = false;
        PathJobId = -1;
    }
}

BehaviorStatus MoveToNode::FollowPath()
{
    if (!PathReady)
    {
        if (PathJobId != -1)
            return BehaviorStatus::Running;
        LogMessage("%s", NoPathMessage);
        return BehaviorStatus::Failure;
    }
    const BlackBoard* blackboard = Blackboard();
    ECS::Transform* transform = OwnerTransform(*this);
    if (blackboard == nullptr || transform == nullptr)
        return BehaviorStatus::Failure;

    const glm::vec2 goal = blackboard->GetVector(TargetName);
    if (Distance(goal, Target) > AcceptableDistance / 2.0f || Path.empty())
    {
        Target = goal;
        RecalculateTarget(); // this frame still follows the current path from its first point
    }
    PathJobId = -1;

    const float step = BehaviorTree::Step();
    float budget = step * Speed;
    while (PathIndex >= 0 && static_cast<std::size_t>(PathIndex) < Path.size())
    {
        const glm::vec2 point = Path[static_cast<std::size_t>(PathIndex)].first;
        const ECS::NavNode::Link::Action move =
            PathIndex > 0 ? Path[static_cast<std::size_t>(PathIndex) - 1].second : FirstMove;
        const bool jump = move == ECS::NavNode::Link::Jump;

        // Keeps the facing: the x scale's size with the sign it has in the world. The update
        // comes before measuring, so that a later point of the same frame is measured from
        // where the owner stands now.
        transform->scale.x = std::copysign(std::fabs(transform->scale.x), transform->globalScale.x);
        transform->dirty = true;
        TransformSystem::UpdateTransform(transform);
        const glm::vec2 here = glm::vec2(transform->globalPosition);
        const float distance = Distance(point, here);
        const glm::vec2 direction =
            distance > 0.0f && std::isfinite(distance) ? (point - here) / distance : glm::vec2(0.0f);

        if (jump)
        {
            if (!Jumping)
            {
                JumpStart = glm::vec2(transform->globalPosition);
                JumpProgress = 0.0f;
            }
            Jumping = true;
            if (JumpProgress > 1.0f)
                JumpProgress = 1.0f;
            const float t = JumpProgress;
            const glm::vec2 arc = JumpPosition(JumpStart, point, t);
            transform->position = {arc.x, arc.y, 0.0f};
            transform->dirty = true;
            if (t >= 1.0f)
            {
                ++PathIndex;
                Jumping = false;
            }
            JumpProgress += step;
            return BehaviorStatus::Running;
        }

        if (distance < budget)
        {
            transform->position.x += direction.x * distance;
            transform->position.y += direction.y * distance;
            transform->dirty = true;
            budget -= distance;
            ++PathIndex;
            if (budget <= 0.0f)
                break;
            continue;
        }
        transform->position.x += direction.x * budget;
        transform->position.y += direction.y * budget;
        transform->dirty = true;
        break;
    }
    return static_cast<std::size_t>(PathIndex) < Path.size() ? BehaviorStatus::Running : BehaviorStatus::Success;
}
