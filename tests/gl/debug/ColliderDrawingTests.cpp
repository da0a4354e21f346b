/*
 * Places four colliders in the active world, draws the debug overlay over a cleared white back
 * buffer and reads single pixels to see which points are covered. The test borrows shared
 * singletons (graphics size, camera, window, debug system, world), so it sets them up before
 * drawing and clears or restores most of them at the end.
 */
#include <gtest/gtest.h>

#include <glad/gl.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/DebugSystem.h"
#include "debug/VisualsTab.h"
#include "engine/WindowSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/render/GraphicsSystem.h"
#include "physics/Collider.h"
#include "support/GlContext.h"

namespace
{
    // Writes the global transform values directly, so the shape lies exactly where the arguments
    // say. The caller must destroy the returned entity.
    EntityID Collider(EntityManager& world, ECS::Shape shape, glm::vec2 at, glm::vec2 scale, float rotation)
    {
        const EntityID id = world.CreateEntity();
        auto* transform = EntityManager::AddComponent<ECS::Transform>(world, id);
        transform->globalPosition = {at.x, at.y, 0.0f};
        transform->globalScale = scale;
        transform->globalRotation = rotation;
        EntityManager::AddComponent<ECS::Collider>(world, id)->colliderShape = shape;
        return id;
    }
}

// The collider overlay over a white picture, read back: each shape kind covers what it should in
// the collider colour (half-transparent green) and a line covers nothing.
TEST(ColliderDrawingGl, EachShapeKindIsFilledWhereItLies)
{
    GLFWwindow* window = TestSupport::GlContext::Get();
    ASSERT_NE(window, nullptr);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    GraphicsSystem& graphics = GraphicsSystem::Get();
    const std::uint32_t oldWidth = graphics.windowWidth, oldHeight = graphics.windowHeight;
    graphics.windowWidth = static_cast<std::uint32_t>(width); // the output the camera maps onto
    graphics.windowHeight = static_cast<std::uint32_t>(height);
    // The probes below take the world's origin as the picture's centre and one world unit as one
    // pixel, so no camera entity may shift or zoom the view.
    CameraSystem::Get().mainCamera = EntityID();

    EntityManager& world = EntityManager::Active();
    const EntityID shapes[] = {
        Collider(world, ECS::Square, {-300, 0}, {32, 32}, 0.7853982f), // a diamond reaching 45 along the axes
        Collider(world, ECS::Circle, {-100, 0}, {-20, 20}, 0.0f),      // radius 20 whatever the sign
        Collider(world, ECS::Line, {100, 0}, {40, 40}, 0.0f),
        Collider(world, ECS::Triangle, {300, 0}, {30, 30}, 0.0f),
    };

    WindowSystem::Get().window = window;
    DebugSystem& debug = DebugSystem::Get();
    debug.impl = std::make_shared<DebugSystem::Impl>();
    ASSERT_TRUE(debug.impl->Init());
    // The unchecked cast relies on the visuals tab being first in the list; putting another tab in
    // front would make it undefined behaviour.
    auto& visuals = static_cast<VisualsTab&>(*debug.impl->tabs.front());
    visuals.drawCollisionShapes = true;

    // Each pass clears to white first, so the half-transparent fill of the first pass doesn't
    // build up under the second.
    for (int i = 0; i < 2; ++i)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        debug.impl->Update(); // hidden mode: only the overlays
        glFinish();
    }
    // World y points up and OpenGL rows count from the bottom. With a height of 1080, world y 28
    // is 540 - 28 = 512 from the top, which is row 1079 - 512 = 567.
    const auto red = [&](float worldX, float worldY)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        const int x = width / 2 + static_cast<int>(worldX);
        const int yFromTop = height / 2 - static_cast<int>(worldY);
        return TestSupport::ReadPixels(x, height - 1 - yFromTop, 1, 1)[0];
    };

    struct Probe
    {
        const char* where;
        float x, y;
        bool covered;
    };
    // The turned square covers points whose x and y distances from its centre add up to at most
    // about 45: 40 + 0 is inside, while 28 + 28 = 56 is outside, though an unturned square of
    // half-size 32 would cover it.
    const Probe probes[] = {
        {"square centre", -300, 0, true},
        {"square corner turned onto the x axis", -300 + 40, 0, true},
        {"where an unturned square's corner would be", -300 + 28, 28, false},
        {"circle inside its radius", -100 + 17, 0, true},
        {"circle outside its radius", -100 + 24, 0, false},
        {"line", 100, 0, false},
        {"line end", 100 + 30, 0, false},
        {"triangle centre", 300, 0, true},
        {"beside the triangle's apex", 300 + 20, 25, false},
    };
    for (const Probe& p : probes)
    {
        const int value = red(p.x, p.y);
        if (p.covered)
            EXPECT_LT(value, 200) << p.where; // 0.5 green over white gives about 134
        else
            EXPECT_EQ(value, 255) << p.where;
    }

    // The flag is cleared first because `visuals` refers to a tab inside `impl` and dangles after
    // the reset.
    visuals.drawCollisionShapes = false;
    debug.Shutdown();
    debug.impl.reset();
    WindowSystem::Get().window = nullptr;
    for (EntityID id : shapes)
        world.DestroyEntity(id);
    graphics.windowWidth = oldWidth;
    graphics.windowHeight = oldHeight;
}
