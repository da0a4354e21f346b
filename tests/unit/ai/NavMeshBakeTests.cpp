#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "NavTestScene.h"
#include "ai/NavMeshBake.h"
#include "engine/LogSystem.h"
#include "support/TestSupport.h"

using ECS::NavNode;
using Action = ECS::NavNode::Link::Action;

namespace
{
    const NavNode* At(const ECS::NavMeshComponent& mesh, int row, int column)
    {
        for (const NavNode& node : mesh.Data)
            if (node.Coordinates == glm::ivec2(row, column))
                return &node;
        return nullptr;
    }

    // The links of a node as (action, row, column), in order.
    std::vector<std::tuple<Action, int, int>> LinksOf(const NavNode& node)
    {
        std::vector<std::tuple<Action, int, int>> links;
        for (const NavNode::Link& link : node.Links)
            links.emplace_back(link.ActionType, link.Other.x, link.Other.y);
        return links;
    }

    bool HasLink(const NavNode& node, Action action, int row, int column)
    {
        for (const NavNode::Link& link : node.Links)
            if (link.ActionType == action && link.Other == glm::ivec2(row, column))
                return true;
        return false;
    }

    ECS::NavMeshComponent Bake(NavTests::PresetScene& scene, glm::vec2 position, glm::vec2 scale,
                               AI::BakeThreads threads = AI::BakeThreads::Jobs)
    {
        ECS::NavMeshComponent mesh;
        auto transform = TestSupport::MakeTransform(position, scale);
        ECS::BakeNavigationMesh(mesh, transform.get(), &scene.preset, threads);
        return mesh;
    }
} // namespace

TEST(NavMeshBake, ScalesRoundToWholeCells)
{
    struct Case
    {
        float scale, grid, rounded;
    };
    const std::vector<Case> cases = {
        {74.9f, 50, 50}, {75, 50, 100},  {124, 50, 100}, {-75, 50, -100},
        {24, 50, 0},     {100, 50, 100}, {30, 0.5f, 30}, // a cell under one unit rounds by one
        {64, 32.9f, 64},                                 // the cell size is truncated first
    };
    for (const Case& c : cases)
        EXPECT_EQ(ECS::RoundScaleToCells(c.scale, c.grid), c.rounded) << c.scale << " by " << c.grid;

    // The bake rounds the local scale and leaves the global one for the transform system.
    ECS::NavMeshComponent mesh;
    auto transform = TestSupport::MakeTransform({0, 0}, {124, 74.9f});
    ECS::BakeNavigationMesh(mesh, transform.get(), nullptr);
    EXPECT_EQ(transform->scale, glm::vec2(100, 50));
    EXPECT_EQ(mesh.Data.size(), 2u); // still 124 x 74.9: two columns, one row
}

TEST(NavMeshBake, EmptySpaceGivesAirNodesJoinedByFlyLinks)
{
    NavTests::PresetScene scene;
    const ECS::NavMeshComponent mesh = Bake(scene, {0, 0}, {100, 50});
    EXPECT_TRUE(mesh.IsBaked);
    ASSERT_EQ(mesh.Data.size(), 2u);
    EXPECT_EQ(mesh.Data[0].NodeType, NavNode::Air);
    EXPECT_EQ(mesh.Data[0].WorldCoordinates, glm::vec2(25, 25));
    EXPECT_EQ(mesh.Data[1].NodeType, NavNode::Air);
    EXPECT_EQ(mesh.Data[1].WorldCoordinates, glm::vec2(75, 25));
    ASSERT_EQ(mesh.Data[0].Links.size(), 1u);
    EXPECT_EQ(mesh.Data[0].Links[0].Score, 10);
    EXPECT_EQ(mesh.Data[0].Links[0].ActionType, NavNode::Link::Fly);
    EXPECT_EQ(mesh.Data[0].Links[0].Other, glm::ivec2(0, 1));
    ASSERT_EQ(mesh.Data[1].Links.size(), 1u);
    EXPECT_EQ(mesh.Data[1].Links[0].Other, glm::ivec2(0, 0));

    // Diagonal neighbours score 14; a 3 x 3 block's centre flies to all eight.
    const ECS::NavMeshComponent block = Bake(scene, {-30, 10}, {150, 150});
    const NavNode* centre = At(block, 1, 1);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->WorldCoordinates, glm::vec2(45, 85));
    ASSERT_EQ(centre->Links.size(), 8u);
    for (const NavNode::Link& link : centre->Links)
    {
        const bool diagonal = link.Other.x != 1 && link.Other.y != 1;
        EXPECT_EQ(link.Score, diagonal ? 14 : 10);
    }
}

TEST(NavMeshBake, AFloorGivesEdgesAndPlatformsWalkingBothWays)
{
    NavTests::PresetScene scene;
    scene.AddBox({0, 0}, {200, 45}); // fills row 0
    const ECS::NavMeshComponent mesh = Bake(scene, {0, 0}, {200, 100});
    ASSERT_EQ(mesh.Data.size(), 4u); // row 0 is blocked and stores nothing
    const std::vector<NavNode::Type> types = {NavNode::LeftEdge, NavNode::Platform, NavNode::Platform,
                                              NavNode::RightEdge};
    for (int c = 0; c < 4; ++c)
    {
        const NavNode& node = mesh.Data[c];
        EXPECT_EQ(node.Coordinates, glm::ivec2(1, c));
        EXPECT_EQ(node.NodeType, types[c]) << c;
        EXPECT_EQ(node.RunIndex, 0);
        std::vector<std::tuple<Action, int, int>> expected;
        if (c > 0)
            expected.emplace_back(NavNode::Link::Walk, 1, c - 1);
        if (c < 3)
            expected.emplace_back(NavNode::Link::Walk, 1, c + 1);
        EXPECT_EQ(LinksOf(node), expected) << c;
        for (const NavNode::Link& link : node.Links)
            EXPECT_EQ(link.Score, 10);
    }
}

TEST(NavMeshBake, RunsOfOneCellAndRunNumbers)
{
    NavTests::PresetScene scene;
    for (int column : {0, 2, 4})
        scene.AddBox({column * 50.0f + 2, 0}, {column * 50.0f + 48, 45});
    const ECS::NavMeshComponent mesh = Bake(scene, {0, 0}, {250, 100});
    struct Expect
    {
        int row, column;
        NavNode::Type type;
        int run;
    };
    const std::vector<Expect> cells = {
        {0, 1, NavNode::Air, 2},      {0, 3, NavNode::Air, 4}, // row 0 is never ground
        {1, 0, NavNode::Single, 0},   {1, 1, NavNode::Air, 1}, // one cell, then air
        {1, 2, NavNode::Single, 1},   {1, 3, NavNode::Air, 2},
        {1, 4, NavNode::LeftEdge, 2}, // a one-cell run in the last column stays a left edge
    };
    EXPECT_EQ(mesh.Data.size(), cells.size());
    for (const Expect& e : cells)
    {
        const NavNode* node = At(mesh, e.row, e.column);
        ASSERT_NE(node, nullptr) << e.row << "," << e.column;
        EXPECT_EQ(node->NodeType, e.type) << e.row << "," << e.column;
        EXPECT_EQ(node->RunIndex, e.run) << e.row << "," << e.column;
    }
    // Singles are no jump targets; the left edge in the last column is one.
    EXPECT_TRUE(HasLink(*At(mesh, 1, 0), NavNode::Link::Jump, 1, 4));
    EXPECT_FALSE(HasLink(*At(mesh, 1, 0), NavNode::Link::Jump, 1, 2));
}

TEST(NavMeshBake, LedgesGetJumpsUpAndDropsDownWhereTheArcIsClear)
{
    NavTests::PresetScene scene;
    scene.AddBox({0, 0}, {400, 45});      // the floor fills row 0
    scene.AddBox({252, 105}, {400, 145}); // a ledge fills row 2 from column 5 on
    const ECS::NavMeshComponent mesh = Bake(scene, {0, 0}, {400, 250});

    for (int c = 0; c < 8; ++c)
        ASSERT_NE(At(mesh, 1, c), nullptr) << c;
    EXPECT_EQ(At(mesh, 1, 0)->NodeType, NavNode::LeftEdge);
    EXPECT_EQ(At(mesh, 1, 7)->NodeType, NavNode::RightEdge);
    EXPECT_EQ(At(mesh, 2, 5), nullptr); // blocked
    EXPECT_EQ(At(mesh, 2, 4)->NodeType, NavNode::Air);
    EXPECT_EQ(At(mesh, 3, 5)->NodeType, NavNode::LeftEdge);
    EXPECT_EQ(At(mesh, 3, 6)->NodeType, NavNode::Platform);
    EXPECT_EQ(At(mesh, 3, 7)->NodeType, NavNode::RightEdge);

    // Walk links come first, then jumps; jump scores are world distances.
    const NavNode& floor = *At(mesh, 1, 2);
    ASSERT_GE(floor.Links.size(), 4u);
    EXPECT_EQ(LinksOf(floor)[0], std::make_tuple(NavNode::Link::Walk, 1, 1));
    EXPECT_EQ(LinksOf(floor)[1], std::make_tuple(NavNode::Link::Walk, 1, 3));
    EXPECT_TRUE(HasLink(floor, NavNode::Link::Jump, 3, 5));
    EXPECT_TRUE(HasLink(floor, NavNode::Link::Jump, 3, 7));
    EXPECT_FALSE(HasLink(floor, NavNode::Link::Jump, 3, 6)); // platforms are no jump targets
    for (const NavNode::Link& link : floor.Links)
    {
        if (link.Other == glm::ivec2(3, 5))
        {
            EXPECT_EQ(link.Score, 180); // (125, 75) to (275, 175)
    }
    // Straight up from under the ledge the arc runs into it.
    EXPECT_FALSE(HasLink(*At(mesh, 1, 5), NavNode::Link::Jump, 3, 5));
        }

    // The ledge's edges drop to lower nodes in other columns only.
    const NavNode& edge = *At(mesh, 3, 5);
    EXPECT_TRUE(HasLink(edge, NavNode::Link::Drop, 1, 4));
    EXPECT_TRUE(HasLink(edge, NavNode::Link::Drop, 1, 0));
    EXPECT_FALSE(HasLink(edge, NavNode::Link::Drop, 1, 5));
    EXPECT_FALSE(HasLink(*At(mesh, 3, 6), NavNode::Link::Drop, 1, 4)); // platforms do not drop
    // Air flies, and only to air.
    for (const NavNode::Link& link : At(mesh, 2, 4)->Links)
    {
        EXPECT_EQ(link.ActionType, NavNode::Link::Fly);
        EXPECT_EQ(At(mesh, link.Other.x, link.Other.y)->NodeType, NavNode::Air);
    }
}

TEST(NavMeshBake, ArcsAreBlockedByCollidersOfEveryLayerButNoCheck)
{
    struct Case
    {
        const char* name;
        bool wall;
        ECS::ColliderLayer layer;
        bool clear;
    };
    const std::vector<Case> cases = {
        {"open", false, ECS::Ground, true},
        {"a wall in the way", true, ECS::Wall, false},
        {"an obstacle in the way", true, ECS::Obstacle, false},
        {"a NoCheck wall", true, ECS::NoCheck, true},
    };
    for (const Case& c : cases)
    {
        NavTests::PresetScene scene;
        if (c.wall)
            scene.AddBox({95, 0}, {105, 400}, c.layer);
        AI::NavObstacles obstacles = AI::NavObstacles::FromPreset(scene.preset);
        EXPECT_EQ(ECS::IsJumpArcClear({0, 0}, {200, 50}, 10.0f, obstacles), c.clear) << c.name;
    }

    // A NoCheck collider blocks no cell either.
    NavTests::PresetScene scene;
    scene.AddBox({0, 0}, {200, 45}, ECS::NoCheck);
    const ECS::NavMeshComponent mesh = Bake(scene, {0, 0}, {200, 100});
    ASSERT_EQ(mesh.Data.size(), 8u);
    for (const NavNode& node : mesh.Data)
        EXPECT_EQ(node.NodeType, NavNode::Air);
}

// An entity dropped from an archetype holds only its own Transform; the game builds it with its
// base archetype's components besides, and the bake blocks cells with the collider it really has.
TEST(NavMeshBake, AnEntityBlocksWithTheColliderItHasOwnOrFromItsBaseArchetype)
{
    struct Case
    {
        const char* name;
        bool ownCollider;
        ECS::ColliderLayer ownLayer;
        bool baseCollider;
        bool blocked;
    };
    const std::vector<Case> cases = {
        {"its own Ground collider", true, ECS::Ground, false, true},
        {"its base archetype's Ground collider", false, ECS::Ground, true, true},
        {"its own NoCheck collider, which wins over the base's", true, ECS::NoCheck, true, false},
        {"no collider, own or inherited", false, ECS::Ground, false, false},
    };
    for (const Case& c : cases)
    {
        // A floor filling row 0 of a 4 x 2 grid of 50-unit cells.
        auto transform = TestSupport::MakeTransform({100, 22.5f}, {100, 22.5f});
        // The base's own Transform lies far away: the entity's own one places it.
        auto baseTransform = TestSupport::MakeTransform({5000, 5000}, {1, 1});
        ECS::Collider own, inherited;
        for (ECS::Collider* collider : {&own, &inherited})
            collider->colliderShape = ECS::Square;
        own.colliderLayer = c.ownLayer;
        inherited.colliderLayer = ECS::Ground;

        ECS::Archetype base;
        base.name = "StoneBlock";
        base.components = {baseTransform.get()};
        if (c.baseCollider)
            base.components.push_back(&inherited);
        NavTests::PresetScene scene;
        ECS::Archetype entity;
        entity.name = "StoneBlock";
        entity.BaseArchetype = &base;
        entity.components = {transform.get()};
        if (c.ownCollider)
            entity.components.push_back(&own);
        scene.preset.entities.push_back(std::move(entity));

        const ECS::NavMeshComponent mesh = Bake(scene, {0, 0}, {200, 100});
        EXPECT_EQ(mesh.Data.size(), c.blocked ? 4u : 8u) << c.name;
        for (const NavNode& node : mesh.Data)
            EXPECT_EQ(node.NodeType == NavNode::Air, !c.blocked) << c.name;
        scene.preset.entities.clear();
    }
}

// Every bake that ends with no node says why, for the editor to tell: an area it cannot use, one
// smaller than a cell, or one whose every cell a collider fills. A bake with nodes says nothing.
TEST(NavMeshBake, EveryBakeThatEndsWithNoNodeSaysWhy)
{
    struct Case
    {
        const char* name;
        glm::vec2 scale;
        float grid;
        const char* why;    // nullptr: the bake makes nodes
        bool solid = false; // a collider fills the area
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Case> cases = {
        {"negative", {-200, 100}, 50, "the area is negative or not finite"},
        {"not a number", {nan, 100}, 50, "the scale is not finite or too large"},
        {"infinite", {100, inf}, 50, "the scale is not finite or too large"},
        {"huge", {1e8f, 1e8f}, 50, "the area holds too many cells"},
        {"past the float range's sane part", {1e10f, 100}, 50, "the scale is not finite or too large"},
        {"a zero cell size", {100, 100}, 0, "the cell size (GridSize) is not a positive number"},
        {"a negative cell size", {100, 100}, -50, "the cell size (GridSize) is not a positive number"},
        {"far too many tiny cells", {100, 100}, 1e-6f, "the area holds too many cells"},
        {"a zero-size Transform",
         {0, 0},
         50,
         "its area is smaller than one cell: 0 x 0 world units hold 0 x 0 whole cells of 50 (the Transform's scale "
         "is the area's width and height)"},
        {"narrower than a cell",
         {20, 100},
         50,
         "its area is smaller than one cell: 20 x 100 world units hold 0 x 2 whole cells of 50 (the Transform's "
         "scale is the area's width and height)"},
        {"every cell inside a collider",
         {100, 100},
         50,
         "every one of its 4 cells is inside a collider, so none is free to stand in or fly through",
         true},
        {"a Transform just added",
         {1, 1},
         50,
         "its area is smaller than one cell: 1 x 1 world units hold 0 x 0 whole cells of 50 (the Transform's scale "
         "is the area's width and height)"},
        {"a free area", {100, 100}, 50, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NavTests::PresetScene scene;
        if (c.solid)
            scene.AddBox({-50, -50}, {150, 150});
        ECS::NavMeshComponent mesh;
        mesh.GridSize = c.grid;
        mesh.Data.push_back(NavTests::Cell(NavNode::Air, 0, 0)); // an earlier bake's node
        auto transform = TestSupport::MakeTransform({0, 0}, c.scale);
        const glm::vec2 before = transform->scale;
        const std::string why = ECS::BakeNavigationMesh(mesh, transform.get(), &scene.preset);
        EXPECT_EQ(why, c.why == nullptr ? "" : c.why);
        EXPECT_EQ(mesh.Data.empty(), c.why != nullptr);
        EXPECT_EQ(mesh.IsBaked, c.why == nullptr);
        // A bake that makes nothing leaves the area's Transform as the user left it (bit for bit: NaN too).
        if (c.why != nullptr)
        {
            EXPECT_EQ(std::memcmp(&transform->scale, &before, sizeof before), 0)
                << transform->scale.x << " x " << transform->scale.y;
        }
    }
}

TEST(NavMeshBake, JobsBakeWhatTheCallingThreadBakes)
{
    NavTests::PresetScene scene;
    scene.AddBox({0, 0}, {1000, 45});
    for (int i = 0; i < 6; ++i)
        scene.AddBox({80.0f + i * 150, 110.0f + (i % 3) * 60}, {170.0f + i * 150, 140.0f + (i % 3) * 60});
    const ECS::NavMeshComponent jobs = Bake(scene, {0, 0}, {1000, 400}, AI::BakeThreads::Jobs);
    const ECS::NavMeshComponent alone = Bake(scene, {0, 0}, {1000, 400}, AI::BakeThreads::CallingThread);
    ASSERT_EQ(jobs.Data.size(), alone.Data.size());
    ASSERT_GT(jobs.Data.size(), 100u);
    for (std::size_t i = 0; i < jobs.Data.size(); ++i)
    {
        EXPECT_EQ(jobs.Data[i].Coordinates, alone.Data[i].Coordinates);
        EXPECT_EQ(jobs.Data[i].NodeType, alone.Data[i].NodeType);
        EXPECT_EQ(LinksOf(jobs.Data[i]), LinksOf(alone.Data[i]));
    }
}
