// The lighting pass: light rectangle, occluders, jump flood, lights and the light map.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat2x2.hpp>
#include <glm/matrix.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/Profiler.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/gpu/GLDebug.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/render/Light.h"
#include "graphics/gpu/Shader.h"

void GraphicsSystem::ComputeLightRectangle(EntityManager& world)
{
    const EntityID main = CameraSystem::Get().mainCamera;
    // The view's centre and half extents in world units (the fallback view is centred on the
    // negated offset); the extents follow the zoom as the view does.
    const glm::vec2 centre = main.IsValid() ? glm::vec2(CameraSystem::GetCameraPosition(main)) : -fallbackViewOffset;
    const float zoom = std::abs(main.IsValid() ? CameraSystem::GetZoom(main) : fallbackZoom);
    const float hw = static_cast<float>(windowWidth) * 0.5f * zoom;
    const float hh = static_cast<float>(windowHeight) * 0.5f * zoom;

    float minX = 1e7f, minY = 1e8f, maxX = -1e7f, maxY = -1e8f;
    bool widened = false;
    const ECS::View<ECS::Transform, ECS::Light> view(world);
    for (EntityID id : view)
    {
        ECS::Light* light = view.Get<ECS::Light>(id);
        if (!light->active)
        {
            light->lit = false;
            continue;
        }
        light->lit = true;
        const glm::vec3& p = view.Get<ECS::Transform>(id)->position;
        const float r = light->radius * 500.0f, g = 2.0f * r;
        const float f = std::abs(p.x - centre.x), h = std::abs(p.y - centre.y);
        if (f > hw + g || h > hh + g)
            continue;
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

std::vector<LightCoverage::Shape> GraphicsSystem::GatherLights(EntityManager& world) const
{
    const glm::vec2 a = lightRect[0], b = lightRect[1];
    std::vector<LightCoverage::Shape> lights;
    const ECS::View<ECS::Transform, ECS::Light> view(world);
    for (EntityID id : view)
    {
        if (lights.size() == MaxLights)
            break;
        const ECS::Light* light = view.Get<ECS::Light>(id);
        const glm::vec3& g = view.Get<ECS::Transform>(id)->globalPosition;
        const glm::vec2 pos((g.x - a.x) / (b.x - a.x), (g.y - a.y) / (b.y - a.y));
        const float radius = (light->radius * 500.0f + g.x - a.x) / (b.x - a.x) - pos.x;
        if (!light->active || !light->lit || radius < 0.0f)
            continue;
        lights.push_back(
            {pos, radius, light->intensity, light->color, light->isSpotlight, light->angle, light->fov});
    }
    return lights;
}

void GraphicsSystem::UploadLights(Shader* shader, EntityManager& world)
{
    UploadLights(shader, GatherLights(world));
}

void GraphicsSystem::UploadLights(Shader* shader, const std::vector<LightCoverage::Shape>& lights)
{
    if (shader == nullptr)
        return;
    const auto program = static_cast<GLuint>(shader->program);
    UseProgram(program);
    int count = 0;
    for (const LightCoverage::Shape& light : lights)
    {
        const std::string prefix = "lights[" + std::to_string(count);
        glUniform2f(glGetUniformLocation(program, (prefix + "].pos").c_str()), light.pos.x, light.pos.y);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].radius").c_str()), light.radius);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].intensity").c_str()), light.intensity);
        GLCheck();
        glUniform3fv(glGetUniformLocation(program, (prefix + "].color").c_str()), 1, glm::value_ptr(light.color));
        GLCheck();
        glUniform1i(glGetUniformLocation(program, (prefix + "].isSpotlight").c_str()), light.isSpotlight ? 1 : 0);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].angle").c_str()), light.angle);
        GLCheck();
        glUniform1f(glGetUniformLocation(program, (prefix + "].fov").c_str()), light.fov);
        GLCheck();
        ++count;
    }
    glUniform1i(glGetUniformLocation(program, "numLights"), count);
    GLCheck();
    UploadTileLights(program, LightCoverage::LightsPerTile(lights, lightTargetSize));
}

void GraphicsSystem::UploadTileLights(std::uint32_t program, const LightCoverage::TileLists& lists)
{
    // One buffer: per tile its first index and, from bit 16, its count; the lists after them.
    constexpr std::size_t Tiles = static_cast<std::size_t>(LightCoverage::PerAxis * LightCoverage::PerAxis);
    std::vector<std::uint32_t> packed(Tiles + lists.indices.size(), 0);
    for (std::size_t t = 0; t < Tiles && t + 1 < lists.first.size(); ++t)
        packed[t] = lists.first[t] | ((lists.first[t + 1] - lists.first[t]) << 16);
    std::copy(lists.indices.begin(), lists.indices.end(), packed.begin() + Tiles);
    if (tileLightBuffer == 0)
        glGenBuffers(1, &tileLightBuffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, tileLightBuffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(packed.size() * sizeof(std::uint32_t)),
                 packed.data(), GL_DYNAMIC_DRAW);
    GLCheck();
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, TileLightBinding, tileLightBuffer);
    GLCheck();
    glUniform2i(glGetUniformLocation(program, "lightMapSize"), lightTargetSize.x, lightTargetSize.y);
    GLCheck();
}

// The chain: occluders over the light rectangle, their jump flood, the lighting shader into the
// light map, and the light map drawn through the camera into "lighting_final_fb" (blurred by the
// compositing). A pass whose result is in its target already, or known without running it, is
// skipped (docs/rendering.md); forceFullChain runs them all.
void GraphicsSystem::RenderLighting(EntityManager& world)
{
    ComputeLightRectangle(world);
    GLPushGroup("Render Lighting Rectangle");
    const glm::vec2 a = lightRect[0], b = lightRect[1];

    camera = glm::ortho(a.x, b.x, a.y, b.y, -1.0f, 1.0f);
    projection = glm::mat4(1.0f);
    for (Shader* shader : LoadedShaders())
    {
        UseProgram(static_cast<GLuint>(shader->program));
        UploadMatrices(static_cast<GLuint>(shader->program));
    }

    if (forceFullChain)
        InvalidateLightCache();
    const glm::ivec2 target = lightTargetSize;
    const std::vector<LightCoverage::Shape> lights = GatherLights(world);
    UploadLights(shaders[LightingShader], lights);
    const LightCoverage::Mask covered = LightCoverage::Covered(lights, target);
    lightWork = {};

    if (!forceFullChain && !LightCoverage::Any(covered))
    {
        UpdateCamera();
        KeepBlackLightMap();
    }
    else
    {
        UpdateOccluders(target);
        UpdateCamera();
        // Only what the light-map quad shows through this view is shaded; the rest of the light
        // map is never read.
        const LightCoverage::Mask sampled = SampledTiles(target);
        std::vector<std::uint32_t> lightMap = LightMapKey(lights);
        const bool sameLights = !lightMap.empty() && lightMap == lightCache.lightMap;
        LightCoverage::Mask missing = sampled;
        for (std::size_t i = 0; sameLights && i < missing.size(); ++i)
            missing[i] = missing[i] && !lightCache.shaded[i];
        if (!LightCoverage::Any(missing))
            GLMarker("Lights and occluders unchanged: kept the light map");
        else
        {
            ShadeLightMap(covered, missing, target);
            if (!sameLights)
                lightCache.shaded.assign(missing.size(), 0);
            for (std::size_t i = 0; i < missing.size(); ++i)
                lightCache.shaded[i] = lightCache.shaded[i] || missing[i];
            lightCache.lightMap = std::move(lightMap);
        }
        DrawLightMapQuad();
    }
    GLPopGroup();
    particleInstanceCount = 0;
}

void GraphicsSystem::UpdateOccluders(glm::ivec2 target)
{
    std::vector<std::uint32_t> key = forceFullChain ? std::vector<std::uint32_t>() : OccluderKey();
    if (!key.empty() && key == lightCache.occluders)
    {
        GLMarker("Occluders unchanged: kept the offset map");
        return;
    }
    if (key.size() == 1 && key[0] == NoOccluders)
    {
        // What the pass and the flood would leave: no occluder, no seed.
        GLMarker("No occluder: cleared the offset map");
        for (const char* name : {"foreground_light_fb", "edges_fb", "swap_fb", "offsetmap_fb"})
        {
            BindFramebuffer(name);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        lightCache.occluders = std::move(key);
        lightWork.occludersCleared = true;
        return;
    }

    const glm::ivec2 flood = FloodTargetSize(target);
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
    do
        JumpFloodStep();
    while (jumpFloodStep != 0);
    Profiler::ProfileEnd();
    // The flood forgets the last key as it starts; the targets now hold this one's.
    lightCache.occluders = std::move(key);
    lightWork.occludersDrawn = true;
}

void GraphicsSystem::ShadeLightMap(const LightCoverage::Mask& covered, const LightCoverage::Mask& wanted,
                                   glm::ivec2 target)
{
    glViewport(0, 0, target.x, target.y);
    GLPushGroup("Render Lighting");
    BindFramebuffer("lighting_fb");
    // The shader replaces every texel with A = 1: the standing blend would only copy it.
    glDisable(GL_BLEND);
    const glm::vec2 size(static_cast<float>(target.x), static_cast<float>(target.y));
    glEnable(GL_SCISSOR_TEST);
    if (forceFullChain)
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        for (const LightCoverage::Rect& r : LightCoverage::Rectangles(wanted, target))
        {
            glScissor(r.x, r.y, r.width, r.height);
            DrawFullscreenPass("foreground_light_fb", shaders[LightingShader], "offsetmap_fb", size);
        }
        lightWork.shadedTiles = static_cast<int>(std::count(wanted.begin(), wanted.end(), 1));
        lightCache.stale.assign(covered.size(), 1);
    }
    else
    {
        // Where no light reaches the shader writes black with A = 1: wanted tiles that may hold
        // light from an earlier frame are cleared to that, the covered ones shaded.
        LightCoverage::Mask clear(covered.size(), 0), shade(covered.size(), 0);
        for (std::size_t i = 0; i < covered.size(); ++i)
        {
            shade[i] = wanted[i] && covered[i];
            clear[i] = wanted[i] && !covered[i] && lightCache.stale[i];
        }
        glClearColor(0, 0, 0, 1);
        for (const LightCoverage::Rect& r : LightCoverage::Rectangles(clear, target))
        {
            glScissor(r.x, r.y, r.width, r.height);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        for (const LightCoverage::Rect& r : LightCoverage::Rectangles(shade, target))
        {
            glScissor(r.x, r.y, r.width, r.height);
            DrawFullscreenPass("foreground_light_fb", shaders[LightingShader], "offsetmap_fb", size);
        }
        lightWork.shadedTiles = static_cast<int>(std::count(shade.begin(), shade.end(), 1));
        for (std::size_t i = 0; i < covered.size(); ++i)
            lightCache.stale[i] = shade[i] || (lightCache.stale[i] && !clear[i]);
    }
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLPopGroup();
}

glm::mat4 GraphicsSystem::LightMapQuad() const
{
    const glm::vec2 a = lightRect[0], b = lightRect[1];
    return glm::translate(glm::mat4(1.0f), glm::vec3((a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, 0.0f)) *
           glm::scale(glm::mat4(1.0f), glm::vec3((b.x - a.x) / 2.0f, -(b.y - a.y) / 2.0f, 0.0f));
}

LightCoverage::Mask GraphicsSystem::SampledTiles(glm::ivec2 target) const
{
    // The quad's corner (x, y) in [-1, 1] has texture coordinates ((x + 1) / 2, (1 - y) / 2); the
    // screen's corners, taken back through the camera into the quad, bound what it samples.
    const glm::mat4 toClip = projection * camera * LightMapQuad();
    const glm::mat2 linear{glm::vec2(toClip[0]), glm::vec2(toClip[1])};
    const float det = glm::determinant(linear);
    if (!std::isfinite(det) || std::abs(det) < 1e-12f)
        return LightCoverage::Sampled(glm::vec2(NAN), glm::vec2(NAN), target);
    const glm::mat2 inverse = glm::inverse(linear);
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)})
    {
        const glm::vec2 local = inverse * (corner - glm::vec2(toClip[3]));
        const glm::vec2 uv((local.x + 1.0f) * 0.5f, (1.0f - local.y) * 0.5f);
        lo = glm::min(lo, uv);
        hi = glm::max(hi, uv);
    }
    return LightCoverage::Sampled(lo, hi, target);
}

void GraphicsSystem::DrawLightMapQuad()
{
    std::vector<std::uint32_t> blurred = BlurredKey();
    if (!blurred.empty() && blurred == lightCache.blurred)
    {
        GLMarker("Light map and view unchanged: kept the blurred light map");
        lightCache.keepBlurred = true;
        return;
    }
    // Unknown until the compositing has blurred what is drawn here.
    lightCache.blurred.clear();
    lightCache.toBlur = std::move(blurred);
    lightWork.lightMapDrawn = true;

    BindFramebuffer("lighting_final_fb");
    glViewport(0, 0, 1920, 1080);
    // Every texel the quad samples has A = 1 (each sampled tile is shaded or cleared to black with
    // A = 1), so where it covers the whole view it replaces every pixel: the clear and the blend
    // (which would read the target) change no byte. The forced chain keeps both, as the reference.
    lightWork.lightMapReplaced = !forceFullChain && shaders[LightingShader] != nullptr && QuadCoversView();
    if (!lightWork.lightMapReplaced)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    else
        glDisable(GL_BLEND);
    if (Shader* shader = shaders[TextureShader])
    {
        const auto program = static_cast<GLuint>(shader->program);
        UseProgram(program);
        const glm::mat4 quad = LightMapQuad();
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
    glEnable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GraphicsSystem::QuadCoversView() const
{
    // The view's corners, taken back through the camera into the quad, lie within it: the quad
    // (a parallelogram) then holds every pixel centre, half a pixel in from the view's edges.
    const glm::mat4 toClip = projection * camera * LightMapQuad();
    if (toClip[0][3] != 0.0f || toClip[1][3] != 0.0f || toClip[3][3] != 1.0f)
        return false;
    const glm::mat2 linear{glm::vec2(toClip[0]), glm::vec2(toClip[1])};
    const float det = glm::determinant(linear);
    if (!std::isfinite(det) || std::abs(det) < 1e-12f)
        return false;
    const glm::mat2 inverse = glm::inverse(linear);
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(-1, 1), glm::vec2(1, 1)})
    {
        const glm::vec2 local = inverse * (corner - glm::vec2(toClip[3]));
        if (!(std::abs(local.x) <= 1.0f && std::abs(local.y) <= 1.0f))
            return false;
    }
    return true;
}

void GraphicsSystem::KeepBlackLightMap()
{
    // Without light the chain ends in black with A = 1 everywhere, blurred or not.
    GLMarker("No light reaches the light rectangle: the light map is black");
    lightWork.black = true;
    lightCache.keepBlurred = true;
    if (lightCache.blurred.size() == 1 && lightCache.blurred[0] == BlackLightMap)
        return;
    glViewport(0, 0, 1920, 1080);
    glClearColor(0, 0, 0, 1);
    for (const char* name : {"blur_fb", "lighting_final_fb"})
    {
        BindFramebuffer(name);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    lightCache.blurred = {BlackLightMap};
}
