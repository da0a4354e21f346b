// The keys of the light targets: everything what each of them holds depends on, so a frame can tell
// whether the last one left it as this one would make it.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include <glad/gl.h>

#include "assets/Texture.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/gpu/LoadGeneration.h"
#include "graphics/gpu/Shader.h"
#include "scripting/bind/LuaRef.h"

namespace
{
    using Key = std::vector<std::uint32_t>;
    // Each tag opens a key or the part added to a copied one. A light map key is the occluder key,
    // then Lights and its words; the blurred key copies that and goes on with View. Keys of
    // different kinds therefore differ even where their other words agree.
    constexpr std::uint32_t Occluders = 2;
    constexpr std::uint32_t Lights = 3;
    constexpr std::uint32_t View = 4;
    constexpr std::uint32_t Scene = 5;
    constexpr std::uint32_t Composed = 6;
    constexpr std::uint32_t EditorScene = 7;

    void Append(Key& key, float value)
    {
        // The bits are kept, not a rounded value, so keys compare exactly: 1.0f becomes
        // 0x3F800000, and 0.0f differs from -0.0f, which at worst costs a redraw.
        key.push_back(std::bit_cast<std::uint32_t>(value));
    }

    void Append(Key& key, const float* values, int count)
    {
        for (int i = 0; i < count; ++i)
            Append(key, values[i]);
    }

    void Append(Key& key, std::uint64_t value)
    {
        // Low word first: 0x100000002 is stored as 2, then 1.
        key.push_back(static_cast<std::uint32_t>(value));
        key.push_back(static_cast<std::uint32_t>(value >> 32));
    }

    void Append(Key& key, const std::string& text)
    {
        // The length goes first because the last word is padded with zeros: "abcde" gives 5,
        // "abcd", "e", and without the 5 a text ending in zero bytes would look the same.
        key.push_back(static_cast<std::uint32_t>(text.size()));
        for (std::size_t at = 0; at < text.size(); at += 4)
        {
            // Zeroed for each word, so the bytes a short tail leaves unfilled are the same in
            // every key.
            std::uint32_t word = 0;
            std::memcpy(&word, text.data() + at, std::min<std::size_t>(4, text.size() - at));
            key.push_back(word);
        }
    }

    // What the pass sets before every draw; an earlier value cannot show.
    bool SetPerSprite(const std::string& name)
    {
        // These three reach the key item by item, as worldMatrix, paletteTint and color. Read from
        // the program they would be leftovers of its last draw, and the key would change though
        // the picture does not.
        return name == "world" || name == "paletteTint" || name == "objColor";
    }

    // Every other uniform value the program holds now: a sprite inherits what an earlier draw with
    // the same program left in the uniforms it does not set itself.
    void AppendUniformState(Key& key, GLuint program)
    {
        GLint count = 0, longest = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
        glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
        // At least one byte, since a program without active uniforms reports a longest name of 0.
        std::string name(static_cast<std::size_t>(std::max(longest, 1)), '\0');
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            GLint elements = 0;
            GLenum type = 0;
            glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &elements,
                               &type, name.data());
            std::string base(name.data(), static_cast<std::size_t>(length));
            // GL names an array by its first element: "weights[0]" with 3 elements is cut to
            // "weights", from which the loop below builds "weights[0]" to "weights[2]".
            if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
                base.resize(base.size() - 3);
            if (SetPerSprite(base))
                continue;
            for (GLint element = 0; element < elements; ++element)
            {
                const std::string full = elements > 1 ? base + "[" + std::to_string(element) + "]" : base;
                const GLint location = glGetUniformLocation(program, full.c_str());
                if (location < 0)
                    continue; // a member of a uniform block: the renderer sets none
                // Sixteen floats hold a mat4. A smaller uniform fills only the front, and the
                // zeros keep the rest from being stray stack values that would spoil the
                // comparison.
                float values[16] = {};
                glGetnUniformfv(program, location, sizeof(values), values);
                key.push_back(static_cast<std::uint32_t>(location));
                Append(key, values, 16);
            }
        }
    }
}

// Has three outcomes. Empty means unknown, and UpdateOccluders then draws; the single word
// NoOccluders makes it clear the targets instead; a full key is compared with the one kept from
// the last drawing.
std::vector<std::uint32_t> GraphicsSystem::OccluderKey()
{
    // Items are written in stack order, so the stack has to be in drawing order first; the same
    // sprites drawn in another order can overlap differently.
    SortRenderStack();
    std::vector<GLuint> programs;
    for (const RenderItem& item : renderStack)
    {
        const ECS::Graphics& g = *item.graphics;
        if (g.layer != ECS::RenderLayer::Foreground || g.shader == nullptr || g.texture == nullptr)
            continue;
        const auto program = static_cast<GLuint>(g.shader->program);
        // Program 0 has no uniforms to ask for, so the result cannot be known.
        if (program == 0)
            return {};
        if (std::find(programs.begin(), programs.end(), program) == programs.end())
            programs.push_back(program);
    }
    if (programs.empty())
        return {NoOccluders};

    Key key{Occluders};
    Append(key, LoadGeneration::Current());
    // RenderLighting builds the camera for this pass from these two corners alone, so four floats
    // stand for the whole matrix.
    Append(key, &lightRect[0].x, 2);
    Append(key, &lightRect[1].x, 2);
    for (GLuint program : programs)
    {
        key.push_back(program);
        AppendUniformState(key, program);
    }
    for (const RenderItem& item : renderStack)
    {
        const ECS::Graphics& g = *item.graphics;
        // This must be the same test as in the first walk, or an item could be drawn with a
        // program whose uniform state the key lacks.
        if (g.layer != ECS::RenderLayer::Foreground || g.shader == nullptr || g.texture == nullptr)
            continue;
        key.push_back(static_cast<std::uint32_t>(g.shader->program));
        Append(key, g.texture->tex);
        Append(key, &item.transform->worldMatrix[0][0], 16);
        Append(key, &g.color[0], 4);
        Append(key, g.paletteTint);
        VisitShaderUniforms(g.shader_uniforms, [&key](const std::string& name, const float* values, int count, bool isBool) {
            Append(key, name);
            // Count and type share a word: four floats give 4, four bools 0x104. With the name
            // ahead and the count here, the values of one uniform cannot be taken for those of the
            // next.
            key.push_back(static_cast<std::uint32_t>(count) | (isBool ? 0x100u : 0u));
            Append(key, values, count);
        });
    }
    return key;
}

// Builds on lightCache.occluders, so UpdateOccluders has to run first. An empty occluder key makes
// this one empty too, and RenderLighting never takes an empty key as a match.
std::vector<std::uint32_t> GraphicsSystem::LightMapKey(const std::vector<LightCoverage::Shape>& lights) const
{
    const Shader* lighting = shaders[LightingShader];
    if (lightCache.occluders.empty() || lighting == nullptr)
        return {};
    Key key = lightCache.occluders;
    key.push_back(Lights);
    Append(key, LoadGeneration::Current());
    Append(key, lighting->program);
    for (const LightCoverage::Shape& light : lights)
    {
        // A light that reaches no tile adds nothing anywhere: whether it is there does not show.
        if (!LightCoverage::Any(LightCoverage::Covered({light}, lightTargetSize)))
            continue;
        // Position and radius are fractions of the light rectangle. With no occluders the key
        // holds no rectangle at all, so lights that move together with it leave the key as it was.
        Append(key, &light.pos.x, 2);
        Append(key, light.radius);
        Append(key, light.intensity);
        Append(key, &light.color.r, 3);
        key.push_back(light.isSpotlight ? 1u : 0u);
        Append(key, light.angle);
        Append(key, light.fov);
    }
    return key;
}

// Needs the light map key of this frame and the camera that UpdateCamera sets; before that call
// camera still maps the light rectangle.
std::vector<std::uint32_t> GraphicsSystem::BlurredKey() const
{
    const Shader* texture = shaders[TextureShader];
    if (lightCache.lightMap.empty() || texture == nullptr)
        return {};
    Key key = lightCache.lightMap;
    key.push_back(View);
    Append(key, texture->program);
    Append(key, &camera[0][0], 16);
    Append(key, &projection[0][0], 16);
    // The rectangle places the light map quad in the world, and a light map key that starts with
    // NoOccluders does not contain it.
    Append(key, &lightRect[0].x, 2);
    Append(key, &lightRect[1].x, 2);
    return key;
}

// Returns false when a drawn item has program 0 or uniforms of its own. That is settled in the
// first walk, before anything is pushed, so on false the key is still as the caller passed it.
bool GraphicsSystem::AppendLayers(std::vector<std::uint32_t>& key, std::initializer_list<ECS::RenderLayer> layers,
                                  bool cull)
{
    SortRenderStack();
    const auto drawn = [cull](const ECS::Graphics& g, ECS::RenderLayer layer) {
        // Visibility counts only with cull set: SceneKey leaves hidden items out, while the UI and
        // editor keys include them.
        return g.layer == layer && (!cull || g.visible) && g.shader != nullptr && g.texture != nullptr;
    };
    std::vector<GLuint> programs;
    for (ECS::RenderLayer layer : layers)
        for (const RenderItem& item : renderStack)
        {
            const ECS::Graphics& g = *item.graphics;
            if (!drawn(g, layer))
                continue;
            const auto program = static_cast<GLuint>(g.shader->program);
            // The visitor runs once per uniform, so a single one is enough to give up; OccluderKey
            // records such values instead.
            bool scripted = false;
            VisitShaderUniforms(g.shader_uniforms, [&scripted](const std::string&, const float*, int, bool) {
                scripted = true;
            });
            if (program == 0 || scripted)
                return false;
            if (std::find(programs.begin(), programs.end(), program) == programs.end())
                programs.push_back(program);
        }
    for (GLuint program : programs)
    {
        key.push_back(program);
        AppendUniformState(key, program);
    }
    for (ECS::RenderLayer layer : layers)
        for (const RenderItem& item : renderStack)
        {
            const ECS::Graphics& g = *item.graphics;
            if (!drawn(g, layer))
                continue;
            // The layer is stored with each item, so a sprite moved from Background to Foreground
            // changes the key even if nothing else does.
            key.push_back(static_cast<std::uint32_t>(layer));
            key.push_back(static_cast<std::uint32_t>(g.shader->program));
            Append(key, g.texture->tex);
            Append(key, &item.transform->worldMatrix[0][0], 16);
            Append(key, &g.color[0], 4);
            Append(key, g.paletteTint);
        }
    return true;
}

std::vector<std::uint32_t> GraphicsSystem::SceneKey()
{
    // Particles are not described in the key, so with any present the scene counts as unknown.
    // RenderLighting sets the count to 0 as it ends, so the test has to come before that.
    if (particleInstanceCount > 0)
        return {};
    Key key{Scene};
    Append(key, LoadGeneration::Current());
    if (!AppendLayers(key, {ECS::RenderLayer::Background, ECS::RenderLayer::Foreground, ECS::RenderLayer::Objects},
                      true))
        return {};
    return key;
}

std::vector<std::uint32_t> GraphicsSystem::ComposedKey()
{
    // The light map the compositing reads: kept, or about to be blurred from a known one.
    const Key& light = lightCache.keepBlurred ? lightCache.blurred : lightCache.toBlur;
    if (frameCache.scene.empty() || light.empty())
        return {};
    Key key = frameCache.scene;
    key.push_back(Composed);
    key.insert(key.end(), light.begin(), light.end());
    // A slot without a shader is written as 0, so the key changes once one is loaded there.
    for (ShaderSlot slot : {CompositeShader, PostShader})
        key.push_back(shaders[slot] != nullptr ? static_cast<std::uint32_t>(shaders[slot]->program) : 0u);
    // The light map is known by its key alone: whoever draws into it outside the chain forgets it.
    for (const char* target : {"main_fb", "text_fb"})
        Append(key, TargetWrites(target));
    key.push_back(TargetBlank("text_fb") ? 1u : 0u);
    if (!AppendLayers(key, {ECS::RenderLayer::UI}, false))
        return {};
    return key;
}

std::vector<std::uint32_t> GraphicsSystem::EditorFrameKey(glm::vec3 light)
{
    const Shader* composite = shaders[CompositeShader];
    const Shader* palettize = shaders[PaletteShader];
    // Both shaders are read further down, and particles are not described here either.
    if (particleInstanceCount > 0 || composite == nullptr || palettize == nullptr)
        return {};
    Key key{EditorScene};
    Append(key, LoadGeneration::Current());
    if (!AppendLayers(key, {ECS::RenderLayer::Background, ECS::RenderLayer::Objects, ECS::RenderLayer::Foreground,
                            ECS::RenderLayer::UI},
                      false))
        return {};
    Append(key, &light.r, 3);
    key.push_back(static_cast<std::uint32_t>(composite->program));
    key.push_back(static_cast<std::uint32_t>(palettize->program));
    const Palette::Image image = palette.BuildImage();
    const std::size_t at = key.size();
    // The palette bytes are packed four to a word, 1024 bytes into 256 words. The copy moves
    // image.size() bytes, so that size has to be a multiple of four.
    key.resize(at + image.size() / 4);
    std::memcpy(key.data() + at, image.data(), image.size());
    // The caller's drawing state: the view draws into whatever part of its targets that leaves open.
    GLint viewport[4] = {}, scissor[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    for (GLint value : viewport)
        key.push_back(static_cast<std::uint32_t>(value));
    // The scissor box is stored even with the test off; a change to it then only costs a redraw.
    key.push_back(glIsEnabled(GL_SCISSOR_TEST) ? 1u : 0u);
    for (GLint value : scissor)
        key.push_back(static_cast<std::uint32_t>(value));
    return key;
}
