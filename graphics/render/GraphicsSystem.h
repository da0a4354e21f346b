#pragma once
// The renderer: what each frame is drawn with and the order of its passes (the .cpp files say which
// part of the frame each holds).
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/System.h"
#include "graphics/render/LightCoverage.h"
#include "graphics/render/Palette.h"

struct Shader;
class EntityManager;

namespace luabridge
{
    class LuaRef;
}

namespace ECS
{
    struct ScenePreset;
    struct Graphics;
    struct Transform;
    struct ParticleEmitter;
    enum class RenderLayer : std::int32_t;
}

// One particle as the instanced draw reads it (96 bytes).
struct ParticleInstance
{
    glm::vec2 position;
    glm::vec4 color;
    glm::mat4 rotation;
    glm::vec2 size;
};

// Owns the OpenGL renderer: its framebuffers, vertex arrays, shader pointers and the palette.
class GraphicsSystem : public SystemSingleton<GraphicsSystem>
{
public:
    GraphicsSystem();
    bool Startup() override;
    void Shutdown() override {}
    // Draws the game frame of the active world into the window's default framebuffer.
    void Update() override;

    void SetWindowSize(std::uint32_t width, std::uint32_t height);
    // The side of the light map and occluder targets start-up makes; the flood targets are half of it.
    static constexpr int ShippedLightTargetSide = 4096;
    // Remakes the targets sized from the light target size (the light map, the occluders and the
    // flood targets) at `size`, as start-up makes them, and forgets what the light targets held. A
    // size equal to the current one changes nothing. The game keeps the start-up size; this exists
    // for the tests, which compare the chain frame by frame at a smaller size to spend less time on
    // software rendering.
    void SetLightTargetSize(glm::ivec2 size);
    // The flood targets' size for a light target size: half of it, truncated.
    static glm::ivec2 FloodTargetSize(glm::ivec2 lightTarget);
    void CreateFramebuffer(const std::string& name, std::int32_t width, std::int32_t height, std::uint32_t format,
                           std::uint32_t filter);
    std::uint32_t CreateTexture(const std::string& name, std::int32_t width, std::int32_t height, std::uint32_t format,
                                std::uint32_t filter);
    // Binds a target to draw into; it counts as written (TargetWrites) and no longer known blank.
    void BindFramebuffer(const std::string& name);
    // How often a target has been bound to draw into: a frame that kept what it drew can tell
    // whether anyone drew into it since.
    std::uint64_t TargetWrites(const std::string& name) const;
    // Whether a target is known to hold transparent black only: every target starts so, and whoever
    // binds one, clears it and draws nothing says so with MarkTargetBlank.
    bool TargetBlank(const std::string& name) const;
    void MarkTargetBlank(const std::string& name);
    std::uint32_t GetMainFramebufferTexture();
    // Rebuilds the palette image into the one palette texture (made on the first call) and clears dirty.
    void UploadPalette();

    void RenderFrame();
    // The editor's picture of a scene preset, unculled, palettized into "main_fb". The scene's own
    // lights are not drawn: the light map is `light` everywhere.
    void RenderEditorFrame(const ECS::ScenePreset& preset, glm::vec3 light = glm::vec3(EditorLight));
    // Whether an editor's sprite has a picture: a shader or texture kept as a reference to a file that
    // does not read stands in for one, and draws nothing.
    static bool ShowsPicture(const ECS::Graphics& graphics);
    // The level editor's flat light map: its pictures are dim whatever the scene's lights.
    static constexpr float EditorLight = 0.025f;
    // The light under which the composite keeps a sprite's own lightness (its ambient, 0.35 in
    // composite.frag, plus this is 1): a colour shows as in the brightly lit parts of a game frame.
    static constexpr float FullLight = 0.65f;
    void RenderPass(ECS::RenderLayer layer, bool cull);
    void RenderParticles();
    // Appends the emitter's live particles (slot order) to this frame's instances, up to the limit.
    void CollectParticleInstances(const ECS::ParticleEmitter* emitter);
    // Uploads each entry of a script's uniform table whose value is a number, a boolean or a
    // vec2/vec3/vec4 under its key's name; other values are ignored, and a sampler uniform is
    // refused with an error naming it.
    static void ApplyShaderUniforms(std::uint32_t program, const luabridge::LuaRef& table);
    // The entries ApplyShaderUniforms uploads, in its order: name, values (a boolean as 0 or 1), and
    // whether it is a boolean.
    static void VisitShaderUniforms(const luabridge::LuaRef& table,
                                    const std::function<void(const std::string&, const float*, int, bool)>& visit);
    // Projection, view and camera from the main camera (or the fallback view), on every loaded shader.
    void UpdateCamera();

    void RenderLighting(EntityManager& world);
    void ComputeLightRectangle(EntityManager& world);
    void UploadLights(Shader* shader, EntityManager& world);
    // The lights UploadLights uploads, as the lighting shader receives them (at most MaxLights).
    std::vector<LightCoverage::Shape> GatherLights(EntityManager& world) const;
    void UploadLights(Shader* shader, const std::vector<LightCoverage::Shape>& lights);
    // Each light-map tile's list of lights for the lighting shader (program current), so it loops
    // over the lights that may reach the tile and not over every light; UploadLights calls it.
    void UploadTileLights(std::uint32_t program, const LightCoverage::TileLists& lists);
    static constexpr std::uint32_t TileLightBinding = 0; // the lighting shader's storage buffer

    // Runs every pass of the lighting chain each frame, as if nothing were known of the last one
    // (the reference the skips are compared with).
    bool forceFullChain = false;
    // Whether Update draws the game's frame. The editor shows no game: its views draw their scenes
    // themselves, and a game frame under its windows would draw into their targets every frame, so
    // that no view could keep its picture. Without it, Update clears the window for what draws over it.
    bool drawGameFrame = true;
    // Forgets what the light targets hold (and what the scene and composite targets were made
    // from), so the next frame runs the whole chain and every pass. Whoever draws into the light
    // targets outside RenderLighting calls it.
    void InvalidateLightCache();

    // What the last frame's lighting chain did.
    struct LightChainWork
    {
        bool occludersDrawn = false;   // Foreground layer drawn over the light rectangle and flooded
        bool occludersCleared = false; // no occluder: the occluder and flood targets cleared instead
        int shadedTiles = 0;           // light map tiles the lighting shader ran on (0: none)
        bool lightMapDrawn = false;    // light map drawn through the camera (and blurred)
        bool lightMapReplaced = false; // ... over the whole view, replacing it (no clear, no blending)
        bool black = false;            // no light reaches the light rectangle: the black light map
    };
    LightChainWork lightWork;

    // What the last game frame did outside the lighting chain.
    struct FrameWork
    {
        bool sceneDrawn = false;  // the sprite layers and particles drawn into "main_fb"
        bool composed = false;    // composite, UI and text drawn into "final_fb"
        bool textDrawn = false;   // the text layer laid over the composite (not when it is blank)
        bool pictureKept = false; // the window shows the kept palettized picture: no palette pass ran
    };
    FrameWork frameWork;

    // Makes the program current unless it already is (the renderer's only way to do so).
    void UseProgram(std::uint32_t program);
    // Draws the bound quad with the shader over the caller's framebuffer and viewport, sampling
    // `source` on unit 0 and, when named, `second` on unit 1 ("lighting").
    void DrawFullscreenPass(const std::string& source, Shader* shader, const std::string& second, glm::vec2 size);
    // The same for a pass that writes every texel with A = 1 (blur, composite, palette): drawn
    // without blending, it replaces the target without reading it, so no clear has to come first.
    void DrawReplacingPass(const std::string& source, Shader* shader, const std::string& second, glm::vec2 size);
    // Blur of the light map, composite, UI and text into "final_fb", then the palettize pass into
    // the default framebuffer at the output size (the second half of a game frame).
    void ComposeFrame();
    // One round of the jump flood from "foreground_light_fb" to "offsetmap_fb"; the rounds halve the
    // jump down to two texels: ten calls make one flood over the shipped 2048 x 2048 flood targets.
    void JumpFloodStep();

    // The shader assets in the order they are loaded at start-up.
    enum ShaderSlot
    {
        PaletteShader, PostShader, LightingShader, BlurXShader, BlurYShader, CompositeShader, EdgeDetectShader,
        JumpFillShader, TextureShader, ColorShader, NoTransformShader, ParticleShader, ShaderCount
    };
    static const std::array<const char*, ShaderCount> ShaderAssetNames;

    // The view when no main camera is set (moved only by the editor): world positions are
    // offset by fallbackViewOffset, so the view is centred on its negation.
    static glm::vec2 fallbackViewOffset;
    static float fallbackZoom;

    static constexpr int MaxLights = 40;

    struct RenderItem
    {
        ECS::Transform* transform;
        ECS::Graphics* graphics;
    };

    static constexpr std::size_t MaxParticleInstances = 1048576;
    // MaxParticleInstances of them, zero until collected.
    static ParticleInstance* const particleInstances;
    static std::int32_t particleInstanceCount;

    Palette palette;
    std::uint32_t paletteTexture = 0;
    std::uint32_t quadVao = 0;
    std::uint32_t particleVao = 0;
    std::uint32_t instanceBuffer = 0;
    std::uint32_t tileLightBuffer = 0;
    std::uint32_t windowWidth = 0;
    std::uint32_t windowHeight = 0;
    std::uint32_t cachedProgram = 0;
    glm::mat4 projection{0.0f};
    glm::mat4 view{0.0f};
    glm::mat4 camera{0.0f};
    std::unordered_map<std::string, std::uint32_t> framebuffers;
    std::unordered_map<std::string, std::uint32_t> textures;
    std::vector<RenderItem> renderStack;
    std::array<glm::vec2, 2> lightRect{glm::vec2(-1024.0f, -1024.0f), glm::vec2(1024.0f, 1024.0f)};
    glm::ivec2 lightTargetSize{0, 0};
    std::int32_t jumpFloodStep = 0;
    float jumpFloodMultiplier = 1.0f;
    bool jumpFloodPingPong = false;
    std::array<Shader*, ShaderCount> shaders{};

    // What the light targets hold from earlier frames: the key each was made from (see the Key
    // functions below), empty when unknown.
    struct LightCache
    {
        std::vector<std::uint32_t> occluders; // "foreground_light_fb" and the flood targets
        std::vector<std::uint32_t> lightMap;  // "lighting_fb"
        std::vector<std::uint32_t> blurred;   // "blur_fb" and the blurred "lighting_final_fb"
        // What this frame's blur makes "lighting_final_fb" hold, once it has run.
        std::vector<std::uint32_t> toBlur;
        // This frame's blurred light map is in place already: the compositing skips the blur.
        bool keepBlurred = false;
        // Tiles of "lighting_fb" that may hold anything but black.
        LightCoverage::Mask stale =
            LightCoverage::Mask(static_cast<std::size_t>(LightCoverage::PerAxis * LightCoverage::PerAxis), 1);
        // Tiles of "lighting_fb" that hold what the lighting shader makes of `lightMap` (only the
        // tiles the view has sampled are shaded).
        LightCoverage::Mask shaded =
            LightCoverage::Mask(static_cast<std::size_t>(LightCoverage::PerAxis * LightCoverage::PerAxis), 0);
    };
    LightCache lightCache;

    // What "main_fb" and "final_fb" hold from earlier frames: the key each was made from (empty when
    // unknown) and the target's write count right after it was drawn.
    struct FrameCache
    {
        std::vector<std::uint32_t> scene;
        std::uint64_t sceneWrites = 0;
        std::vector<std::uint32_t> composed;
        std::uint64_t composedWrites = 0;
        // What this frame's compositing makes "final_fb" hold, and whether it holds it already.
        std::vector<std::uint32_t> toCompose;
        bool keepComposed = false;
    };
    FrameCache frameCache;

    // What the editor's last scene view drew: its key (empty when unknown) and the write counts of
    // the targets it drew into, right after.
    struct EditorFrameCache
    {
        std::vector<std::uint32_t> key;
        std::uint64_t mainWrites = 0, finalWrites = 0, lightWrites = 0;
    };
    EditorFrameCache editorFrameCache;

private:
    void CreateVertexArrays();
    // Every shader asset the asset manager has built (they all receive the camera matrices).
    std::vector<Shader*> LoadedShaders() const;
    // Uploads the three camera matrices to one program (already current).
    void UploadMatrices(std::uint32_t program);
    // Greater z first: a smaller z is drawn later, on top.
    void SortRenderStack();

    // The parts of RenderLighting: occluders and offset map, the light map, the light map through
    // the camera, and the black light map when no light reaches.
    void UpdateOccluders(glm::ivec2 target);
    // Shades the wanted tiles of the light map (the covered ones; the others are made black).
    void ShadeLightMap(const LightCoverage::Mask& covered, const LightCoverage::Mask& wanted, glm::ivec2 target);
    // Where the light-map quad puts the light rectangle, and the light-map tiles it samples
    // through the current camera.
    glm::mat4 LightMapQuad() const;
    LightCoverage::Mask SampledTiles(glm::ivec2 target) const;
    // Whether the light-map quad covers the whole view through the current camera.
    bool QuadCoversView() const;
    void DrawLightMapQuad();
    void KeepBlackLightMap();
    // Everything the Foreground pass over the light rectangle depends on: the rectangle, each
    // drawn sprite's program, texture, matrix, colour and uniforms, the programs' uniform state and
    // the texture and shader loads. {NoOccluders} when no sprite would draw; empty when the pass
    // must run regardless (a sprite without a program is reported by the pass each frame).
    std::vector<std::uint32_t> OccluderKey();
    static constexpr std::uint32_t NoOccluders = 1;
    // The occluders the targets hold, the lighting program and every light that reaches a tile, as
    // uploaded; empty when the occluders are unknown.
    std::vector<std::uint32_t> LightMapKey(const std::vector<LightCoverage::Shape>& lights) const;
    // The light map, the light-map quad's program and placement, and the camera matrices; empty
    // when the light map is unknown. The black light map is kept as {BlackLightMap}.
    std::vector<std::uint32_t> BlurredKey() const;
    static constexpr std::uint32_t BlackLightMap = 1;
    // Everything the sprite layers of "main_fb" depend on: each drawn sprite's layer, program,
    // texture, matrix, colour and tint, the programs' uniform state and the texture and shader
    // loads. Empty when unknown: particles, a sprite without a program, or a sprite with script
    // uniforms (its draw leaves them for later draws, so the pass must run).
    std::vector<std::uint32_t> SceneKey();
    // The scene, the blurred light map, the UI layer (as SceneKey) and the text layer "final_fb" is
    // composed from, with the programs and the write counts of the targets read; empty when unknown.
    std::vector<std::uint32_t> ComposedKey();
    // The editor's scene view of the render stack (its world layers and its UI layer) under a flat
    // light, with the palette, the programs and the drawing state it is made with; empty when unknown.
    std::vector<std::uint32_t> EditorFrameKey(glm::vec3 light);
    // Appends the sprites of the layers (culled or not) and their programs' uniform state; false
    // when the layers' draws cannot be known from a key.
    bool AppendLayers(std::vector<std::uint32_t>& key, std::initializer_list<ECS::RenderLayer> layers, bool cull);

    // The palettized picture of a kept composite: the palette pass's output copied from the window
    // (the whole framebuffer the window got), copied back while the composite, the palette, the
    // window size and the framebuffer's size stay as they were when it was drawn.
    struct KeptPicture
    {
        std::uint32_t framebuffer = 0, texture = 0;
        std::int32_t width = 0, height = 0; // the texture: the window's framebuffer size
        glm::ivec2 refused{0, 0};           // a size GL could not allocate: not tried again
        std::uint32_t windowWidth = 0, windowHeight = 0;
        std::uint64_t composedWrites = 0, paletteUploads = 0, program = 0;
        bool valid = false;
    };
    // Copies the kept picture to the window (of that drawable size); false (nothing drawn) when there
    // is none for this frame.
    bool ShowKeptPicture(glm::ivec2 drawable);
    // Keeps what the palette pass has just drawn into the window (of that drawable size).
    void KeepPicture(glm::ivec2 size);
    // The size of the window's framebuffer as the window system gave it (which may differ from the
    // size the renderer was told); 0 x 0 without a window, and once the display is gone. Read before
    // anything is drawn into the window: a display that went since the last frame is then met by
    // the window library, and seen (WindowSystem::DisplayGone), where the driver's drawing would meet
    // it and could not go on.
    static glm::ivec2 DrawableSize();
    KeptPicture keptPicture;
    std::uint64_t paletteUploads = 0;

    struct TargetState
    {
        std::uint64_t writes = 0;
        bool blank = false;
    };
    std::unordered_map<std::string, TargetState> targetStates;
};
