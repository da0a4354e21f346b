#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "BehaviorFixture.h"
#include "NavTestScene.h"
#include "ai/BlackBoard.h"
#include "ai/MoveToNode.h"
#include "engine/LogSystem.h"
#include "engine/TransformSystem.h"
#include "physics/Physics.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"

namespace BehaviorTests
{
    namespace MoveToNodeTestsLocal
    {
        using ECS::NavNode;

        // An owner (scale 30 x 30) with a tree whose blackboard holds the vector "Goal", and one
        // move-to node (AcceptableDistance 50, Speed 1200) in a world emptied for each test.
        class MoveToTest : public BehaviorFixture
        {
        protected:
            void SetUp() override
            {
                BehaviorFixture::SetUp();
                board.EntryTable.table = luabridge::LuaRef::NewTable(ScriptingSystem::luaState);
                board.AddEntry("Goal", BlackBoard::EntryType::Vector);
                tree.BB = &board;
                owner = TestSupport::AddEntity({0, 0}, {30, 30});
                tree.Owner = owner;
                node.OwnerTree = &tree;
                node.TargetName = "Goal";
            }
            void TearDown() override
            {
                node.Cleanup();
                board = BlackBoard();
                BehaviorFixture::TearDown();
            }

            ECS::Transform& Transform() { return *EntityGetComponent<ECS::Transform>(world.world, owner); }
            glm::vec2 Position() { return {Transform().position.x, Transform().position.y}; }
            void MoveOwner(glm::vec2 to)
            {
                Transform().position = {to, 0.0f};
                Transform().dirty = true;
                TransformSystem::UpdateTransform(&Transform());
            }
            // Waits for the node's search and takes its result on the next tick.
            void AwaitSearch() { node.Cleanup(); }

            NavTests::ActiveWorld world;
            BlackBoard board;
            BehaviorTree tree;
            EntityID owner;
            MoveToNode node;
        };

        // A floor of platforms in row 1 of a 50-unit grid at the origin, columns 0 to 9.
        std::vector<NavNode> Floor()
        {
            std::vector<NavNode> nodes;
            for (int c = 0; c <= 9; ++c)
            {
                std::vector<NavNode::Link> links;
                if (c > 0)
                    links.push_back(NavTests::To(1, c - 1, NavNode::Link::Walk));
                if (c < 9)
                    links.push_back(NavTests::To(1, c + 1, NavNode::Link::Walk));
                nodes.push_back(NavTests::Cell(NavNode::Platform, 1, c, links));
            }
            return nodes;
        }
    } // namespace
    using namespace MoveToNodeTestsLocal;

    TEST_F(MoveToTest, FailsWithoutItsBlackboardEntryOrTheOwnersTransform)
    {
        board.SetVector("Goal", {500, 0});
        node.TargetName = "Elsewhere";
        node.Enter();
        EXPECT_FALSE(node.Planning);
        EXPECT_EQ(node.Tick(), BehaviorStatus::Failure);

        node.TargetName = "Goal";
        tree.BB = nullptr;
        EXPECT_EQ(node.Tick(), BehaviorStatus::Failure);

        tree.BB = &board;
        world.world.RemoveComponent(owner, ECS::ComponentId<ECS::Transform>());
        node.Enter();
        EXPECT_EQ(node.Tick(), BehaviorStatus::Failure);
    }

    TEST_F(MoveToTest, SucceedsWithinAThirdOfItsScaleAndPlansOnlyBeyondItsFullScale)
    {
        // AcceptableDistance 50 and x scale 30: success within 60, a search beyond 80.
        struct Case
        {
            float distance;
            bool plans;
            BehaviorStatus first;
            bool logsNoPath;
        };
        const std::vector<Case> cases = {
            {59.0f, false, BehaviorStatus::Success, false}, {60.0f, false, BehaviorStatus::Success, false},
            {70.0f, false, BehaviorStatus::Failure, true}, // too close to plan, too far to arrive
            {80.0f, false, BehaviorStatus::Failure, true},
            {81.0f, true, BehaviorStatus::Running, false},
        };
        for (const Case& c : cases)
        {
            MoveToNode fresh;
            fresh.OwnerTree = &tree;
            fresh.TargetName = "Goal";
            board.SetVector("Goal", {c.distance, 0});
            Logging::Log("case " + std::to_string(c.distance)); // repeated lines share one log entry
            TestSupport::LogCapture log;
            fresh.Enter();
            EXPECT_EQ(fresh.Planning, c.plans) << c.distance;
            if (c.plans)
                EXPECT_NE(fresh.PathJobId, -1); // what the first tick sees depends on whether the worker has finished
            else
                EXPECT_EQ(fresh.Tick(), c.first) << c.distance;
            bool logged = false;
            for (const std::string& text : log.Texts())
                logged = logged || text.find(MoveToNode::NoPathMessage) != std::string::npos;
            EXPECT_EQ(logged, c.logsNoPath) << c.distance;
            fresh.Cleanup();
        }
    }

    TEST_F(MoveToTest, AStraightLineHeadsForTheCurrentGoalAndEndsNearIt)
    {
        node.UsePathfinding = false;
        board.SetVector("Goal", {300, 400});
        step = 0.01f;
        EXPECT_EQ(node.Tick(), BehaviorStatus::Running);
        EXPECT_NEAR(Position().x, 7.2f, 1e-4f); // 12 units towards (3, 4) / 5
        EXPECT_NEAR(Position().y, 9.6f, 1e-4f);

        // With a physics body the move becomes its velocity instead.
        auto* physics = EntityManager::AddComponent<ECS::Physics>(world.world, owner);
        EXPECT_EQ(node.Tick(), BehaviorStatus::Running);
        EXPECT_NEAR(physics->velocity.x, 7.2f, 1e-4f);
        EXPECT_NEAR(physics->velocity.y, 9.6f, 1e-4f);
        EXPECT_NEAR(Position().x, 7.2f, 1e-4f);

        // The goal moved next to the owner: it has arrived, whatever Target said before.
        board.SetVector("Goal", {20, 20});
        EXPECT_EQ(node.Tick(), BehaviorStatus::Success);
    }

    TEST_F(MoveToTest, WalkingSpendsTheFramesBudgetAcrossSeveralPoints)
    {
        board.SetVector("Goal", {1000, 0});
        node.Target = {1000, 0};
        node.PathReady = true;
        node.Path = {{{5, 0}, NavNode::Link::Walk},
                     {{10, 0}, NavNode::Link::Walk},
                     {{30, 0}, NavNode::Link::Walk},
                     {{30, 100}, NavNode::Link::Walk}};
        step = 0.01f; // 12 units a frame
        EXPECT_EQ(node.Tick(), BehaviorStatus::Running);
        EXPECT_EQ(node.PathIndex, 2);
        EXPECT_NEAR(Position().x, 12.0f, 1e-4f);
        EXPECT_EQ(node.PathJobId, -1);
        EXPECT_FALSE(node.Planning);

        int ticks = 1;
        BehaviorStatus status = BehaviorStatus::Running;
        while (status == BehaviorStatus::Running && ticks < 100)
        {
            status = node.Tick();
            ++ticks;
        }
        EXPECT_EQ(status, BehaviorStatus::Success);
        EXPECT_EQ(node.PathIndex, 4);
        EXPECT_EQ(Position(), glm::vec2(30, 100));
        EXPECT_EQ(ticks, 11); // 130 units at 12 a frame
    }

    TEST_F(MoveToTest, AJumpFollowsTheArcAndLandsAtThePointsHeight)
    {
        struct Case
        {
            glm::vec2 point;
            float peak, landing; // above the start
        };
        const std::vector<Case> cases = {
            {{100, 40}, 73.2f, 40.0f},
            {{100, 0}, 182.9f, 100.0f}, // level: the arc's height is 100
            // Down: the arc from the point up to the start, backwards, landing on the point.
            {{100, -40}, 33.2f, -40.0f},
            {{100, -120}, 99.5f, -120.0f},
        };
        for (const Case& c : cases)
        {
            MoveToNode jumper;
            jumper.OwnerTree = &tree;
            jumper.TargetName = "Goal";
            MoveOwner({0, 0});
            board.SetVector("Goal", {1000, 0});
            jumper.Target = {1000, 0};
            jumper.PathReady = true;
            jumper.Path = {
                {{0, 0}, NavNode::Link::Jump}, {c.point, NavNode::Link::Walk}, {{2000, 0}, NavNode::Link::Walk}};
            jumper.PathIndex = 1;
            step = 0.01f;
            float peak = 0.0f;
            int frames = 0;
            while (jumper.PathIndex == 1 && frames < 500)
            {
                EXPECT_EQ(jumper.Tick(), BehaviorStatus::Running);
                EXPECT_LE(Position().x, c.point.x + 1e-3f); // x moves linearly and stops at the point
                peak = std::max(peak, Position().y);
                ++frames;
            }
            EXPECT_NEAR(peak, c.peak, 0.5f) << c.point.y;
            EXPECT_NEAR(Position().y, c.landing, 1e-3f) << c.point.y;
            EXPECT_FLOAT_EQ(Position().x, c.point.x);
            EXPECT_FALSE(jumper.Jumping);
            EXPECT_GE(frames, 100);
            EXPECT_LE(frames, 102);
        }
    }

    TEST_F(MoveToTest, AJumpOutOfTheStartCellIsJumpedFromWhereTheOwnerStands)
    {
        // A floor (row 1, columns 0 to 2) whose last cell jumps up to a ledge (row 3, columns 3 to 6).
        std::vector<NavNode> nodes;
        for (auto [row, first, last] : {std::tuple{1, 0, 2}, std::tuple{3, 3, 6}})
            for (int c = first; c <= last; ++c)
            {
                std::vector<NavNode::Link> links;
                if (c > first)
                    links.push_back(NavTests::To(row, c - 1, NavNode::Link::Walk));
                if (c < last)
                    links.push_back(NavTests::To(row, c + 1, NavNode::Link::Walk));
                nodes.push_back(NavTests::Cell(NavNode::Platform, row, c, links));
            }
        nodes[2].Links.push_back(NavTests::To(3, 3, NavNode::Link::Jump));
        world.AddMesh({0, 0}, {500, 500}).Data = nodes;

        MoveOwner({125, 100}); // over cell (1, 2)
        board.SetVector("Goal", {325, 175});
        node.AcceptableDistance = 10.0f;
        node.Enter();
        AwaitSearch();
        step = 0.01f;
        EXPECT_EQ(node.Tick(), BehaviorStatus::Running);
        ASSERT_FALSE(node.Path.empty());
        EXPECT_EQ(node.FirstMove, NavNode::Link::Jump);
        // (3, 3)'s bottom edge, the ledge's top, raised by the owner's half height.
        const glm::vec2 landing = node.Path.front().first;
        EXPECT_EQ(landing, glm::vec2(175, 180));

        // The first segment arcs above the ledge (a walk would climb straight to it) and lands on it.
        float highest = Position().y;
        int frames = 1;
        while (node.PathIndex == 0 && frames < 500)
        {
            EXPECT_EQ(node.Tick(), BehaviorStatus::Running);
            EXPECT_LE(Position().x, landing.x + 1e-3f);
            highest = std::max(highest, Position().y);
            ++frames;
        }
        EXPECT_GT(highest, landing.y + 50.0f); // the arc peaks about 1.83 heights (115) above the start
        EXPECT_GE(frames, 100); // one frame per hundredth of the arc
        EXPECT_NEAR(Position().x, landing.x, 1e-3f);
        EXPECT_NEAR(Position().y, landing.y, 1e-3f);
    }

    TEST_F(MoveToTest, ASearchedPathIsWalkedToTheGoalAndADriftingGoalIsPlannedAgain)
    {
        world.AddMesh({0, 0}, {500, 300}).Data = Floor();
        MoveOwner({25, 100});
        board.SetVector("Goal", {425, 100});
        node.AcceptableDistance = 10.0f;
        node.Enter();
        ASSERT_TRUE(node.Planning);
        EXPECT_EQ(node.PathJobId != -1, true);
        AwaitSearch();
        step = 0.01f;
        EXPECT_EQ(node.Tick(), BehaviorStatus::Running);
        EXPECT_FALSE(node.Planning);
        // The cells strictly between, on their bottom edges (the floor's top), raised by the owner's
        // half height: the owner walks with its feet on the floor.
        ASSERT_EQ(node.Path.size(), 7u);
        EXPECT_EQ(node.Path.front().first, glm::vec2(75, 80));
        EXPECT_EQ(node.Path.back().first, glm::vec2(375, 80));

        // The goal drifts by more than half the acceptable distance: a new search, the owner
        // standing still while it runs.
        board.SetVector("Goal", {475, 100});
        EXPECT_EQ(node.Tick(), BehaviorStatus::Running);
        EXPECT_TRUE(node.Planning);
        const glm::vec2 waiting = Position();
        AwaitSearch();
        int frames = 0;
        BehaviorStatus status = BehaviorStatus::Running;
        while (status == BehaviorStatus::Running && frames < 1000)
        {
            status = node.Tick();
            ++frames;
        }
        EXPECT_EQ(status, BehaviorStatus::Success);
        EXPECT_GT(Position().x, waiting.x);
        EXPECT_EQ(node.Target, glm::vec2(475, 100));
    }

    TEST_F(MoveToTest, NoPathEndsTheMoveAndExitForgetsThePendingSearch)
    {
        // No mesh at all: the search delivers an empty path, and with no point to follow the
        // node succeeds after planning once more.
        board.SetVector("Goal", {400, 0});
        node.Enter();
        AwaitSearch();
        EXPECT_EQ(node.Tick(), BehaviorStatus::Success);
        EXPECT_TRUE(node.Path.empty());

        // Exit while a search runs: the node forgets it, yet the search still delivers.
        MoveToNode other;
        other.OwnerTree = &tree;
        other.TargetName = "Goal";
        other.Enter();
        other.Exit();
        EXPECT_EQ(other.PathJobId, -1);
        EXPECT_FALSE(other.PathReady);
        EXPECT_TRUE(other.Planning);
        other.Cleanup();
        EXPECT_EQ(other.Tick(), BehaviorStatus::Success);
        EXPECT_TRUE(other.Planning); // the empty result asked for a new search
        other.Cleanup();
    }

    TEST_F(MoveToTest, ShutdownWaitsForSearchesOfNodesAlreadyGone)
    {
        // A large air mesh keeps the search busy for a while.
        std::vector<NavNode> air;
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 40; ++c)
            {
                std::vector<NavNode::Link> links;
                for (auto [dr, dc] : {std::pair{0, 1}, {1, 0}, {0, -1}, {-1, 0}})
                    links.push_back(NavTests::To(r + dr, c + dc, NavNode::Link::Fly));
                air.push_back(NavTests::Cell(NavNode::Air, r, c, links));
            }
        world.AddMesh({0, 0}, {2000, 2000}).Data = air;
        board.SetVector("Goal", {1975, 1975});
        MoveToNode kept;
        kept.OwnerTree = &tree;
        kept.TargetName = "Goal";
        kept.UseAir = true;
        {
            MoveToNode gone = kept;
            gone.Enter();
            EXPECT_TRUE(gone.Planning);
        } // destroyed with its search pending: the worker keeps what it writes to alive
        kept.Enter();
        ASSERT_TRUE(kept.Planning);
        NavTests::ActiveWorld::Clear(); // a scene switch: the searches work on their own copies
        MoveToNode::WaitForAllSearches();
        // The owner is gone, so the tick fails, but the result of the copy arrived whole.
        EXPECT_EQ(kept.Tick(), BehaviorStatus::Failure);
        EXPECT_TRUE(kept.PathReady);
        EXPECT_FALSE(kept.Planning);
        EXPECT_EQ(kept.Path.size(), 77u); // 38 + 39 cells between the corners, flown one at a time
    }
} // namespace BehaviorTests
