/*
 * Checks how a navigation mesh is stored through the reflection database and what curve
 * JumpArcPoint traces. The storage tests build a mesh by hand, turn it into JSON with Save and
 * read it back with Load, so they exercise the registered types and need no bake. Keys lists the
 * registered property names, which decide what can be stored at all; RunIndex is not among them
 * and so comes back as its default. The arc test uses none of these helpers and samples the curve
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/NavMesh.h"
#include "assets/PresetLoader.h"
#include "engine/reflection/Database.h"

using nlohmann::json;

namespace
{
    // The registered NavMesh type drives the walk over the mesh, so a member that isn't registered
    // is silently left out of the result.
    json Save(const ECS::NavMeshComponent& mesh)
    {
        json saved = {{"Type", "NavMesh"}};
        PresetLoader::SaveValue("mesh.json", saved, &mesh, Reflection::Database::GetTypeByName("NavMesh"));
        return saved;
    }

    // Starts from a default mesh, so whatever the JSON doesn't supply keeps its default value.
    ECS::NavMeshComponent Load(const json& saved)
    {
        ECS::NavMeshComponent mesh;
        PresetLoader::LoadValue("mesh.json", saved, &mesh, Reflection::Database::GetTypeByName("NavMesh"));
        return mesh;
    }

    // Names come back in registration order, so comparing with a list pins the order as well as
    // the names.
    std::vector<std::string> Keys(const std::string& type)
    {
        std::vector<std::string> keys;
        for (const auto& property : Reflection::Database::GetTypeByName(type).properties)
            keys.push_back(property.name);
        return keys;
    }

    // RunIndex is set to 3, away from its default of -1, so that a test can tell a run that was
    // kept from one that was lost.
    ECS::NavNode Node(ECS::NavNode::Type type, glm::ivec2 cell, glm::vec2 world, std::vector<ECS::NavNode::Link> links)
    {
        ECS::NavNode node;
        node.NodeType = type;
        node.Coordinates = cell;
        node.WorldCoordinates = world;
        node.Links = std::move(links);
        node.RunIndex = 3;
        return node;
    }
} // namespace

TEST(NavMesh, DefaultsAndStoredKeys)
{
    const ECS::NavMeshComponent mesh;
    EXPECT_TRUE(mesh.Data.empty());
    EXPECT_EQ(mesh.GridSize, 50.0f);
    EXPECT_FALSE(mesh.IsBaked);
    const ECS::NavNode::Link link;
    EXPECT_EQ(link.Score, 0);
    EXPECT_EQ(link.ActionType, ECS::NavNode::Link::Jump);
    EXPECT_EQ(link.Other, glm::ivec2(0, 0));
    EXPECT_EQ(ECS::NavNode().NodeType, ECS::NavNode::Closed);
    EXPECT_EQ(ECS::NavNode().RunIndex, -1);

    EXPECT_EQ(Keys("NavMesh"), (std::vector<std::string>{"GridSize", "IsBaked", "Data"}));
    EXPECT_EQ(Keys("NavNode"), (std::vector<std::string>{"NodeType", "Coordinates", "WorldCoordinates", "Links"}));
    EXPECT_EQ(Keys("NavLink"), (std::vector<std::string>{"Score", "Other", "ActionType"}));
    EXPECT_EQ(Keys("ivec"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Reflection::Database::GetTypeByName("NavMesh").name, "NavMesh");
    EXPECT_EQ(ECS::ComponentId<ECS::NavMeshComponent>(), 17);
}

TEST(NavMesh, EnumerationsAreStoredByNameWithTheirOwnValues)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<std::string, int>> values; // in registration order
    };
    // The lists follow registration order, not numeric order: Single (5) stands before RightEdge
    // (4). Comparing whole vectors makes a reordered, added or renumbered entry fail.
    const std::vector<Case> cases = {
        {"NavNodeType", {{"Closed", 0}, {"Air", 1}, {"Platform", 2}, {"LeftEdge", 3}, {"Single", 5}, {"RightEdge", 4}}},
        {"NavLinkAction", {{"Jump", 0}, {"Walk", 1}, {"Drop", 2}, {"Fly", 3}}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<std::string, int>> registered;
        for (const auto& value : Reflection::Database::GetTypeByName(c.type).enumValues)
            registered.emplace_back(value.name, value.value);
        EXPECT_EQ(registered, c.values) << c.type;
    }

    // Every node type and action survives a save and a load, written by its name.
    ECS::NavMeshComponent mesh;
    const std::vector<ECS::NavNode::Type> types = {ECS::NavNode::Closed,    ECS::NavNode::Air,
                                                   ECS::NavNode::Platform,  ECS::NavNode::LeftEdge,
                                                   ECS::NavNode::RightEdge, ECS::NavNode::Single};
    const std::vector<ECS::NavNode::Link::Action> actions = {ECS::NavNode::Link::Jump, ECS::NavNode::Link::Walk,
                                                             ECS::NavNode::Link::Drop, ECS::NavNode::Link::Fly};
    // Six types share four actions by wrapping around: Drop goes with Platform at index 2, Fly
    // with LeftEdge at 3, and RightEdge at 4 starts again with Jump.
    for (std::size_t i = 0; i < types.size(); ++i)
        mesh.Data.push_back(Node(types[i], {0, int(i)}, {}, {{1, actions[i % actions.size()], {0, 0}}}));
    const json saved = Save(mesh);
    const std::string text = saved.dump();
    // The quotes are part of the search, so only a complete JSON string matches, not a longer name
    // that contains this one.
    for (const char* name : {"\"Single\"", "\"RightEdge\"", "\"Drop\"", "\"Fly\""})
        EXPECT_NE(text.find(name), std::string::npos) << name << " in " << text;
    const ECS::NavMeshComponent loaded = Load(saved);
    // Must stop the test on a mismatch, because the loop indexes loaded.Data by the count of
    // types.
    ASSERT_EQ(loaded.Data.size(), types.size());
    for (std::size_t i = 0; i < types.size(); ++i)
    {
        EXPECT_EQ(loaded.Data[i].NodeType, types[i]);
        EXPECT_EQ(loaded.Data[i].Links.at(0).ActionType, actions[i % actions.size()]);
    }
}

TEST(NavMesh, AMeshReadBackKeepsItsNodesExactlyButNotTheirRuns)
{
    ECS::NavMeshComponent mesh;
    // Both values differ from the defaults (50 and false), so a load that skipped them would be
    // noticed.
    mesh.GridSize = 40.0f;
    mesh.IsBaked = true;
    // Fractions such as 20.5 and 60.25 are exact in binary, which lets the loaded positions be
    // compared with ==.
    mesh.Data.push_back(Node(ECS::NavNode::LeftEdge, {1, 0}, {20.5f, 60.25f},
                             {{10, ECS::NavNode::Link::Walk, {1, 1}}, {156, ECS::NavNode::Link::Jump, {4, 3}}}));
    // A link to coordinates that no node has (a hand-edited file) is kept as it is.
    mesh.Data.push_back(
        Node(ECS::NavNode::RightEdge, {1, 1}, {60.5f, 60.25f}, {{7, ECS::NavNode::Link::Drop, {-9, 99}}}));

    const json saved = Save(mesh);
    // The mesh's properties sit under "Data", and each property wraps its value in a "Data" of its
    // own, hence the two levels below.
    const json& data = saved.at("Data");
    EXPECT_EQ(data.at("GridSize").at("Data"), 40.0);
    EXPECT_EQ(data.at("IsBaked").at("Data"), true);
    // Searching the whole dump also covers the nodes nested inside the mesh.
    EXPECT_EQ(saved.dump().find("RunIndex"), std::string::npos) << saved.dump();

    const ECS::NavMeshComponent loaded = Load(saved);
    EXPECT_EQ(loaded.GridSize, 40.0f);
    EXPECT_TRUE(loaded.IsBaked);
    ASSERT_EQ(loaded.Data.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        const ECS::NavNode& a = mesh.Data[i];
        const ECS::NavNode& b = loaded.Data[i];
        EXPECT_EQ(b.NodeType, a.NodeType);
        EXPECT_EQ(b.Coordinates, a.Coordinates);
        EXPECT_EQ(b.WorldCoordinates, a.WorldCoordinates);
        EXPECT_EQ(b.RunIndex, -1);
        ASSERT_EQ(b.Links.size(), a.Links.size());
        for (std::size_t l = 0; l < a.Links.size(); ++l)
        {
            EXPECT_EQ(b.Links[l].Score, a.Links[l].Score);
            EXPECT_EQ(b.Links[l].ActionType, a.Links[l].ActionType);
            EXPECT_EQ(b.Links[l].Other, a.Links[l].Other);
        }
    }
    // A copy keeps the runs and copies the links.
    const ECS::NavNode copy = mesh.Data[0];
    EXPECT_EQ(copy.RunIndex, 3);
    EXPECT_EQ(copy.Links.size(), 2u);
    // Different buffers mean the copy owns its links, so editing them leaves the mesh's node
    // alone.
    EXPECT_NE(copy.Links.data(), mesh.Data[0].Links.data());
}

TEST(NavMesh, TheJumpArcRisesAboutOnePointEightThreeHeightsAndEndsOneHeightUp)
{
    struct Case
    {
        glm::vec2 a, b;
        float h; // the arc's height unit
    };
    // In the second case b lies at y = -40, yet the curve ends at y = +40. The third runs
    // leftwards and ends at 5 + 100 = 105.
    const std::vector<Case> cases = {
        {{0, 0}, {100, 40}, 40.0f},  // up: ends on b
        {{0, 0}, {100, -40}, 40.0f}, // down: still ends 40 above a
        {{10, 5}, {-90, 5}, 100.0f}, // level: h becomes 100
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ECS::JumpArcPoint(c.a, c.b, 0.0f), c.a);
        const glm::vec2 end = ECS::JumpArcPoint(c.a, c.b, 1.0f);
        EXPECT_FLOAT_EQ(end.x, c.b.x);
        // The tolerance grows with the height: 0.04 for h = 40 and 0.1 for h = 100.
        EXPECT_NEAR(end.y, c.a.y + c.h, 1e-3f * c.h);
        float peak = c.a.y;
        float peakT = 0.0f;
        // Steps of 0.001 are ten times finer than the 0.01 allowed for peakT, so sampling error
        // cannot decide the result.
        for (int i = 0; i <= 1000; ++i)
        {
            const float t = float(i) / 1000.0f;
            const glm::vec2 p = ECS::JumpArcPoint(c.a, c.b, t);
            // Horizontal motion is linear in t in either direction: from 10 to -90, t = 0.5 gives
            // x = -40.
            EXPECT_NEAR(p.x, c.a.x + (c.b.x - c.a.x) * t, 1e-3f);
            if (p.y > peak)
            {
                peak = p.y;
                peakT = t;
            }
        }
        // For h = 40 the top is about 73.2 above a, give or take 0.4, and is reached roughly three
        // quarters of the way along, so the curve is still falling when it ends.
        EXPECT_NEAR(peak - c.a.y, 1.829f * c.h, 0.01f * c.h);
        EXPECT_NEAR(peakT, 0.74f, 0.01f);
    }
}
