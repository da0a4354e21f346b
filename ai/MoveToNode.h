#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "ai/BehaviorNode.h"
#include "ai/PathFinding.h"

// Moves the tree's owner to the vector named by TargetName in the blackboard: in a straight line,
// or along a nav-mesh path searched on a worker job, walking and jumping along its points.
//
// A segment is a jump when the move that leaves its first end is a Jump: for the first segment,
// which starts where the owner stands, that is FirstMove. A jump rises along the nav mesh's arc
// (JumpArcPoint) and lands on its point; to a lower point it follows the arc from the point up to
// its start, run backwards.
//
// A search copies what it reads on the main thread when it is asked for (PathSearch::Take); the
// worker writes only into a result slot that the node shares, and the node takes the result from
// it at its next tick, under the slot's lock. The node stands still while a search runs.
class MoveToNode : public BehaviorNode
{
public:
    MoveToNode();
    // A copy gets a slot of its own: it never receives the original's searches.
    MoveToNode(const MoveToNode& other);
    MoveToNode& operator=(const MoveToNode& other);
    ~MoveToNode() override;

    // Plans when the target is farther than AcceptableDistance plus the owner's x scale.
    void Enter() override;
    // Failure without the blackboard entry or the owner's Transform; Success within a third of the
    // owner's x scale plus AcceptableDistance of the target; else Running while it moves.
    BehaviorStatus Tick() override;
    // Forgets the search (its result still arrives in the slot).
    void Exit() override;
    // Waits for a search that this node started and that may still run.
    void Cleanup() override;

    // Submits a search from the owner to Target unless one is pending.
    void RecalculateTarget();
    // One frame along Path: re-plans when the goal drifted, then walks the frame's budget or
    // advances a jump.
    BehaviorStatus FollowPath();

    // Blocks until every search started by any move-to node has delivered (shutdown).
    static void WaitForAllSearches();
    // Logged when a search ended with no point to follow and no search is pending.
    static constexpr const char* NoPathMessage = "MoveTo Could not Find Path";

    std::string TargetName;
    float AcceptableDistance = 50.0f; // world units
    float Speed = 1200.0f;            // world units per second
    bool UsePathfinding = true;
    ECS::Path Path;
    // How the owner leaves the start cell towards Path[0] (its link's move); delivered with Path.
    ECS::NavNode::Link::Action FirstMove = ECS::NavNode::Link::Walk;
    std::int32_t PathIndex = 0;
    std::int64_t PathJobId = -1;
    bool PathReady = false;
    bool Jumping = false;
    float JumpProgress = 0.0f;
    glm::vec2 JumpStart{0.0f, 0.0f};
    glm::vec2 Target{0.0f, 0.0f};
    bool Planning = false;
    bool UseAir = false;

    struct ResultSlot;

private:
    // Takes a delivered search result into Path, FirstMove, PathReady and Planning; a jump of the
    // previous path in progress is dropped.
    void Collect();

    std::shared_ptr<ResultSlot> slot;
};

REFLECT_TYPE_NAME(class, MoveToNode)
