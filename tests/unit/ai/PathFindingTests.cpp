#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "NavTestScene.h"
#include "ai/PathFinding.h"
#include "engine/LogSystem.h"
#include "support/TestSupport.h"

using ECS::NavNode;
using NavTests::Cell;
using NavTests::To;

namespace
{
    constexpr auto Walk = NavNode::Link::Walk;
    constexpr auto Jump = NavNode::Link::Jump;
    constexpr auto Fly = NavNode::Link::Fly;

    // The centre of cell (row, column) of the 50-unit grid at the origin.
    glm::vec2 Centre(int row, int column)
    {
        return {column * 50.0f + 25.0f, row * 50.0f + 25.0f};
    }

    // A path point on the bottom edge of cell (row, column): where a character stands in it.
    ECS::PathPoint Foot(int row, int column, NavNode::Link::Action action)
    {
        return {Centre(row, column) - glm::vec2(0, 25), action};
    }

    // Walkable cells of one row, each linked to its neighbours.
    std::vector<NavNode> Floor(int row, int first, int last, NavNode::Type type = NavNode::Platform)
    {
        std::vector<NavNode> nodes;
        for (int c = first; c <= last; ++c)
        {
            std::vector<NavNode::Link> links;
            if (c > first)
                links.push_back(To(row, c - 1, Walk));
            if (c < last)
                links.push_back(To(row, c + 1, Walk));
            nodes.push_back(Cell(type, row, c, links));
        }
        return nodes;
    }

    std::vector<NavNode> Join(std::vector<NavNode> a, const std::vector<NavNode>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // Floor (1, 0..2) jumping from (1, 2) up to a ledge (3, 3..4).
    std::vector<NavNode> Ledge()
    {
        std::vector<NavNode> nodes = Join(Floor(1, 0, 2), Floor(3, 3, 4));
        nodes[2].Links.push_back(To(3, 3, Jump));
        return nodes;
    }

    struct Case
    {
        const char* name;
        std::vector<NavNode> nodes;
        glm::vec2 from, to;
        bool useAir;
        ECS::Path expected;
        NavNode::Link::Action firstMove = Walk; // out of the start cell to the first point
    };
} // namespace

TEST(PathFinding, SmallMeshesGiveTheCellsBetweenStartAndGoal)
{
    std::vector<NavNode> island = Floor(1, 0, 2);
    island.push_back(Cell(NavNode::Platform, 1, 6)); // no link reaches it

    std::vector<NavNode> skip = {Cell(NavNode::Platform, 0, 0, {To(0, 1, Walk)}),
                                 Cell(NavNode::Platform, 0, 1, {To(1, 1, Walk)}),
                                 Cell(NavNode::Platform, 1, 1, {To(2, 2, Walk)}), Cell(NavNode::Platform, 2, 2)};

    std::vector<NavNode> dangling = Floor(1, 0, 2);
    dangling[0].Links.insert(dangling[0].Links.begin(), To(7, 7, Walk)); // names no node

    std::vector<NavNode> air;
    for (int c = 0; c <= 3; ++c)
    {
        std::vector<NavNode::Link> links;
        if (c > 0)
            links.push_back(To(2, c - 1, Fly));
        if (c < 3)
            links.push_back(To(2, c + 1, Fly));
        air.push_back(Cell(NavNode::Air, 2, c, links));
    }

    const std::vector<Case> cases = {
        {"neighbours", Floor(1, 0, 3), Centre(1, 0), Centre(1, 1), false, {}},
        {"the same cell", Floor(1, 0, 3), Centre(1, 0), Centre(1, 0) + glm::vec2(10, 0), false, {}},
        {"two steps", Floor(1, 0, 3), Centre(1, 0), Centre(1, 2), false, {Foot(1, 1, Walk)}},
        {"three steps, back along the floor",
         Floor(1, 0, 3),
         Centre(1, 3),
         Centre(1, 0),
         false,
         {Foot(1, 2, Walk), Foot(1, 1, Walk)}},
        {"ends snap to the nearest cells",
         Floor(1, 0, 3),
         {5, 5},
         {400, 300},
         false,
         {Foot(1, 1, Walk), Foot(1, 2, Walk)}},
        {"up a jump", Ledge(), Centre(1, 0), Centre(3, 4), false, {Foot(1, 1, Walk), Foot(1, 2, Jump), Foot(3, 3, Walk)}},
        // Every point carries its own move, the first one too; the move out of the start cell,
        // which is no point, is reported beside the path.
        {"a jump out of the first point",
         Ledge(),
         Centre(1, 1),
         Centre(3, 4),
         false,
         {Foot(1, 2, Jump), Foot(3, 3, Walk)}},
        {"a jump out of the start cell", Ledge(), Centre(1, 2), Centre(3, 4), false, {Foot(3, 3, Walk)}, Jump},
        {"unreachable", island, Centre(1, 0), Centre(1, 6), false, {}},
        {"a dangling link is ignored", dangling, Centre(1, 0), Centre(1, 2), false, {Foot(1, 1, Walk)}},
        // Cells within 1.4 cells of the start hang straight from it, link or not.
        {"near cells are reached from the start", skip, Centre(0, 0), Centre(2, 2), false, {Foot(1, 1, Walk)}},
        {"flying over air", air, Centre(2, 0), Centre(2, 3), true, {Foot(2, 1, Fly), Foot(2, 2, Fly)}, Fly},
        {"walkers ignore air", air, Centre(2, 0), Centre(2, 3), false, {}},
        // The nearest node to the start is a platform, which the air filter removes.
        {"flying from a platform", Join(Floor(1, 0, 0), air), Centre(1, 0), Centre(2, 3), true, {}},
        {"an empty mesh", {}, Centre(1, 0), Centre(1, 2), false, {}},
    };
    for (const Case& c : cases)
    {
        NavTests::ActiveWorld world;
        world.AddMesh({0, 0}, {500, 500}).Data = c.nodes;
        NavNode::Link::Action firstMove = Jump;
        EXPECT_EQ(ECS::GetPathTo(c.from, c.to, {20, 40}, c.useAir, &firstMove), c.expected) << c.name;
        EXPECT_EQ(firstMove, c.firstMove) << c.name;
    }
}

TEST(PathFinding, AJumpIsTakenOnlyWhereTheCharacterFitsAlongItsArc)
{
    struct Blocker
    {
        const char* name;
        bool present;
        ECS::ColliderLayer layer;
        bool jumps;
    };
    const std::vector<Blocker> blockers = {
        {"nothing in the way", false, ECS::Ground, true},
        {"a wall in the arc", true, ECS::Wall, false},
        {"a NoCheck wall in the arc", true, ECS::NoCheck, true},
    };
    for (const Blocker& b : blockers)
    {
        NavTests::ActiveWorld world;
        world.AddMesh({0, 0}, {500, 500}).Data = Ledge();
        if (b.present)
            world.AddBox({140, 150}, {160, 400}, b.layer); // over the jump from (1, 2) to (3, 3)
        const ECS::Path path = ECS::GetPathTo(Centre(1, 0), Centre(3, 4), {20, 40}, false);
        EXPECT_EQ(!path.empty(), b.jumps) << b.name;
    }
}

TEST(PathFinding, TheMeshHoldingBothEndsIsSearchedAndTheLastOneWins)
{
    NavTests::ActiveWorld world;
    // Two meshes over the same area: the later entity's is searched.
    world.AddMesh({0, 0}, {300, 300}).Data = Floor(1, 0, 3);
    world.AddMesh({0, 0}, {300, 300}).Data = Floor(2, 0, 3);
    EXPECT_EQ(ECS::GetPathTo(Centre(1, 0), Centre(1, 3), {10, 10}, false),
              (ECS::Path{Foot(2, 1, Walk), Foot(2, 2, Walk)}));

    // Ends in two different meshes' areas: no mesh holds both.
    NavTests::ActiveWorld apart;
    apart.AddMesh({0, 0}, {150, 300}).Data = Floor(1, 0, 2);
    apart.AddMesh({150, 0}, {150, 300}).Data = Floor(1, 3, 5);
    EXPECT_TRUE(ECS::GetPathTo(Centre(1, 0), Centre(1, 5), {10, 10}, false).empty());
    // The area's bounds belong to it.
    EXPECT_EQ(ECS::GetPathTo({0, 0}, {150, 300}, {10, 10}, false), (ECS::Path{Foot(1, 1, Walk)}));
}

TEST(PathFinding, TheClosestNodeSkipsClosedAndAirUnlessFlyingAndTheEarlierWinsTies)
{
    ECS::NavMeshComponent mesh;
    mesh.Data = {Cell(NavNode::Closed, 1, 1), Cell(NavNode::Air, 1, 2), Cell(NavNode::Platform, 1, 0),
                 Cell(NavNode::LeftEdge, 1, 4)};
    struct Query
    {
        glm::vec2 at;
        bool useAir;
        glm::ivec2 expected;
    };
    const std::vector<Query> queries = {
        {Centre(1, 1), false, {1, 0}}, // closed skipped; (1, 0) and (1, 2) tie, but (1, 2) is air
        {Centre(1, 1), true, {1, 2}},  // the tie goes to the earlier node in the list
        {Centre(1, 3), false, {1, 4}},
        {Centre(1, 3), true, {1, 2}},
    };
    for (const Query& q : queries)
        EXPECT_EQ(ECS::FindClosestNavNode(mesh, q.at, q.useAir), q.expected) << q.at.x << " air " << q.useAir;
    EXPECT_EQ(ECS::FindClosestNavNode(ECS::NavMeshComponent(), {0, 0}, true), glm::ivec2(-1, -1));
}

TEST(PathFinding, ScoresNeverWrapAndAMeshTooWideToScoreIsRefusedWithAWarning)
{
    constexpr int Max = std::numeric_limits<std::int32_t>::max();
    constexpr int Min = std::numeric_limits<std::int32_t>::min();
    const auto span = static_cast<int>(ECS::MaxCellSpan);
    struct Score
    {
        glm::ivec2 a, b;
        std::int32_t expected;
    };
    const std::vector<Score> scores = {
        {{0, 0}, {3, 4}, 50},
        {{0, 0}, {0, 1 << 27}, 10 << 27}, // within the widest span: scored exactly
        {{0, 0}, {0, 300000000}, Max},    // ten times its distance has no 32-bit value
        {{Min, Min}, {Max, Max}, Max},
    };
    for (const Score& s : scores)
        EXPECT_EQ(ECS::CellScore(s.a, s.b), s.expected) << s.b.y;

    struct Case
    {
        const char* name;
        int strayColumn; // of a node no link reaches
        bool refused;
    };
    const std::vector<Case> cases = {
        {"at the widest span", span, false},
        {"one column wider", span + 1, true},
        {"across the whole integer range", Min, true},
    };
    for (const Case& c : cases)
    {
        NavTests::ActiveWorld world;
        std::vector<NavNode> nodes = Floor(1, 0, 3);
        nodes.push_back(Cell(NavNode::Platform, 1, c.strayColumn));
        world.AddMesh({0, 0}, {500, 500}).Data = nodes;
        Logging::Log(std::string("case ") + c.name); // a repeated line would join the last entry
        TestSupport::LogCapture log;
        const ECS::Path path = ECS::GetPathTo(Centre(1, 0), Centre(1, 3), {20, 40}, false);
        EXPECT_EQ(path, c.refused ? ECS::Path{} : (ECS::Path{Foot(1, 1, Walk), Foot(1, 2, Walk)})) << c.name;
        bool warned = false;
        for (const std::string& text : log.Texts())
            warned = warned || text.find("too far apart to score a path") != std::string::npos;
        EXPECT_EQ(warned, c.refused) << c.name;
    }
}
