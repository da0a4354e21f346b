// Before and after the frame: start-up, the vertex arrays, the frame targets and textures, and the
// full-screen passes (jump flood step, blur, composite, post, palette) the frame is built from.
#include "graphics/render/GraphicsSystem.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include <glm/gtc/type_ptr.hpp>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include "assets/AssetManager.h"
#include "engine/Profiler.h"
#include "engine/LogSystem.h"
#include "engine/WindowSystem.h"
#include "engine/platform/ContentPath.h"
#include "graphics/gpu/GLDebug.h"
#include "graphics/render/Graphics.h"
#include "graphics/gpu/Shader.h"

static_assert(sizeof(ParticleInstance) == 96);
// It lives in plain bytes (below): nothing to construct or destroy.
static_assert(std::is_trivially_default_constructible_v<ParticleInstance> &&
              std::is_trivially_destructible_v<ParticleInstance>);
static_assert(offsetof(ParticleInstance, color) == 8);
static_assert(offsetof(ParticleInstance, rotation) == 24);
static_assert(offsetof(ParticleInstance, size) == 88);

const std::array<const char*, GraphicsSystem::ShaderCount> GraphicsSystem::ShaderAssetNames = {
    ".\\Content\\Shaders\\Shader_Palette.json",    ".\\Content\\Shaders\\Shader_Post.json",
    ".\\Content\\Shaders\\Shader_Lighting.json",   ".\\Content\\Shaders\\Shader_BlurX.json",
    ".\\Content\\Shaders\\Shader_BlurY.json",      ".\\Content\\Shaders\\Shader_Composite.json",
    ".\\Content\\Shaders\\Shader_EdgeDetect.json", ".\\Content\\Shaders\\Shader_JumpFill.json",
    ".\\Content\\Shaders\\TextureShader.json",     ".\\Content\\Shaders\\ColorShader.json",
    ".\\Content\\Shaders\\Shader_NoTransform.json", ".\\Content\\Shaders\\Shader_Particle.json",
};

glm::vec2 GraphicsSystem::fallbackViewOffset{0.0f, 0.0f};
float GraphicsSystem::fallbackZoom = 1.0f;
namespace
{
    // The instances' storage, as bytes: clang checks a static array of a type whose default constructor
    // is constexpr (glm's) for constant initialisation element by element, which for a million of them
    // cost every compile of this file twenty seconds. The bytes are zero from the start, and the
    // instances, a type without a constructor to run, live in them.
    alignas(ParticleInstance) std::byte particleInstanceStorage[sizeof(ParticleInstance) *
                                                                GraphicsSystem::MaxParticleInstances];
} // namespace

ParticleInstance* const GraphicsSystem::particleInstances = reinterpret_cast<ParticleInstance*>(particleInstanceStorage);
std::int32_t GraphicsSystem::particleInstanceCount = 0;

namespace
{
    struct QuadVertex
    {
        float position[2];
        float texCoord[2];
        float color[4];
    };

    // Two triangles over [-1, 1]^2; v runs opposite to y so images come out upright.
    constexpr QuadVertex QuadVertices[6] = {
        {{1, 1}, {1, 0}, {1, 1, 1, 1}},   {{1, -1}, {1, 1}, {1, 1, 1, 1}}, {{-1, -1}, {0, 1}, {1, 1, 1, 1}},
        {{1, 1}, {1, 0}, {1, 1, 1, 1}},   {{-1, -1}, {0, 1}, {1, 1, 1, 1}}, {{-1, 1}, {0, 0}, {1, 1, 1, 1}},
    };
    static_assert(sizeof(QuadVertices) == 192);

    struct FramebufferLayout
    {
        const char* name;
        GLint width, height; // 0 = the light target size, -1 = the flood target size (half of it)
        GLenum format, filter;
    };

    constexpr FramebufferLayout Framebuffers[] = {
        {"main_fb", 1920, 1080, GL_RGBA, GL_NEAREST},
        {"final_fb", 1920, 1080, GL_RGBA, GL_NEAREST},
        {"blur_fb", 1920, 1080, GL_RGBA, GL_NEAREST},
        {"text_fb", 1920, 1080, GL_RGBA, GL_NEAREST},
        {"lighting_fb", 0, 0, GL_RGBA, GL_LINEAR},
        {"lighting_final_fb", 1920, 1080, GL_RGBA, GL_NEAREST},
        {"foreground_light_fb", 0, 0, GL_RGBA, GL_NEAREST},
        {"edges_fb", -1, -1, GL_RG8, GL_NEAREST},
        {"swap_fb", -1, -1, GL_RG8, GL_NEAREST},
        {"offsetmap_fb", -1, -1, GL_RG8, GL_NEAREST},
    };

    // A target's size for the light target size `light`.
    glm::ivec2 TargetSize(const FramebufferLayout& layout, glm::ivec2 light)
    {
        const glm::ivec2 flood = GraphicsSystem::FloodTargetSize(light);
        const auto side = [](GLint own, int lightSide, int floodSide)
        { return own > 0 ? own : (own == 0 ? lightSide : floodSide); };
        return {side(layout.width, light.x, flood.x), side(layout.height, light.y, flood.y)};
    }

    bool SizedByLight(const FramebufferLayout& layout)
    {
        return layout.width <= 0 || layout.height <= 0;
    }

    // The fills of one jump flood over a flood target of `size`: the jump (its larger side) halves
    // from half the target down to two texels, as the fill shader takes it from "multiplier".
    std::int32_t JumpFloodRounds(glm::ivec2 size)
    {
        const float side = static_cast<float>(std::max(size.x, size.y));
        std::int32_t rounds = 0;
        for (float multiplier = 1.0f; static_cast<int>(side * (multiplier * 0.5f)) >= 2; multiplier *= 0.5f)
            ++rounds;
        return std::max(rounds, 1);
    }

    // The quad's buffer with attributes 0 to 2, bound to the vertex array that is bound.
    void SetUpQuadAttributes()
    {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        GLCheck();
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        GLCheck();
        glBufferData(GL_ARRAY_BUFFER, sizeof(QuadVertices), QuadVertices, GL_STATIC_DRAW);
        GLCheck();
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(0));
        GLCheck();
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(8));
        GLCheck();
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<void*>(16));
        GLCheck();
    }
}

namespace
{
    void ClearTarget()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Clears the window where a picture of the window size would not reach all of it (a drawable
    // larger than the size it was told); a picture that covers it replaces every pixel anyway.
    void ClearWindowOutside(glm::ivec2 drawable, std::uint32_t width, std::uint32_t height)
    {
        if (drawable.x <= 0 || drawable.y <= 0 || static_cast<std::uint32_t>(drawable.x) > width ||
            static_cast<std::uint32_t>(drawable.y) > height)
            ClearTarget();
    }
}

glm::ivec2 GraphicsSystem::DrawableSize()
{
    glm::ivec2 size(0, 0);
    GLFWwindow* window = glfwGetCurrentContext();
    if (window != nullptr && !WindowSystem::Get().AskDisplay("drawable size", [window, &size] {
            glfwGetFramebufferSize(window, &size.x, &size.y);
        }))
        return glm::ivec2(0, 0);
    return size;
}

GraphicsSystem::GraphicsSystem() : SystemSingleton("Graphics System")
{
    framebuffers.max_load_factor(1.0f);
    textures.max_load_factor(1.0f);
}

bool GraphicsSystem::Startup()
{
    // Without the window's context there is nothing to set up (and no GL call may be made).
    if (!GLContextCurrent())
    {
        if (!WindowSystem::Get().NoWindowTold())
            LogError("Graphics System: no OpenGL context");
        return false;
    }

    SetWindowSize(1920, 1080);
    lightTargetSize = glm::ivec2(ShippedLightTargetSide);

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);

    for (std::size_t i = 0; i < ShaderCount; ++i)
        shaders[i] = static_cast<Shader*>(AssetManager::Get().GetAsset(ShaderAssetNames[i]));

    CreateVertexArrays();
    glGenBuffers(1, &tileLightBuffer);

    for (const FramebufferLayout& layout : Framebuffers)
    {
        const glm::ivec2 size = TargetSize(layout, lightTargetSize);
        CreateFramebuffer(layout.name, size.x, size.y, layout.format, layout.filter);
    }

    cachedProgram = 0;
    jumpFloodStep = 0;
    jumpFloodMultiplier = 1.0f;
    InvalidateLightCache();

    LogMessage("OpenGL Settings:");
    LogMessage("   | Version: %s", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    LogMessage("   | Renderer: %s", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    if (auto path = Platform::ContentPath("Content\\palette.pal"))
        Palette::Load(palette, *path);
    UploadPalette();
    return true;
}

void GraphicsSystem::SetLightTargetSize(glm::ivec2 size)
{
    if (size == lightTargetSize)
        return;
    lightTargetSize = size;
    for (const FramebufferLayout& layout : Framebuffers)
    {
        if (!SizedByLight(layout))
            continue;
        const GLuint framebuffer = framebuffers[layout.name], texture = textures[layout.name];
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        const glm::ivec2 targetSize = TargetSize(layout, size);
        CreateFramebuffer(layout.name, targetSize.x, targetSize.y, layout.format, layout.filter);
    }
    InvalidateLightCache();
}

glm::ivec2 GraphicsSystem::FloodTargetSize(glm::ivec2 lightTarget)
{
    return {static_cast<int>(static_cast<float>(lightTarget.x) * 0.5f),
            static_cast<int>(static_cast<float>(lightTarget.y) * 0.5f)};
}

void GraphicsSystem::CreateVertexArrays()
{
    glGenVertexArrays(1, &quadVao);
    GLCheck();
    glBindVertexArray(quadVao);
    GLCheck();
    SetUpQuadAttributes();
    for (GLuint attribute = 0; attribute <= 2; ++attribute)
    {
        glEnableVertexAttribArray(attribute);
        GLCheck();
    }
    glBindVertexArray(0);
    GLCheck();

    glGenVertexArrays(1, &particleVao);
    GLCheck();
    glBindVertexArray(particleVao);
    GLCheck();
    SetUpQuadAttributes();
    for (GLuint attribute = 0; attribute <= 9; ++attribute)
    {
        glEnableVertexAttribArray(attribute);
        GLCheck();
    }
    glGenBuffers(1, &instanceBuffer);
    GLCheck();
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    GLCheck();
    glBufferData(GL_ARRAY_BUFFER, sizeof(ParticleInstance) * MaxParticleInstances, nullptr, GL_DYNAMIC_DRAW);
    GLCheck();
    const GLsizei stride = sizeof(ParticleInstance);
    struct InstanceAttribute
    {
        GLint components;
        std::size_t offset;
    };
    constexpr InstanceAttribute InstanceAttributes[] = {{2, 0}, {4, 8}, {4, 24}, {4, 40}, {4, 56}, {4, 72}, {2, 88}};
    GLuint attribute = 3;
    for (const InstanceAttribute& a : InstanceAttributes)
    {
        glVertexAttribPointer(attribute, a.components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a.offset));
        GLCheck();
        glVertexAttribDivisor(attribute, 1);
        GLCheck();
        ++attribute;
    }
    glBindVertexArray(0);
    GLCheck();
}

void GraphicsSystem::SetWindowSize(std::uint32_t width, std::uint32_t height)
{
    if (width == windowWidth && height == windowHeight)
        return;
    windowWidth = width;
    windowHeight = height;
    if (glad_glViewport == nullptr) // the size may be set before the GL entry points are loaded
        return;
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    UpdateCamera();
}

void GraphicsSystem::CreateFramebuffer(const std::string& name, std::int32_t width, std::int32_t height,
                                       std::uint32_t format, std::uint32_t filter)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    framebuffers[name] = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const GLuint texture = CreateTexture(name, width, height, format, filter);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    InvalidateLightCache();
    // A new texture's contents are undefined, and some targets (the text layer) are composited
    // before anything draws into them: each starts transparent.
    ClearTarget();
    TargetState& state = targetStates[name];
    ++state.writes;
    state.blank = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::uint32_t GraphicsSystem::CreateTexture(const std::string& name, std::int32_t width, std::int32_t height,
                                            std::uint32_t format, std::uint32_t filter)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GLCheck();
    glBindTexture(GL_TEXTURE_2D, texture);
    GLCheck();
    glObjectLabel(GL_TEXTURE, texture, -1, name.c_str());
    GLCheck();
    const GLenum pixelFormat = format == GL_RG8 ? GL_RG : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, pixelFormat, GL_UNSIGNED_BYTE,
                 nullptr);
    GLCheck();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    GLCheck();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    GLCheck();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    GLCheck();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    GLCheck();
    glBindTexture(GL_TEXTURE_2D, 0);
    GLCheck();
    textures[name] = texture;
    return texture;
}

void GraphicsSystem::InvalidateLightCache()
{
    lightCache.occluders.clear();
    lightCache.lightMap.clear();
    lightCache.blurred.clear();
    lightCache.toBlur.clear();
    lightCache.keepBlurred = false;
    lightCache.stale.assign(static_cast<std::size_t>(LightCoverage::PerAxis * LightCoverage::PerAxis), 1);
    lightCache.shaded.assign(static_cast<std::size_t>(LightCoverage::PerAxis * LightCoverage::PerAxis), 0);
    frameCache = {};
    keptPicture.valid = false;
}

void GraphicsSystem::BindFramebuffer(const std::string& name)
{
    GLMarker("Bind Framebuffer: " + name);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[name]);
    TargetState& state = targetStates[name];
    ++state.writes;
    state.blank = false;
}

std::uint64_t GraphicsSystem::TargetWrites(const std::string& name) const
{
    const auto found = targetStates.find(name);
    return found == targetStates.end() ? 0 : found->second.writes;
}

bool GraphicsSystem::TargetBlank(const std::string& name) const
{
    const auto found = targetStates.find(name);
    return found != targetStates.end() && found->second.blank;
}

void GraphicsSystem::MarkTargetBlank(const std::string& name)
{
    targetStates[name].blank = true;
}

std::uint32_t GraphicsSystem::GetMainFramebufferTexture()
{
    return textures["main_fb"];
}

void GraphicsSystem::UploadPalette()
{
    palette.dirty = false;
    ++paletteUploads;
    // The image goes into the same texture name every time: a frame may already hold the name for
    // drawing (the palette tab shows it), and a deleted name would draw nothing, or another texture.
    if (paletteTexture == 0)
    {
        glGenTextures(1, &paletteTexture);
        glBindTexture(GL_TEXTURE_2D, paletteTexture);
        glObjectLabel(GL_TEXTURE, paletteTexture, -1, "Color Palette");
    }
    else
        glBindTexture(GL_TEXTURE_2D, paletteTexture);
    const Palette::Image image = palette.BuildImage();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Palette::Size, Palette::Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GraphicsSystem::UseProgram(std::uint32_t program)
{
    if (program == cachedProgram)
        return;
    cachedProgram = program;
    glUseProgram(program);
    GLCheck();
}

void GraphicsSystem::DrawFullscreenPass(const std::string& source, Shader* shader, const std::string& second,
                                        glm::vec2 size)
{
    if (shader == nullptr)
        return;
    const auto program = static_cast<GLuint>(shader->program);
    UseProgram(program);
    const glm::mat4 world(glm::vec4(size.x / 2.0f, 0, 0, 0), glm::vec4(0, -size.y / 2.0f, 0, 0), glm::vec4(0),
                          glm::vec4(0, 0, 0, 1));
    glUniformMatrix4fv(glGetUniformLocation(program, "world"), 1, GL_FALSE, glm::value_ptr(world));
    GLCheck();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[source]);
    GLCheck();
    if (!second.empty())
    {
        glUniform1i(glGetUniformLocation(program, "lighting"), 1);
        GLCheck();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textures[second]);
        GLCheck();
        glActiveTexture(GL_TEXTURE0);
    }
    if (shader == shaders[PaletteShader])
    {
        glUniform1i(glGetUniformLocation(program, "palette"), 1);
        GLCheck();
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, paletteTexture);
        GLCheck();
        glActiveTexture(GL_TEXTURE0);
    }
    glDrawArrays(GL_TRIANGLES, 0, 6);
    GLCheck();
}

void GraphicsSystem::DrawReplacingPass(const std::string& source, Shader* shader, const std::string& second,
                                       glm::vec2 size)
{
    // The standing blend would copy the A = 1 texels at the cost of reading the target first; and a
    // target that is not read needs no clear before the pass.
    glDisable(GL_BLEND);
    DrawFullscreenPass(source, shader, second, size);
    glEnable(GL_BLEND);
}

void GraphicsSystem::JumpFloodStep()
{
    const glm::vec2 passSize(static_cast<float>(lightTargetSize.x), static_cast<float>(lightTargetSize.y));
    // Every texel is replaced with A = 1: the standing blend would copy it, at the cost of reading
    // the target first.
    glDisable(GL_BLEND);
    if (jumpFloodStep == 0)
    {
        // The flood targets are about to change, and with them what the light map was made from.
        lightCache.occluders.clear();
        lightCache.lightMap.clear();
        BindFramebuffer("edges_fb");
        ClearTarget();
        DrawFullscreenPass("foreground_light_fb", shaders[EdgeDetectShader], "", passSize);
        jumpFloodPingPong = true; // the first fill reads "edges_fb" and writes "swap_fb"
    }
    const bool last = jumpFloodStep >= JumpFloodRounds(FloodTargetSize(lightTargetSize)) - 1;
    const std::string source = jumpFloodPingPong ? "edges_fb" : "swap_fb";
    BindFramebuffer(last ? "offsetmap_fb" : (jumpFloodPingPong ? "swap_fb" : "edges_fb"));
    if (last)
        ClearTarget();
    if (Shader* fill = shaders[JumpFillShader])
    {
        UseProgram(static_cast<GLuint>(fill->program));
        glUniform1f(glGetUniformLocation(static_cast<GLuint>(fill->program), "multiplier"), jumpFloodMultiplier);
        GLCheck();
        DrawFullscreenPass(source, fill, "", passSize);
    }
    glEnable(GL_BLEND);
    if (last)
    {
        jumpFloodStep = 0;
        jumpFloodMultiplier = 1.0f;
        jumpFloodPingPong = false;
        return;
    }
    ++jumpFloodStep;
    jumpFloodMultiplier *= 0.5f;
    jumpFloodPingPong = !jumpFloodPingPong;
}


void GraphicsSystem::ComposeFrame()
{
    const glm::vec2 frameSize(1920.0f, 1080.0f);
    Profiler::ProfileBegin("GS 7. Compositing");
    glViewport(0, 0, 1920, 1080);

    // Kept from the last frame, or black (which blurs to itself): nothing to blur.
    if (lightCache.keepBlurred)
        GLMarker("Blurred light map kept: no blur");
    else
    {
        GLPushGroup("Blur the lighting texture");
        Profiler::ProfileBegin("GS | Blur Shader");
        BindFramebuffer("blur_fb");
        DrawReplacingPass("lighting_final_fb", shaders[BlurXShader], "", frameSize);
        BindFramebuffer("lighting_final_fb");
        DrawReplacingPass("blur_fb", shaders[BlurYShader], "", frameSize);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        Profiler::ProfileEnd();
        GLPopGroup();
        lightCache.blurred = std::move(lightCache.toBlur);
    }
    lightCache.keepBlurred = false;
    lightCache.toBlur.clear();

    // Set by the game frame; a compositing called on its own always composes.
    const bool keepComposed = frameCache.keepComposed && shaders[PaletteShader] != nullptr;
    std::vector<std::uint32_t> composed = std::move(frameCache.toCompose);
    frameCache.keepComposed = false;
    frameCache.toCompose.clear();
    if (keepComposed)
        GLMarker("Scene, light map, UI and text unchanged: kept the composite");
    else
    {
        GLPushGroup("Compositing");
        BindFramebuffer("final_fb");
        DrawReplacingPass("main_fb", shaders[CompositeShader], "lighting_final_fb", frameSize);
        RenderPass(ECS::RenderLayer::UI, false);
        // A blank text layer blends to what is under it.
        frameWork.textDrawn = forceFullChain || !TargetBlank("text_fb");
        if (frameWork.textDrawn)
            DrawFullscreenPass("text_fb", shaders[PostShader], "", frameSize);
        else
            GLMarker("No text: the text layer is not laid over");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLPopGroup();
        frameCache.composed = std::move(composed);
        frameCache.composedWrites = TargetWrites("final_fb");
        frameWork.composed = true;
    }
    Profiler::ProfileEnd();

    GLPushGroup("Palettize");
    Profiler::ProfileBegin("GS 8. Palettize");
    // Nothing is drawn into the window once its display is gone (its size is read from it first).
    const glm::ivec2 drawable = DrawableSize();
    if (!WindowSystem::Get().DisplayGone())
    {
        glViewport(0, 0, static_cast<GLsizei>(windowWidth), static_cast<GLsizei>(windowHeight));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (keepComposed && ShowKeptPicture(drawable))
            frameWork.pictureKept = true;
        else
        {
            // Whatever the pass does not reach (a drawable larger than the window size it was told) stays black.
            ClearWindowOutside(drawable, windowWidth, windowHeight);
            DrawReplacingPass("final_fb", shaders[PaletteShader], "", frameSize);
            if (keepComposed)
                KeepPicture(drawable);
        }
    }
    Profiler::ProfileEnd();
    GLPopGroup();
}

bool GraphicsSystem::ShowKeptPicture(glm::ivec2 drawable)
{
    const KeptPicture& kept = keptPicture;
    if (!kept.valid || kept.windowWidth != windowWidth || kept.windowHeight != windowHeight ||
        kept.composedWrites != TargetWrites("final_fb") || kept.paletteUploads != paletteUploads ||
        kept.program != shaders[PaletteShader]->program || drawable != glm::ivec2(kept.width, kept.height))
        return false;
    GLMarker("Composite and palette unchanged: copied the kept picture");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept.framebuffer);
    glBlitFramebuffer(0, 0, kept.width, kept.height, 0, 0, kept.width, kept.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void GraphicsSystem::KeepPicture(glm::ivec2 size)
{
    KeptPicture& kept = keptPicture;
    kept.valid = false;
    // A copy cannot go into a multisampled window.
    GLint multisampled = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &multisampled);
    if (multisampled != 0 || size.x <= 0 || size.y <= 0 || size == kept.refused)
        return;
    if (kept.texture == 0 || kept.width != size.x || kept.height != size.y)
    {
        if (kept.texture == 0)
        {
            glGenTextures(1, &kept.texture);
            glGenFramebuffers(1, &kept.framebuffer);
        }
        glBindTexture(GL_TEXTURE_2D, kept.texture);
        glObjectLabel(GL_TEXTURE, kept.texture, -1, "Kept palettized picture");
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        const GLenum error = glGetError();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, kept.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, kept.texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        kept.width = error == GL_NO_ERROR ? size.x : 0;
        kept.height = error == GL_NO_ERROR ? size.y : 0;
        if (error != GL_NO_ERROR)
        {
            kept.refused = size;
            // Every frame then draws the palette pass, as the full path does.
            LogError("The kept picture of %d x %d could not be made: GL_ERROR: %u - %s", size.x, size.y, error,
                     GLErrorName(error) != nullptr ? GLErrorName(error) : "unknown");
            return;
        }
    }
    // The palette pass's own output, copied from the window: a texture and the window rasterise the
    // quad slightly differently, and drawn a second time into a texture at a size whose pixels fall
    // on texel edges of "final_fb" (800 x 600) a few pixels would take the neighbouring texel.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept.framebuffer);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    kept.windowWidth = windowWidth;
    kept.windowHeight = windowHeight;
    kept.composedWrites = TargetWrites("final_fb");
    kept.paletteUploads = paletteUploads;
    kept.program = shaders[PaletteShader]->program;
    kept.valid = true;
}
