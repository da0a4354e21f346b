// The game frame: render stack, culling, layer passes, particles and the camera matrices.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include <glad/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/Profiler.h"
#include "engine/LogSystem.h"
#include "engine/WindowSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/gpu/GLDebug.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/particles/ParticleEmitter.h"
#include "graphics/gpu/Shader.h"
#include "assets/Texture.h"
#include "scripting/bind/LuaRef.h"
#include "scripting/bind/Stack.h"

namespace
{
    // glUniform calls write to the current program, so the given program must already be in use. A
    // name the shader lacks yields location -1, which GL ignores.
    void SetMatrix(GLuint program, const char* name, const glm::mat4& value)
    {
        glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(value));
        GLCheck();
    }

    // The sampler types of OpenGL 4.5: a sampler's value is the texture unit it reads.
    bool IsSampler(GLenum type)
    {
        switch (type)
        {
        case GL_SAMPLER_1D: case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE:
        case GL_SAMPLER_1D_SHADOW: case GL_SAMPLER_2D_SHADOW: case GL_SAMPLER_1D_ARRAY: case GL_SAMPLER_2D_ARRAY:
        case GL_SAMPLER_1D_ARRAY_SHADOW: case GL_SAMPLER_2D_ARRAY_SHADOW: case GL_SAMPLER_2D_MULTISAMPLE:
        case GL_SAMPLER_2D_MULTISAMPLE_ARRAY: case GL_SAMPLER_CUBE_SHADOW: case GL_SAMPLER_BUFFER:
        case GL_SAMPLER_2D_RECT: case GL_SAMPLER_2D_RECT_SHADOW: case GL_SAMPLER_CUBE_MAP_ARRAY:
        case GL_SAMPLER_CUBE_MAP_ARRAY_SHADOW:
        case GL_INT_SAMPLER_1D: case GL_INT_SAMPLER_2D: case GL_INT_SAMPLER_3D: case GL_INT_SAMPLER_CUBE:
        case GL_INT_SAMPLER_1D_ARRAY: case GL_INT_SAMPLER_2D_ARRAY: case GL_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_INT_SAMPLER_2D_MULTISAMPLE_ARRAY: case GL_INT_SAMPLER_BUFFER: case GL_INT_SAMPLER_2D_RECT:
        case GL_INT_SAMPLER_CUBE_MAP_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_1D: case GL_UNSIGNED_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_3D:
        case GL_UNSIGNED_INT_SAMPLER_CUBE: case GL_UNSIGNED_INT_SAMPLER_1D_ARRAY:
        case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY: case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE:
        case GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE_ARRAY: case GL_UNSIGNED_INT_SAMPLER_BUFFER:
        case GL_UNSIGNED_INT_SAMPLER_2D_RECT: case GL_UNSIGNED_INT_SAMPLER_CUBE_MAP_ARRAY:
            return true;
        default:
            return false;
        }
    }

    // A script's uniform may not name a sampler: its value is a texture unit, which the renderer's
    // passes bind and a kept frame skips, so the sprite would show whatever the unit last held.
    // Refused with an error, once per program and name.
    bool ScriptMaySet(GLuint program, const std::string& name)
    {
        const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, name.c_str());
        if (index == GL_INVALID_INDEX)
            return true; // no such uniform: GL ignores the upload
        const GLenum property = GL_TYPE;
        GLint type = 0;
        glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &type);
        if (!IsSampler(static_cast<GLenum>(type)))
            return true;
        // Kept for the whole run, since this check happens for each script uniform of each sprite
        // drawn and would otherwise log every frame.
        static std::set<std::pair<GLuint, std::string>> reported;
        if (reported.emplace(program, name).second)
            LogError("Shader uniform \"%s\" is a sampler: a script cannot set the texture unit it reads", name.c_str());
        return false;
    }

    bool Finite(const glm::mat4& m)
    {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                if (!std::isfinite(m[c][r]))
                    return false;
        return true;
    }
}

// Runs one frame: camera matrices first, because the sprite passes rely on them being in the
// shaders, then the scene, then any pending palette upload. With drawGameFrame off it only clears
// the window to black and keeps the palette current.
void GraphicsSystem::Update()
{
    // Nothing is drawn once the display is gone.
    if (WindowSystem::Get().DisplayGone())
        return;
    // Other code (text, debug overlay) makes its own programs current between our frames.
    cachedProgram = 0;
    // RenderParticles draws this many instances, so last frame's count must not carry over.
    particleInstanceCount = 0;
    if (!drawGameFrame)
    {
        // Nor into the window once it is gone since the last frame (its size is read from it first).
        DrawableSize();
        if (WindowSystem::Get().DisplayGone())
            return;
        // The drawing state a game frame leaves: the window bound, at the window's size.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, static_cast<GLsizei>(windowWidth), static_cast<GLsizei>(windowHeight));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (palette.dirty)
            UploadPalette();
        return;
    }

    Profiler::ProfileBegin("GS | Update Camera");
    UpdateCamera();
    Profiler::ProfileEnd();

    Profiler::ProfileBegin("GS | Render Graphics");
    RenderFrame();
    Profiler::ProfileEnd();

    // Particles are drawn inside RenderFrame, as part of the scene pass, so their time is measured
    // under Render Graphics.
    Profiler::ProfileBegin("GS | Render Particles");
    Profiler::ProfileEnd();

    if (palette.dirty)
        UploadPalette();
}

// Collects sprites and particles, marks what is in view, draws the world layers into main_fb, then
// lights and composes. The scene pass is skipped when its key and its target are unchanged, while
// lighting and composing are called either way and the composed picture has a check of its own.
void GraphicsSystem::RenderFrame()
{
    EntityManager& world = EntityManager::Active();
    GLMarker("Render Frame");
    Profiler::ProfileBegin("GS | Create Render Stack");
    const ECS::View<ECS::Transform, ECS::Graphics> sprites(world);
    for (EntityID id : sprites)
        renderStack.push_back({sprites.Get<ECS::Transform>(id), sprites.Get<ECS::Graphics>(id)});
    const ECS::View<ECS::Transform, ECS::ParticleEmitter> emitters(world);
    for (EntityID id : emitters)
        CollectParticleInstances(emitters.Get<ECS::ParticleEmitter>(id));

    // The culling rectangle reaches 1280 x 720 world units each way at zoom 1 and grows with the
    // zoom, so a zoomed-out view (which spans 960 x zoom) keeps its edges.
    const EntityID main = CameraSystem::Get().mainCamera;
    const glm::vec3 c = CameraSystem::GetCameraPosition(main);
    // Zooming in never shrinks the rectangle below its size at zoom 1, and abs lets a negative
    // zoom count by its magnitude.
    const float zoom = std::max(1.0f, std::abs(main.IsValid() ? CameraSystem::GetZoom(main) : 1.0f));
    const float reachX = 1280.0f * zoom, reachY = 720.0f * zoom;
    for (RenderItem& item : renderStack)
    {
        const glm::vec3& p = item.transform->position;
        const float sx = std::abs(item.transform->scale.x), sy = std::abs(item.transform->scale.y);
        // The two rectangles must overlap on both axes. With the camera at x 0 and zoom 1, a
        // sprite of scale 50 at x 1300 starts at 1250 and is kept; at x 1340 it starts at 1290,
        // past 1280, and is culled.
        item.graphics->visible = c.x + reachX >= p.x - sx && p.x + sx >= c.x - reachX &&
                                 c.y + reachY >= p.y - sy && p.y + sy >= c.y - reachY;
    }
    Profiler::ProfileEnd();

    // The scene is drawn at this fixed size whatever the window measures.
    glViewport(0, 0, 1920, 1080);
    glBindVertexArray(quadVao);
    frameWork = {};
    // forceFullChain draws every pass, the reference the kept targets are compared with.
    std::vector<std::uint32_t> scene = forceFullChain ? std::vector<std::uint32_t>() : SceneKey();
    // An empty key never counts as a match, so it forces a redraw. The write count catches the
    // other case: the same scene, but something else has drawn into main_fb since.
    if (!scene.empty() && scene == frameCache.scene && TargetWrites("main_fb") == frameCache.sceneWrites)
        GLMarker("Sprites unchanged: kept the scene");
    else
    {
        GLPushGroup("Main Render Pass (Render all Entities to one buffer)");
        BindFramebuffer("main_fb");
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Later passes blend over earlier ones, so here Objects cover Foreground, unlike in
        // RenderEditorFrame, and particles lie over all three world layers. Reordering these calls
        // changes the picture.
        RenderPass(ECS::RenderLayer::Background, true);
        RenderPass(ECS::RenderLayer::Foreground, true);
        RenderPass(ECS::RenderLayer::Objects, true);
        RenderParticles();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLPopGroup();
        // Stored only after drawing, so that the write count includes this pass's own writes.
        // Under forceFullChain the stored key is empty, which makes the next frame draw as well.
        frameCache.scene = std::move(scene);
        frameCache.sceneWrites = TargetWrites("main_fb");
        frameWork.sceneDrawn = true;
    }

    RenderLighting(world);
    // Decided before ComposeFrame is called: the earlier result may stay only if the key is
    // non-empty, equals the one last composed, and final_fb has not been written since.
    frameCache.toCompose = forceFullChain ? std::vector<std::uint32_t>() : ComposedKey();
    frameCache.keepComposed = !frameCache.toCompose.empty() && frameCache.toCompose == frameCache.composed &&
                              TargetWrites("final_fb") == frameCache.composedWrites;
    ComposeFrame();
    // The stack holds raw pointers to components, which may move or die before the next frame, so
    // it must not outlive this one.
    renderStack.clear();
}

bool GraphicsSystem::ShowsPicture(const ECS::Graphics& graphics)
{
    const AssetManager& assets = AssetManager::Get();
    return !assets.IsStandIn(graphics.shader) && !assets.IsStandIn(graphics.texture);
}

// Draws a preset's entities instead of the active world's, under one flat light colour. The
// finished picture ends up in main_fb, not in the window.
void GraphicsSystem::RenderEditorFrame(const ECS::ScenePreset& preset, glm::vec3 light)
{
    // The editor's own windows make their programs current between these frames.
    cachedProgram = 0;
    // Uploaded before drawing and without asking for the dirty flag, whereas Update uploads after
    // its frame.
    UploadPalette();
    glBindVertexArray(quadVao);
    UpdateCamera();

    for (const ECS::Archetype& archetype : preset.entities)
    {
        auto* graphics = archetype.GetComponent<ECS::Graphics>();
        auto* transform = archetype.GetComponent<ECS::Transform>();
        if (graphics != nullptr && transform != nullptr && ShowsPicture(*graphics))
            renderStack.push_back({transform, graphics});
    }
    for (const ECS::Archetype& archetype : preset.entities)
        CollectParticleInstances(archetype.GetComponent<ECS::ParticleEmitter>());

    // An editor redraws its views every frame, mostly of a scene that did not change: on the
    // software rasteriser each draw is several full-screen passes. The picture stays while the
    // scene, the light, the palette and the drawing state are as they were and nobody drew into
    // the targets since.
    std::vector<std::uint32_t> key = EditorFrameKey(light);
    const EditorFrameCache& kept = editorFrameCache;
    if (!forceFullChain && !key.empty() && key == kept.key && TargetWrites("main_fb") == kept.mainWrites &&
        TargetWrites("final_fb") == kept.finalWrites && TargetWrites("lighting_final_fb") == kept.lightWrites)
    {
        GLMarker("Editor scene unchanged: kept its picture");
        // Sprites and instances were gathered before the check, so this early return must drop
        // them just as the drawing path does. Otherwise they would be drawn again next time.
        renderStack.clear();
        particleInstanceCount = 0;
        return;
    }
    BindFramebuffer("main_fb");
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The world layers in their enumeration order here.
    RenderPass(ECS::RenderLayer::Background, false);
    // No culling here: the visible flag is set by RenderFrame's test, which this path does not
    // run.
    RenderPass(ECS::RenderLayer::Objects, false);
    RenderPass(ECS::RenderLayer::Foreground, false);
    RenderParticles();

    const glm::vec2 frameSize(1920.0f, 1080.0f);
    lightCache.blurred.clear(); // its flat light map replaces the kept one
    BindFramebuffer("lighting_final_fb");
    glClearColor(light.r, light.g, light.b, 1.0f); // a flat light map
    glClear(GL_COLOR_BUFFER_BIT);
    BindFramebuffer("final_fb");
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Combines the scene with the flat light map into final_fb, the target bound above.
    DrawFullscreenPass("main_fb", shaders[CompositeShader], "lighting_final_fb", frameSize);
    // Drawn after the composite, so the light does not tint the UI.
    RenderPass(ECS::RenderLayer::UI, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // main_fb can be reused as the target because the composite has already consumed the scene in
    // it. The palette pass reads final_fb and so cannot write there.
    BindFramebuffer("main_fb");
    glClear(GL_COLOR_BUFFER_BIT);
    DrawFullscreenPass("final_fb", shaders[PaletteShader], "", frameSize);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderStack.clear();
    particleInstanceCount = 0;
    // The counts are read after the last pass, so this frame's own writes do not look like foreign
    // ones at the next comparison.
    editorFrameCache = {std::move(key), TargetWrites("main_fb"), TargetWrites("final_fb"),
                        TargetWrites("lighting_final_fb")};
}

// Draws the sprites of one layer, back to front, into whatever framebuffer is bound. It expects
// the quad's vertex array to be bound and the camera matrices to be uploaded. With cull set,
// sprites marked out of view are skipped.
void GraphicsSystem::RenderPass(ECS::RenderLayer layer, bool cull)
{
    GLPushGroup(std::string("Render Pass: ") + ECS::RenderLayerName(layer));
    if (renderStack.empty())
    {
        GLPopGroup();
        return;
    }
    // Blending needs the far sprites drawn first. Later passes of the same frame sort again, which
    // leaves an already ordered stack as it is.
    SortRenderStack();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    for (const RenderItem& item : renderStack)
    {
        const ECS::Graphics& g = *item.graphics;
        if (g.layer != layer || (cull && !g.visible))
            continue;
        if (g.shader == nullptr || g.texture == nullptr)
            continue;
        const auto program = static_cast<GLuint>(g.shader->program);
        if (program == 0)
        {
            LogError("Missing Shader");
            continue;
        }
        // Must come before the uniform calls below, which act on the current program.
        UseProgram(program);
        // Script values go first, so a script entry named world, paletteTint or objColor is
        // overwritten by the component's own value.
        ApplyShaderUniforms(program, g.shader_uniforms);
        SetMatrix(program, "world", item.transform->worldMatrix);
        glUniform1f(glGetUniformLocation(program, "paletteTint"), g.paletteTint);
        GLCheck();
        glUniform4fv(glGetUniformLocation(program, "objColor"), 1, glm::value_ptr(g.color));
        GLCheck();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(g.texture->tex));
        GLCheck();
        glDrawArrays(GL_TRIANGLES, 0, 6);
        GLCheck();
    }
    GLPopGroup();
}

// Hands each usable table entry to visit as a name, a float array and its length. Booleans arrive
// as 1 or 0 with the last argument true; values of other types are passed over. The pointer may
// refer to a local, so visit must copy what it wants to keep.
void GraphicsSystem::VisitShaderUniforms(const luabridge::LuaRef& table,
                                         const std::function<void(const std::string&, const float*, int, bool)>& visit)
{
    if (!table.IsTable())
        return;
    for (const auto& [key, value] : table)
    {
        const std::string name = key.IsString() || key.IsNumber() ? key.ToString() : std::string();
        if (value.IsNumber())
        {
            const float number = static_cast<float>(value.ToNumber());
            visit(name, &number, 1, false);
        }
        else if (value.IsBool())
        {
            const float flag = value.ToBool() ? 1.0f : 0.0f;
            visit(name, &flag, 1, true);
        }
        else if (const auto* v2 = luabridge::GetObject<glm::vec2>(value))
            visit(name, glm::value_ptr(*v2), 2, false);
        else if (const auto* v3 = luabridge::GetObject<glm::vec3>(value))
            visit(name, glm::value_ptr(*v3), 3, false);
        else if (const auto* v4 = luabridge::GetObject<glm::vec4>(value))
            visit(name, glm::value_ptr(*v4), 4, false);
    }
}

void GraphicsSystem::SortRenderStack()
{
    // Larger z is drawn first, so smaller z ends up in front: z values 1, 5, 3 are drawn as 5, 3,
    // 1. Stability keeps sprites of equal z in the order they were collected, so they do not swap
    // places between passes.
    std::stable_sort(renderStack.begin(), renderStack.end(), [](const RenderItem& a, const RenderItem& b) {
        return a.transform->position.z > b.transform->position.z;
    });
}

void GraphicsSystem::ApplyShaderUniforms(std::uint32_t program, const luabridge::LuaRef& table)
{
    VisitShaderUniforms(table, [program](const std::string& name, const float* values, int count, bool isBool) {
        if (!ScriptMaySet(program, name))
            return;
        const GLint location = glGetUniformLocation(program, name.c_str());
        // The flag tells a boolean from a one-component number. Plain numbers go up as floats, and
        // GL rejects a float upload to an int uniform, so shaders should declare those uniforms as
        // float.
        if (isBool)
            glUniform1i(location, values[0] != 0.0f ? 1 : 0);
        else if (count == 1)
            glUniform1f(location, values[0]);
        else if (count == 2)
            glUniform2f(location, values[0], values[1]);
        else if (count == 3)
            glUniform3f(location, values[0], values[1], values[2]);
        else
            glUniform4f(location, values[0], values[1], values[2], values[3]);
        GLCheck();
    });
}

// Draws the collected particles of all emitters in one instanced call, so their textures and
// layers play no part. Without instances or a particle shader it leaves the state untouched.
void GraphicsSystem::RenderParticles()
{
    Shader* shader = shaders[ParticleShader];
    if (particleInstanceCount < 1 || shader == nullptr)
        return;
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Only the filled front part of the array is sent, not its whole capacity.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(particleInstanceCount) * sizeof(ParticleInstance),
                    particleInstances);
    GLCheck();
    const auto program = static_cast<GLuint>(shader->program);
    UseProgram(program);
    // Particles are stored in world space already, so no further transform applies.
    SetMatrix(program, "world", glm::mat4(1.0f));
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, particleInstanceCount);
    GLCheck();
    // RenderPass draws with whatever vertex array is bound, so the quad must be put back for the
    // sprite passes that follow, such as the UI.
    glBindVertexArray(quadVao);
}

// The kind is checked before the cast, because a record's data can belong to another asset type.
std::vector<Shader*> GraphicsSystem::LoadedShaders() const
{
    std::vector<Shader*> loaded;
    for (const auto& [name, record] : AssetManager::Get().assets)
        // A shader that names no sources has no program: there is nothing to upload to.
        if (record && record->kind == AssetType::Shader && record->loaded && record->builtType != 0 && record->data &&
            static_cast<Shader*>(record->data)->program != 0)
            loaded.push_back(static_cast<Shader*>(record->data));
    return loaded;
}

// The program must be current, as for SetMatrix.
void GraphicsSystem::UploadMatrices(std::uint32_t program)
{
    SetMatrix(program, "projection", projection);
    SetMatrix(program, "view", view);
    SetMatrix(program, "camera", camera);
}

// Builds the camera matrices and gives them to each loaded shader once per frame, so RenderPass
// only has to set the world matrix per sprite. Without a main camera the fallback offset and zoom
// apply.
void GraphicsSystem::UpdateCamera()
{
    const EntityID main = CameraSystem::Get().mainCamera;
    const glm::vec3 p = CameraSystem::GetCameraPosition(main);
    EntityManager& world = EntityManager::Active();
    ECS::Transform* t = main.IsValid() ? EntityGetComponent<ECS::Transform>(world, main) : nullptr;
    const float zoom = main.IsValid() ? CameraSystem::GetZoom(main) : fallbackZoom;

    // The rightmost matrix acts first: the world is shifted so the camera sits at the origin, then
    // turned about that point. The opposite order would swing the world around its own origin.
    if (t != nullptr)
        camera = glm::rotate(glm::mat4(1.0f), t->globalRotation, glm::vec3(0, 0, 1)) *
                 glm::translate(glm::mat4(1.0f), glm::vec3(-p.x, -p.y, 0.0f));
    else
        camera = glm::translate(glm::mat4(1.0f), glm::vec3(fallbackViewOffset.x, fallbackViewOffset.y, -1.0f));
    // A look-at from the camera to itself has no direction; the view matrix stays the identity.
    view = glm::mat4(1.0f);
    // Zoom 1 shows 1920 by 1080 world units and zoom 2 shows 3840 by 2160, so a larger zoom shows
    // more. Zoom 0 divides by zero, and the check below then falls back to the identity.
    projection = glm::ortho(-960.0f * zoom, 960.0f * zoom, -540.0f * zoom, 540.0f * zoom, -1.0f, 1.0f);
    if (!Finite(projection))
        projection = glm::mat4(1.0f);
    // A NaN or infinite camera position or rotation would otherwise reach every shader and blank
    // the picture.
    if (!Finite(camera))
        camera = glm::translate(glm::mat4(1.0f), glm::vec3(fallbackViewOffset.x, fallbackViewOffset.y, -1.0f));

    // Uniform values belong to a program, so each one needs its own copy.
    for (Shader* shader : LoadedShaders())
    {
        UseProgram(static_cast<GLuint>(shader->program));
        UploadMatrices(static_cast<GLuint>(shader->program));
    }
}
