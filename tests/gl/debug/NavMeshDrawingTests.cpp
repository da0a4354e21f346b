#include <gtest/gtest.h>

#include <glad/gl.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorTree.h"
#include "ai/MoveToNode.h"
#include "ai/NavMesh.h"
#include "debug/DebugSystem.h"
#include "debug/VisualsTab.h"
#include "engine/WindowSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/render/GraphicsSystem.h"
#include "support/GlContext.h"

namespace
{
    ECS::NavNode Node(ECS::NavNode::Type type, glm::ivec2 coordinates, glm::vec2 world,
                      std::vector<ECS::NavNode::Link> links = {})
    {
        ECS::NavNode node;
        node.NodeType = type;
        node.Coordinates = coordinates;
        node.WorldCoordinates = world;
        node.Links = std::move(links);
        return node;
    }

    ECS::NavNode::Link LinkTo(glm::ivec2 other, ECS::NavNode::Link::Action action)
    {
        ECS::NavNode::Link link;
        link.ActionType = action;
        link.Other = other;
        return link;
    }
}

// The nav-mesh and path overlays over a grey picture, read back: node discs by type, a jump link
// as dots along its arc, a walk link as a line, a node type outside the table not at all, and of a
// move-to path only what lies ahead of the point being walked to.
TEST(NavMeshDrawingGl, NodesLinksJumpArcsAndPathsAreDrawn)
{
    GLFWwindow* window = TestSupport::GlContext::Get();
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    GraphicsSystem& graphics = GraphicsSystem::Get();
    const std::uint32_t oldWidth = graphics.windowWidth, oldHeight = graphics.windowHeight;
    graphics.windowWidth = static_cast<std::uint32_t>(width); // the output the camera maps onto
    graphics.windowHeight = static_cast<std::uint32_t>(height);
    CameraSystem::Get().mainCamera = EntityID();

    EntityManager& world = EntityManager::Active();
    const EntityID meshOwner = world.CreateEntity();
    auto* area = EntityManager::AddComponent<ECS::Transform>(world, meshOwner);
    area->globalPosition = {-400.0f, -300.0f, 0.0f};
    area->globalScale = {800.0f, 600.0f};
    auto* mesh = EntityManager::AddComponent<ECS::NavMeshComponent>(world, meshOwner);
    mesh->GridSize = 50.0f;
    using Link = ECS::NavNode::Link;
    mesh->Data = {
        Node(ECS::NavNode::Platform, {0, 0}, {-200, -100}, {LinkTo({0, 8}, Link::Jump)}),
        Node(ECS::NavNode::Platform, {0, 8}, {200, -100}),
        Node(ECS::NavNode::Air, {4, 0}, {-200, 100}, {LinkTo({0, 0}, Link::Walk), LinkTo({9, 9}, Link::Walk)}),
        Node(static_cast<ECS::NavNode::Type>(9), {4, 8}, {200, 100}),
    };

    MoveToNode move;
    move.PathReady = true;
    move.PathIndex = 1;
    move.Path = {{{-300, -250}, Link::Walk}, {{-100, -250}, Link::Walk}, {{100, -250}, Link::Walk}};
    BehaviorTree tree;
    tree.Nodes = {&move};
    tree.ActiveNodes = {0};
    const EntityID walker = world.CreateEntity();
    EntityManager::AddComponent<ECS::BehaviorComponent>(world, walker)->Tree = &tree;

    WindowSystem::Get().window = window;
    DebugSystem& debug = DebugSystem::Get();
    debug.impl = std::make_shared<DebugSystem::Impl>();
    ASSERT_TRUE(debug.impl->Init());
    auto& visuals = static_cast<VisualsTab&>(*debug.impl->tabs.front());
    visuals.drawNavMeshes = true;
    visuals.drawPaths = true;

    for (int i = 0; i < 2; ++i)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        debug.impl->Update(); // hidden mode: only the overlays
        glFinish();
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    const auto pixel = [&](float worldX, float worldY) {
        const int x = width / 2 + static_cast<int>(worldX);
        const int yFromTop = height / 2 - static_cast<int>(worldY);
        return TestSupport::ReadPixels(x, height - 1 - yFromTop, 1, 1);
    };
    const int grey = pixel(0, 250)[0];

    EXPECT_LT(pixel(-200, -100)[0], grey - 30) << "a platform node's disc";
    EXPECT_GT(pixel(-200, 100)[0], grey + 4) << "an air node's faint white disc";
    EXPECT_EQ(pixel(200, 100)[0], grey) << "a node type outside the table";
    // The jump arc's dot at t = 0.7: 0.7 of the way across, about 181 above the level nodes.
    EXPECT_LT(pixel(-200 + 0.7f * 400, -100 + 181)[0], grey - 20) << "a jump dot";
    EXPECT_EQ(pixel(-200 + 0.75f * 400, -100 + 60)[0], grey) << "below the arc, between its dots";
    EXPECT_LT(std::min(pixel(-200, 0)[0], pixel(-201, 0)[0]), grey - 5) << "the walk link's line";
    // The path is drawn from the point the walker heads for (index 1) on, in magenta.
    EXPECT_LT(std::min(pixel(0, -250)[1], pixel(0, -249)[1]), grey - 20) << "the path ahead";
    EXPECT_EQ(pixel(-200, -250)[1], grey) << "the path already walked";

    visuals.drawNavMeshes = false;
    visuals.drawPaths = false;
    debug.Shutdown();
    debug.impl.reset();
    WindowSystem::Get().window = nullptr;
    tree.Nodes.clear();
    tree.ActiveNodes.clear();
    world.DestroyEntity(walker);
    world.DestroyEntity(meshOwner);
    graphics.windowWidth = oldWidth;
    graphics.windowHeight = oldHeight;
}
