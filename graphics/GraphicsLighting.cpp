// The lighting pass: light rectangle, occluders, jump flood, lights and the light map.
#include <cmath>
#include <string>

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/Profiler.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/CameraSystem.h"
#include "graphics/GLDebug.h"
#include "graphics/Graphics.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/Light.h"
#include "graphics/Shader.h"

// Sets lightRect to a square around the lights near the view, and marks each light's lit flag on
// the way. RenderLighting calls it first, as the matrices and UploadLights both depend on the
// result.
void GraphicsSystem::ComputeLightRectangle(EntityManager& world)
{
    const EntityID main = CameraSystem::Get().mainCamera;
    // The view's centre and half extents in world units (the fallback view is centred on the
    // negated offset); the extents follow the zoom as the view does.
    const glm::vec2 centre = main.IsValid() ? glm::vec2(CameraSystem::GetCameraPosition(main)) : -fallbackViewOffset;
    const float zoom = std::abs(main.IsValid() ? CameraSystem::GetZoom(main) : fallbackZoom);
    // Zoom is world units per pixel here: a window 1920 wide at zoom 0.5 gives a half width of
    // 480.
    const float hw = static_cast<float>(windowWidth) * 0.5f * zoom;
    const float hh = static_cast<float>(windowHeight) * 0.5f * zoom;

    // The bounds start inverted so that the first light replaces them; widened records whether one
    // did.
    float minX = 1e7f, minY = 1e8f, maxX = -1e7f, maxY = -1e8f;
    bool widened = false;
    for (EntityID id : ECS::View<ECS::Transform, ECS::Light>(world))
    {
        ECS::Light* light = EntityGetComponent<ECS::Light>(world, id);
        if (!light->active)
        {
            light->lit = false;
            continue;
        }
        // Set before the view test, so an active light outside the view also counts as lit.
        light->lit = true;
        const glm::vec3& p = EntityGetComponent<ECS::Transform>(world, id)->position;
        // A radius of 0.2 reaches 100 world units. The view test uses twice that, 200, while the
        // rectangle grows only by the reach itself.
        const float r = light->radius * 500.0f, g = 2.0f * r;
        const float f = std::abs(p.x - centre.x), h = std::abs(p.y - centre.y);
        if (f > hw + g || h > hh + g)
            continue;
        // Circle against rectangle. Within the view's span on either axis the light passes;
        // otherwise the nearest corner must lie within g. With half extents 960 and 540 and g 200,
        // a light 1100 and 700 away passes the box test above, but 140² + 160² = 45200 exceeds
        // 40000, so it is left out.
        const bool visible = hw >= f || hh >= h || g * g >= (h - hh) * (h - hh) + (f - hw) * (f - hw);
        if (!visible)
            continue;
        minX = std::min(minX, p.x - r);
        minY = std::min(minY, p.y - r);
        maxX = std::max(maxX, p.x + r);
        maxY = std::max(maxY, p.y + r);
        widened = true;
    }

    const glm::vec2 middle((minX + maxX) / 2.0f, (minY + maxY) / 2.0f);
    // The larger half extent serves both axes, as UploadLights scales a radius by the width alone.
    // Bounds of -100 to 300 by 0 to 200 give the middle (100, 100) and half 200, so the square
    // runs from -100 to 300 both ways. The test below is written as a negation so that NaN takes
    // the fallback too.
    const float half = std::max((maxX - minX) / 2.0f, (maxY - minY) / 2.0f);
    // Nothing in view, or a rectangle of no size that no matrix could map: the view rectangle,
    // corners swapped as the lighting shader expects it then.
    if (!widened || !(half > 0.0f) || !std::isfinite(half))
    {
        lightRect = {centre + glm::vec2(hw, hh), centre - glm::vec2(hw, hh)};
        return;
    }
    lightRect = {middle - glm::vec2(half), middle + glm::vec2(half)};
}

// Writes the lights into the shader's uniform array in coordinates relative to lightRect, so
// ComputeLightRectangle must have run for this frame.
void GraphicsSystem::UploadLights(Shader* shader, EntityManager& world)
{
    if (shader == nullptr)
        return;
    const auto program = static_cast<GLuint>(shader->program);
    // glUniform calls act on the program in use, so it is bound before the first of them.
    UseProgram(program);
    const glm::vec2 a = lightRect[0], b = lightRect[1];
    int count = 0;
    for (EntityID id : ECS::View<ECS::Transform, ECS::Light>(world))
    {
        // Lights past the limit are dropped in the order the view yields them, not by distance or
        // brightness.
        if (count == MaxLights)
            break;
        const ECS::Light* light = EntityGetComponent<ECS::Light>(world, id);
        const glm::vec3& g = EntityGetComponent<ECS::Transform>(world, id)->globalPosition;
        // The rectangle maps to 0 to 1. With edges at -100 and 300, a light at 200 with a reach of
        // 100 gets position 0.75 and radius 0.25.
        const glm::vec2 pos((g.x - a.x) / (b.x - a.x), (g.y - a.y) / (b.y - a.y));
        const float radius = (light->radius * 500.0f + g.x - a.x) / (b.x - a.x) - pos.x;
        // With the fallback rectangle's swapped corners the width is negative, so a light of
        // positive radius comes out negative and is skipped.
        if (!light->active || !light->lit || radius < 0.0f)
            continue;
        // The index counts uploaded lights only, so skipped ones leave no gaps in the array.
        const std::string prefix = "lights[" + std::to_string(count);
        glUniform2f(glGetUniformLocation(program, (prefix + "].pos").c_str()), pos.x, pos.y);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].radius").c_str()), radius);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].intensity").c_str()), light->intensity);
        GLCheck();
        glUniform3fv(glGetUniformLocation(program, (prefix + "].color").c_str()), 1, glm::value_ptr(light->color));
        GLCheck();
        glUniform1i(glGetUniformLocation(program, (prefix + "].isSpotlight").c_str()), light->isSpotlight ? 1 : 0);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].angle").c_str()), light->angle);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].fov").c_str()), light->fov);
        GLCheck();
        ++count;
    }
    // Sent even when it is zero, since uniforms keep their values and the array may still hold
    // lights from an earlier frame.
    glUniform1i(glGetUniformLocation(program, "numLights"), count);
    GLCheck();
}

// Draws the foreground into the light rectangle, floods it, lights it, and then places the result
// in the view as the light map. Each pass reads what the earlier ones drew, so their order is
// fixed.
void GraphicsSystem::RenderLighting(EntityManager& world)
{
    ComputeLightRectangle(world);
    GLPushGroup("Render Lighting Rectangle");
    const glm::vec2 a = lightRect[0], b = lightRect[1];

    // The camera matrix carries the whole mapping from the light rectangle to clip space, so the
    // projection is identity. Every loaded shader gets the pair, whichever of them the foreground
    // pass uses.
    camera = glm::ortho(a.x, b.x, a.y, b.y, -1.0f, 1.0f);
    projection = glm::mat4(1.0f);
    for (Shader* shader : LoadedShaders())
    {
        UseProgram(static_cast<GLuint>(shader->program));
        UploadMatrices(static_cast<GLuint>(shader->program));
    }

    const glm::ivec2 target = lightTargetSize;
    // The flood runs at half the target's size on each axis: 1920 by 1080 becomes 960 by 540.
    const glm::ivec2 flood(static_cast<int>(static_cast<float>(target.x) * 0.5f),
                           static_cast<int>(static_cast<float>(target.y) * 0.5f));
    glViewport(0, 0, target.x, target.y);
    GLPushGroup("Render Foreground to Light Rectangle");
    BindFramebuffer("foreground_light_fb");
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    RenderPass(ECS::RenderLayer::Foreground, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLPopGroup();

    glViewport(0, 0, flood.x, flood.y);
    Profiler::ProfileBegin("Render Jump Flood");
    // The loop ends with the step at zero, where the next frame finds it, so the test has to come
    // after the first step.
    do
        JumpFloodStep();
    while (jumpFloodStep != 0);
    Profiler::ProfileEnd();

    // Back to the full size after the half-size flood.
    glViewport(0, 0, target.x, target.y);
    GLPushGroup("Render Lighting");
    BindFramebuffer("lighting_fb");
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    UploadLights(shaders[LightingShader], world);
    DrawFullscreenPass("foreground_light_fb", shaders[LightingShader], "offsetmap_fb",
                       glm::vec2(static_cast<float>(target.x), static_cast<float>(target.y)));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLPopGroup();

    // The camera and projection were overwritten above for the light rectangle; the quad below is
    // placed in world units and needs the view's own matrices.
    UpdateCamera();

    BindFramebuffer("lighting_final_fb");
    glViewport(0, 0, 1920, 1080);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Without the shader the light map stays cleared to transparent black.
    if (Shader* shader = shaders[TextureShader])
    {
        const auto program = static_cast<GLuint>(shader->program);
        UseProgram(program);
        // Centres the quad on the light rectangle and scales it by the half extents, with y
        // negated to flip the image. Corners at -100 and 300 on both axes give the centre (100,
        // 100) and the scale (200, -200).
        const glm::mat4 quad =
            glm::translate(glm::mat4(1.0f), glm::vec3((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, 0.0f)) *
            glm::scale(glm::mat4(1.0f), glm::vec3((b.x - a.x) / 2.0f, -(b.y - a.y) / 2.0f, 0.0f));
        glUniformMatrix4fv(glGetUniformLocation(program, "world"), 1, GL_FALSE, glm::value_ptr(quad));
        GLCheck();
        glUniform4f(glGetUniformLocation(program, "objColor"), 1.0f, 1.0f, 1.0f, 1.0f);
        GLCheck();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textures["lighting_fb"]);
        GLCheck();
        glBindVertexArray(quadVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        GLCheck();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLPopGroup();
    particleInstanceCount = 0;
}
