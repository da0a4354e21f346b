#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PhysicsWorld.h"
#include "engine/Messaging.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/BroadPhase.h"
#include "physics/Collision.h"
#include "physics/CollisionSystem.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/PhysicsSystem.h"
#include "scripting/ScriptComponent.h"

namespace
{
    struct Box
    {
        bool bounded;
        glm::vec2 centre;
        glm::vec2 reach;
    };

    // Boxes of many sizes, some far out, some huge, some without a box.
    std::vector<Box> RandomBoxes(std::mt19937& random, int count)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<Box> boxes;
        for (int i = 0; i < count; ++i)
        {
            const float kind = unit(random);
            Box box{kind > 0.05f, {unit(random) * 200.0f - 100.0f, unit(random) * 200.0f - 100.0f},
                    {0.5f + unit(random) * 12.0f, 0.5f + unit(random) * 12.0f}};
            if (kind > 0.97f)
                box.reach = {5000.0f, 3.0f}; // wider than the grid places
            else if (kind > 0.94f)
                box.reach = {0.0f, 0.0f};
            else if (kind > 0.92f)
                box.centre *= 1.0e6f;
            boxes.push_back(box);
        }
        return boxes;
    }
}

// Every pair the exact test would not call clearly apart must be a candidate, in ascending order,
// also after boxes have moved between cells and out of the grid.
TEST(BroadPhase, CandidatesHoldEveryPairThatIsNotClearlyApart)
{
    std::mt19937 random(99);
    const auto count = 300u;
    std::vector<Box> boxes = RandomBoxes(random, static_cast<int>(count));
    BroadPhase grid;
    std::vector<float> widths;
    for (const Box& box : boxes)
        widths.push_back(2.0f * std::max(box.reach.x, box.reach.y));
    grid.Reset(count, BroadPhase::TypicalWidth(widths));
    for (std::uint32_t i = 0; i < count; ++i)
        grid.Place(i, boxes[i].bounded, boxes[i].centre, boxes[i].reach);

    const auto check = [&](const char* stage) {
        SCOPED_TRACE(stage);
        std::vector<std::uint32_t> out;
        std::size_t narrowedQueries = 0;
        for (std::uint32_t a = 0; a < count; ++a)
        {
            const std::uint32_t from = a % 4 == 0 ? a / 2 : 0;
            if (!grid.Query(a, from, out))
                continue;
            ++narrowedQueries;
            ASSERT_TRUE(std::is_sorted(out.begin(), out.end())) << a;
            ASSERT_TRUE(std::adjacent_find(out.begin(), out.end()) == out.end()) << a;
            for (std::uint32_t b : out)
                ASSERT_TRUE(b >= from && b != a) << a << " " << b;
            for (std::uint32_t b = from; b < count; ++b)
            {
                const bool needed = b != a && (!boxes[b].bounded || !Collision::ClearlyApart(boxes[a].centre,
                                                                                             boxes[a].reach,
                                                                                             boxes[b].centre,
                                                                                             boxes[b].reach));
                if (needed)
                {
                    ASSERT_TRUE(std::binary_search(out.begin(), out.end(), b)) << a << " misses " << b;
                }
            }
            // The point of the grid: far boxes are left out.
            EXPECT_LT(out.size(), count / 4) << a;
        }
        EXPECT_GT(narrowedQueries, count / 2);
    };
    check("placed");

    // Nudges within a cell, jumps across the world, losing and gaining a box.
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (std::uint32_t i = 0; i < count; i += 3)
    {
        Box& box = boxes[i];
        box.centre += glm::vec2(unit(random) - 0.5f, unit(random) - 0.5f) * (i % 2 == 0 ? 0.2f : 150.0f);
        if (i % 27 == 0)
            box.bounded = !box.bounded;
        grid.Place(i, box.bounded, box.centre, box.reach);
    }
    check("moved");

    // Shifts of a few units: spans that keep some cells and gain or lose others on every side.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        Box& box = boxes[i];
        box.centre += glm::vec2(unit(random) - 0.5f, unit(random) - 0.5f) * 12.0f;
        grid.Place(i, box.bounded, box.centre, box.reach);
    }
    check("shifted");
}

// Cells (38485, 32629) apart hash alike: a tiny box that far out still spans few enough cells to
// be gridded, so it shares buckets with the boxes at the origin. It may come back as a candidate,
// but once, and taking it out of those buckets leaves the near boxes where they were.
TEST(BroadPhase, FarCellsThatHashAlikeGiveEachItemOnce)
{
    const glm::vec2 alias{38485.0f, 32629.0f};
    const std::vector<Box> near = {{true, {0.5f, 0.5f}, {0.25f, 0.25f}}, {true, {1.0f, 0.5f}, {0.25f, 0.25f}},
                                   {true, {0.5f, 1.0f}, {0.25f, 0.25f}}};
    BroadPhase grid;
    grid.Reset(4, 1.0f);
    for (std::uint32_t i = 0; i < 3; ++i)
        grid.Place(i, near[i].bounded, near[i].centre, near[i].reach);
    grid.Place(3, true, alias + glm::vec2(0.5f, 0.5f), {0.01f, 0.01f});

    std::vector<std::uint32_t> out;
    const auto query = [&](std::uint32_t item) {
        out.clear();
        EXPECT_TRUE(grid.Query(item, 0, out)) << item;
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end())) << item;
        EXPECT_TRUE(std::adjacent_find(out.begin(), out.end()) == out.end()) << item;
    };
    query(3); // the far box is in the grid, not among the boxes every query returns
    EXPECT_TRUE(std::find(out.begin(), out.end(), 3u) == out.end());
    query(0);
    EXPECT_TRUE(std::find(out.begin(), out.end(), 1u) != out.end());
    EXPECT_TRUE(std::find(out.begin(), out.end(), 2u) != out.end());
    const bool aliased = std::find(out.begin(), out.end(), 3u) != out.end();
    EXPECT_TRUE(aliased); // the far box's cells share the near boxes' hashes

    grid.Place(3, true, alias + glm::vec2(40.5f, 0.5f), {0.01f, 0.01f});
    query(0);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{1, 2}));
    query(1);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0, 2}));
}

TEST(BroadPhase, TypicalWidthIsTheMedianAndFallsBackToOne)
{
    struct Case
    {
        std::vector<float> widths;
        float expected;
    };
    const std::vector<Case> cases = {
        {{4.0f, 1000.0f, 2.0f}, 4.0f},
        {{}, 1.0f},
        {{0.0f, 0.0f, 5.0f}, 1.0f},
        {{std::numeric_limits<float>::infinity()}, 1.0f},
    };
    for (Case c : cases)
        EXPECT_EQ(BroadPhase::TypicalWidth(c.widths), c.expected);
}

namespace
{
    std::string Hex(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
        return text;
    }

    std::string Describe(const ECS::CollisionInfo& info)
    {
        // Indices: the second run's entities carry newer versions.
        return std::to_string(info.ID1.Index()) + ">" + std::to_string(info.ID2.Index()) + " layer " +
               std::to_string(info.Layer) + " mtv " + Hex(info.MTV.x) + "," + Hex(info.MTV.y) + " normal " +
               Hex(info.normal.x) + "," + Hex(info.normal.y);
    }

    // A crowd over a floor: boxes, turned boxes, circles, triangles, custom polygons, lines and
    // points on several layers, some not detecting, some with a script.
    struct SceneOptions
    {
        int count;
        unsigned seed;
        bool scripts;
        bool pile = false; // columns of unturned boxes as wide as the cells, stacked at a slight overlap
    };
}

class CollisionGridComparison : public PhysicsWorld
{
protected:
    void TearDown() override
    {
        CollisionSystem::Get().UseGrid(true);
        PhysicsWorld::TearDown();
    }

    void Build(const SceneOptions& options)
    {
        if (options.pile)
        {
            BuildPile(options.count);
            return;
        }
        ClearWorld();
        hexagon.verticies = {{1, 0}, {0.5f, 0.9f}, {-0.5f, 0.9f}, {-1, 0}, {-0.5f, -0.9f}, {0.5f, -0.9f}};
        Body(ECS::Square, {0, -10}, {300, 10}, ECS::Ground, 0);
        std::mt19937 random(options.seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const ECS::ColliderLayer layers[] = {ECS::Player, ECS::Enemy, ECS::Wall, ECS::NoCheck};
        const std::int32_t masks[] = {ECS::Ground | ECS::Player | ECS::Enemy, ECS::Ground | ECS::Player,
                                      ECS::Player | ECS::Wall, 0};
        const ECS::Shape shapes[] = {ECS::Square, ECS::Square, ECS::Circle, ECS::Triangle,
                                     ECS::CustomShape, ECS::Line, ECS::Point};
        for (int i = 0; i < options.count; ++i)
        {
            const ECS::Shape shape = shapes[random() % std::size(shapes)];
            const float size = 2.0f + unit(random) * 6.0f;
            const EntityID body =
                Body(shape, {unit(random) * 120.0f - 60.0f, unit(random) * 120.0f}, {size, size * (0.5f + unit(random))},
                     layers[random() % std::size(layers)], masks[random() % std::size(masks)]);
            ECS::Collider& collider = ColliderOf(body);
            if (shape == ECS::CustomShape)
                collider.shapeData = &hexagon;
            if (random() % 4 == 0)
            {
                TransformOf(body).rotation = unit(random) * 3.0f;
                TransformOf(body).dirty = true;
                TransformSystem::UpdateTransform(&TransformOf(body));
            }
            collider.detect = random() % 10 != 0;
            if (random() % 5 != 0)
                AddPhysics(body, 1.0f + static_cast<float>(random() % 3)).gravity = true;
            if (options.scripts && random() % 6 == 0)
                EntityManager::AddComponent<ECS::ScriptComponent>(world, body);
        }
    }

    // The benchmark's pile: every box meets the ones above and below at every step, and their
    // edges sit near cell edges, so boxes keep changing cells.
    void BuildPile(int count)
    {
        ClearWorld();
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        const float width = static_cast<float>(columns) * 17.0f;
        Body(ECS::Square, {width * 0.5f, -10.0f}, {width, 10.0f}, ECS::Ground, 0);
        for (int i = 0; i < count; ++i)
        {
            const glm::vec2 at{static_cast<float>(i % columns) * 17.0f, 8.0f + static_cast<float>(i / columns) * 15.9f};
            AddPhysics(Body(ECS::Square, at, {8.0f, 8.0f}, ECS::Player, ECS::Ground | ECS::Player)).gravity = true;
        }
    }

    // What a scripted first collider does at its contacts: moves, destroys and reconfigures others.
    void Act(const ECS::CollisionInfo& info)
    {
        if (!world.HasComponent(info.ID1, ECS::ComponentId<ECS::ScriptComponent>()))
            return;
        ++scriptedContacts;
        const EntityID other = info.ID2;
        if (other.Index() == 0)
            return; // the floor stays
        switch (scriptedContacts % 6)
        {
        case 0:
            world.DestroyEntity(other);
            break;
        case 1:
            MoveTo(other, PositionOf(other) + glm::vec2(7.0f, 3.0f));
            break;
        case 2:
            ColliderOf(other).colliderLayer = ECS::Enemy;
            break;
        case 3:
            world.RemoveComponent(info.ID1, ECS::ComponentId<ECS::Collider>());
            break;
        case 4:
            ColliderOf(other).detect = !ColliderOf(other).detect;
            break;
        default:
            break;
        }
    }

    // Every contact and, after each step, every entity's placement, motion and collider state.
    std::vector<std::string> Run(const SceneOptions& options, bool useGrid, int steps)
    {
        Build(options);
        scriptedContacts = 0;
        collisions.clear();
        unsupported.clear();
        std::vector<std::string> trace;
        PhysicsScriptCalls::Get().onCollision = [&](const ECS::CollisionInfo& info) {
            trace.push_back("contact " + Describe(info));
            Act(info);
        };
        CollisionSystem::Get().UseGrid(useGrid);
        for (int step = 0; step < steps; ++step)
        {
            Step();
            for (EntityID id : ECS::View<ECS::Transform>(world))
            {
                const glm::vec3 p = TransformOf(id).globalPosition;
                std::string line = std::to_string(id.Index()) + " at " + Hex(p.x) + "," + Hex(p.y);
                if (auto* body = EntityGetComponent<ECS::Physics>(world, id))
                    line += " v " + Hex(body->velocity.x) + "," + Hex(body->velocity.y) + " grounded " +
                            std::to_string(body->isGrounded) + " " + Hex(body->groundNormal.x) + "," +
                            Hex(body->groundNormal.y);
                if (auto* collider = EntityGetComponent<ECS::Collider>(world, id))
                {
                    line += " record " + Describe(collider->collisionInfo) + " supported " +
                            std::to_string(collider->supported) + " vertices";
                    for (int v = 0; v < collider->vertexCount; ++v)
                        line += " " + Hex(collider->worldVertices[v].x) + "," + Hex(collider->worldVertices[v].y);
                }
                trace.push_back(line);
            }
            trace.push_back("unsupported " + std::to_string(unsupported.size()));
        }
        return trace;
    }

    void ExpectSameRuns(const SceneOptions& options, int steps)
    {
        const std::vector<std::string> everyPair = Run(options, false, steps);
        const std::size_t everyPairContacts = collisions.size();
        const std::vector<std::string> gridded = Run(options, true, steps);
        ASSERT_EQ(gridded.size(), everyPair.size());
        for (std::size_t i = 0; i < everyPair.size(); ++i)
            ASSERT_EQ(gridded[i], everyPair[i]) << "line " << i;
        EXPECT_EQ(collisions.size(), everyPairContacts);
        const auto contacts = std::count_if(everyPair.begin(), everyPair.end(),
                                            [](const std::string& line) { return line.starts_with("contact"); });
        EXPECT_GT(contacts, steps); // the scenes are crowded enough to matter
    }

    ECS::ShapeData hexagon;
    int scriptedContacts = 0;
};

TEST_F(CollisionGridComparison, ScriptsThatMoveDestroyAndReconfigureSeeTheSameStep)
{
    ExpectSameRuns({120, 7, true}, 40);
}

TEST_F(CollisionGridComparison, PhysicsAloneListeningGivesTheSameStep)
{
    // Only the physics response listens: a contact looks again at its own two colliders only.
    struct PhysicsAlone
    {
        PhysicsAlone() : saved(registry[CollisionSystem::Message])
        {
            registry[CollisionSystem::Message] = {};
            registry[CollisionSystem::Message].Subscribe(PhysicsSystem::CollisionAnswer{&PhysicsSystem::Get()});
        }
        ~PhysicsAlone() { registry[CollisionSystem::Message] = saved; }
        std::map<std::string, Messaging::Message<ECS::CollisionInfo>>& registry =
            Messaging::Registry<ECS::CollisionInfo>();
        const Messaging::Message<ECS::CollisionInfo> saved;
    } physicsAlone;
    for (unsigned seed : {1u, 2u, 3u})
    {
        SCOPED_TRACE(seed);
        ExpectSameRuns({150, seed, false}, 40);
    }
    SCOPED_TRACE("pile");
    ExpectSameRuns({200, 0, false, true}, 40);
    // Scripts too: once one has run, the physics answer looks its components up again.
    SCOPED_TRACE("scripts");
    ExpectSameRuns({120, 7, true}, 40);
}
