#include <algorithm>
#include <functional>
#include <map>

#include <glad/gl.h>
#include <GLFW/glfw3.h>

#include "RendererTestSupport.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraSystem.h"
#include "graphics/gpu/LoadGeneration.h"
#include "graphics/render/Light.h"
#include "support/GlContext.h"

using TestSupport::LogCapture;

namespace
{
    // The scene buffer's lightness at a world point (fallback view at zoom 1: 1 unit = 1 pixel).
    int SceneLightness(RendererTest& test, std::vector<std::uint8_t>& pixels, float x, float y)
    {
        const int px = 960 + static_cast<int>(x), py = 540 + static_cast<int>(y);
        return pixels[static_cast<std::size_t>(py * 1920 + px) * 4];
    }

    bool LoggedPrefix(const LogCapture& log, const std::string& prefix)
    {
        for (const auto& text : log.Texts())
            if (text.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    glm::vec4 Grey(float value)
    {
        return {value, value, value, 1.0f};
    }

    // The worst case for a stale program cache: the renderer believes the program it selects first
    // in a frame (the first shader asset's, for the camera matrices) is current, while other code
    // (the text system, the debug overlay, the editor's windows) left none.
    void LeaveAStaleProgramCache(GraphicsSystem& graphics)
    {
        for (const auto& [name, record] : AssetManager::Get().assets)
            if (record->kind == AssetType::Shader && record->loaded && record->data != nullptr)
            {
                graphics.cachedProgram = static_cast<std::uint32_t>(static_cast<Shader*>(record->data)->program);
                break;
            }
        glUseProgram(0);
    }
}

class Frame : public RendererTest
{
protected:
    std::vector<std::uint8_t> SceneBuffer()
    {
        int width = 0, height = 0;
        return ReadTarget("main_fb", width, height);
    }

    // An editor's preset of two grey 30 x 30 squares drawn with the colour shader: a white one in the
    // Foreground at the origin and one in the Objects layer. The preset only lends them: they are taken
    // back before it goes.
    struct TwoSquares
    {
        ECS::Transform t1, t2;
        ECS::Graphics foreground, objects;
        ECS::ScenePreset preset;
        ~TwoSquares()
        {
            for (ECS::Archetype& entity : preset.entities)
                entity.components.clear();
        }
    };

    void PlaceTwoSquares(TwoSquares& squares, glm::vec3 objectsAt, float objectsLightness)
    {
        PresetItem({0, 0, 0}, ECS::RenderLayer::Foreground, 1.0f, squares.t1, squares.foreground);
        PresetItem(objectsAt, ECS::RenderLayer::Objects, objectsLightness, squares.t2, squares.objects);
        squares.preset.entities.resize(2);
        squares.preset.entities[0].components = {&squares.t1, &squares.foreground};
        squares.preset.entities[1].components = {&squares.t2, &squares.objects};
    }

    // A grey 30 x 30 square of an editor's preset, drawn with the colour shader.
    void PresetItem(glm::vec3 position, ECS::RenderLayer layer, float lightness, ECS::Transform& t, ECS::Graphics& g)
    {
        t.position = position;
        t.scale = {30, 30};
        t.dirty = true;
        TransformSystem::UpdateTransform(&t);
        g.shader = graphics.shaders[GraphicsSystem::ColorShader];
        g.texture = &white;
        g.layer = layer;
        g.color = Grey(lightness);
    }
};

TEST_F(Frame, LayersAndDepthDecideWhatIsOnTop)
{
    using ECS::RenderLayer;
    // One layer, three depths: the smallest z is drawn last.
    MakeSprite({0, 0, 5}, {40, 40}, RenderLayer::Objects, Grey(0.2f));
    MakeSprite({0, 0, -5}, {40, 40}, RenderLayer::Objects, Grey(0.8f));
    MakeSprite({0, 0, 0}, {40, 40}, RenderLayer::Objects, Grey(0.5f));
    // Objects over Foreground over Background, whatever their depths.
    MakeSprite({300, 0, -9}, {40, 40}, RenderLayer::Foreground, Grey(0.3f));
    MakeSprite({300, 0, 9}, {40, 40}, RenderLayer::Objects, Grey(0.6f));
    MakeSprite({-300, 0, -9}, {40, 40}, RenderLayer::Background, Grey(0.1f));
    MakeSprite({-300, 0, 9}, {40, 40}, RenderLayer::Foreground, Grey(0.4f));
    graphics.Update();

    auto scene = SceneBuffer();
    EXPECT_NEAR(SceneLightness(*this, scene, 0, 0), 204, 2);
    EXPECT_NEAR(SceneLightness(*this, scene, 300, 0), 153, 2);
    EXPECT_NEAR(SceneLightness(*this, scene, -300, 0), 102, 2);
    // The quad covers position +- scale: inside at 39, empty at 41.
    EXPECT_GT(SceneLightness(*this, scene, 39, 39), 0);
    EXPECT_EQ(SceneLightness(*this, scene, 41, 0), 0);
    EXPECT_EQ(SceneLightness(*this, scene, 0, -41), 0);
}

TEST_F(Frame, CulledForegroundStillOccludesAndUiIsNeverCulled)
{
    using ECS::RenderLayer;
    const EntityID wall = MakeSprite({1400, 0, 0}, {50, 50}, RenderLayer::Foreground, Grey(1.0f));
    MakeLight({1000, 0, 0}, 1.0f); // the light rectangle becomes x 500..1500, y -500..500
    graphics.Update();
    auto* g = EntityGetComponent<ECS::Graphics>(EntityManager::Active(), wall);
    EXPECT_FALSE(g->visible);
    EXPECT_FLOAT_EQ(graphics.lightRect[0].x, 500.0f);
    EXPECT_FLOAT_EQ(graphics.lightRect[1].x, 1500.0f);
    int width = 0, height = 0;
    const auto occluders = ReadTarget("foreground_light_fb", width, height);
    const std::size_t at = (static_cast<std::size_t>(height / 2) * width + static_cast<std::size_t>(0.9 * width)) * 4;
    EXPECT_EQ(occluders[at + 3], 255) << "the culled wall is still an occluder";

    // With the camera far away, a UI sprite (screen coordinates) fails the culling test but is drawn.
    EntityManager& world = EntityManager::Active();
    const EntityID cameraEntity = MakePlaced({5000, 0, 0});
    EntityManager::AddComponent<ECS::Camera>(world, cameraEntity);
    CameraSystem::SetMainCamera(cameraEntity);
    const EntityID ui = MakeSprite({0, 0, 0}, {0.1f, 0.1f}, RenderLayer::UI, Grey(1.0f),
                                   graphics.shaders[GraphicsSystem::NoTransformShader]);
    graphics.Update();
    EXPECT_FALSE(EntityGetComponent<ECS::Graphics>(world, ui)->visible);
    const auto final = ReadTarget("final_fb", width, height);
    EXPECT_EQ(final[(static_cast<std::size_t>(540) * 1920 + 960) * 4], 255);
}

TEST_F(Frame, SpriteWithoutProgramLogsMissingShader)
{
    Shader broken; // program 0
    MakeSprite({0, 0, 0}, {10, 10}, ECS::RenderLayer::Objects, Grey(1.0f), &broken);
    const EntityID noTexture = MakeSprite({50, 0, 0}, {10, 10}, ECS::RenderLayer::Objects, Grey(1.0f));
    EntityGetComponent<ECS::Graphics>(EntityManager::Active(), noTexture)->texture = nullptr;
    LogCapture log;
    graphics.Update();
    std::size_t missing = 0;
    for (const auto& text : log.Texts())
        missing += text == "[Error]: Missing Shader";
    EXPECT_EQ(missing, 1u);
    auto scene = SceneBuffer();
    EXPECT_EQ(SceneLightness(*this, scene, 0, 0), 0);
    EXPECT_EQ(SceneLightness(*this, scene, 50, 0), 0);
}

TEST_F(Frame, LightRectangleFitsTheVisibleLights)
{
    MakeLight({0, 0, 0}, 1.0f);    // reaches -500..500
    MakeLight({400, 0, 0}, 0.5f);  // reaches 150..650 by -250..250
    MakeLight({5000, 0, 0}, 1.0f); // far outside the view: not fitted
    EntityGetComponent<ECS::Light>(EntityManager::Active(), MakeLight({-900, 0, 0}, 3.0f))->active = false;
    graphics.ComputeLightRectangle(EntityManager::Active());
    // A square around x -500..650, y -500..500.
    EXPECT_FLOAT_EQ(graphics.lightRect[0].x, -500.0f);
    EXPECT_FLOAT_EQ(graphics.lightRect[0].y, -575.0f);
    EXPECT_FLOAT_EQ(graphics.lightRect[1].x, 650.0f);
    EXPECT_FLOAT_EQ(graphics.lightRect[1].y, 575.0f);
}

TEST_F(Frame, LightVisibilityFollowsTheDistanceFromTheView)
{
    // On the camera's horizontal line a light of radius 1 counts up to 960 + 1000 away.
    const struct
    {
        glm::vec3 position;
        bool fitted;
    } cases[] = {{{1960, 0, 0}, true}, {{1961, 0, 0}, false}, {{960 + 700, 540 + 700, 0}, true},
                 {{960 + 720, 540 + 720, 0}, false}};
    for (const auto& c : cases)
    {
        const EntityID id = MakeLight(c.position, 1.0f);
        graphics.ComputeLightRectangle(EntityManager::Active());
        const bool fitted = graphics.lightRect[0].x < graphics.lightRect[1].x;
        EXPECT_EQ(fitted, c.fitted) << c.position.x << "," << c.position.y;
        EntityManager::Active().DestroyEntity(id);
    }
    // Nothing near: the view rectangle with its corners swapped.
    graphics.ComputeLightRectangle(EntityManager::Active());
    EXPECT_EQ(graphics.lightRect[0], glm::vec2(960, 540));
    EXPECT_EQ(graphics.lightRect[1], glm::vec2(-960, -540));
}

TEST_F(Frame, AtMostFortyLightsAreUploaded)
{
    for (int i = 0; i < 41; ++i)
        MakeLight({static_cast<float>(i * 10), 0, 0}, 0.2f);
    graphics.Update();
    const auto program = static_cast<GLuint>(graphics.shaders[GraphicsSystem::LightingShader]->program);
    GLint count = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "numLights"), &count);
    EXPECT_EQ(count, 40);
    // The 40th uploaded is the 40th in entity order (x 390); the 41st (x 400) is left out.
    const glm::vec2 a = graphics.lightRect[0], b = graphics.lightRect[1];
    GLfloat pos[2] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "lights[39].pos"), pos);
    EXPECT_NEAR(pos[0], (390.0f - a.x) / (b.x - a.x), 1e-5f);

    // With every light far from the view only the active lights of radius 0 are uploaded.
    for (EntityID id : made)
        EntityGetComponent<ECS::Transform>(EntityManager::Active(), id)->position.x += 10000.0f;
    EntityGetComponent<ECS::Light>(EntityManager::Active(), made[3])->radius = 0.0f;
    graphics.Update();
    glGetUniformiv(program, glGetUniformLocation(program, "numLights"), &count);
    EXPECT_EQ(count, 1);
}

TEST_F(Frame, WallCastsAShadow)
{
    MakeLight({0, 0, 0}, 1.0f);
    MakeSprite({200, 0, 0}, {20, 150}, ECS::RenderLayer::Foreground, Grey(1.0f));
    graphics.Update();
    int width = 0, height = 0;
    const auto light = ReadTarget("lighting_final_fb", width, height);
    auto at = [&](int x, int y) { return light[(static_cast<std::size_t>(540 + y) * 1920 + 960 + x) * 4]; };
    EXPECT_GT(at(100, 0), 80);     // between light and wall
    EXPECT_LT(at(320, 0), 8);      // behind the wall
    EXPECT_GT(at(0, 320), 20);     // the same distance, in the open
    EXPECT_GT(at(100, 0), at(0, 320)); // falling off with distance
    EXPECT_LT(at(0, 520), 8);      // beyond the radius
}

TEST_F(Frame, BusySceneRunsWithoutGlErrorsAndClosesEveryGroup)
{
    for (int i = 0; i < 300; ++i)
    {
        const auto layer = static_cast<ECS::RenderLayer>(i % 4);
        const float x = static_cast<float>((i * 97) % 2400 - 1200), y = static_cast<float>((i * 61) % 1400 - 700);
        MakeSprite({x, y, static_cast<float>(i % 7)}, {12, 12}, layer, Grey((i % 10) / 10.0f));
    }
    for (int i = 0; i < 12; ++i)
        MakeLight({static_cast<float>(i * 150 - 900), static_cast<float>((i % 3) * 200 - 200), 0}, 0.6f);
    LogCapture log;
    for (int frame = 0; frame < 4; ++frame)
        graphics.Update();
    EXPECT_FALSE(LoggedPrefix(log, "[Error]: GL_ERROR")) << log.Texts().size();
    GLint depth = 0;
    glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    EXPECT_TRUE(graphics.renderStack.empty());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], static_cast<GLint>(graphics.windowWidth));
}

TEST_F(Frame, EditorFrameDrawsThePresetUnlitWithForegroundLast)
{
    graphics.palette = Palette{};
    graphics.palette.start = {0.1f, 0.05f, 0.2f};
    graphics.palette.shiftX = {0.8f, 0.05f, 0.3f};
    TwoSquares squares;
    PlaceTwoSquares(squares, {0, 0, 0}, 0.2f);

    glViewport(0, 0, 1920, 1080);
    graphics.Update();
    LeaveAStaleProgramCache(graphics); // as the editor's windows may leave it between its frames
    LogCapture log;
    graphics.RenderEditorFrame(squares.preset);
    EXPECT_TRUE(graphics.renderStack.empty());
    EXPECT_FALSE(LoggedPrefix(log, "[Error]: GL_ERROR"));

    // Lightness 1 under the flat light map (0.025, stored as 6/255) and the ambient light 0.35:
    // 0.3735, stored as 95/255, column 11 of row 0.
    const Palette::Image palette = graphics.palette.BuildImage();
    int width = 0, height = 0;
    const auto picture = ReadTarget("main_fb", width, height);
    const std::uint8_t* pixel = &picture[(static_cast<std::size_t>(540) * 1920 + 960) * 4];
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(pixel[channel], palette[11 * 4 + channel], 2) << channel;
}

// The editor draws its scene view every frame: an unchanged one keeps its picture, and whatever the
// picture depends on, changed, draws it again as a draw from nothing would.
TEST_F(Frame, AnUnchangedEditorSceneKeepsItsPictureAndEveryChangeDrawsItAnew)
{
    graphics.palette = Palette{};
    TwoSquares squares;
    PlaceTwoSquares(squares, {20, 10, 0}, 0.4f);
    ECS::Transform& t1 = squares.t1;
    ECS::Graphics& foreground = squares.foreground;
    ECS::Graphics& objects = squares.objects;
    ECS::ScenePreset& preset = squares.preset;
    glm::vec3 light(GraphicsSystem::EditorLight);
    glViewport(0, 0, 1920, 1080);

    int width = 0, height = 0;
    const auto draw = [&](bool fromNothing) {
        graphics.forceFullChain = fromNothing;
        graphics.RenderEditorFrame(preset, light);
        graphics.forceFullChain = false;
        return ReadTarget("main_fb", width, height);
    };
    std::vector<std::uint8_t> picture = draw(false);
    const std::uint64_t drawn = graphics.TargetWrites("main_fb");
    EXPECT_EQ(draw(false), picture);
    EXPECT_EQ(graphics.TargetWrites("main_fb"), drawn) << "an unchanged scene was drawn again";

    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a sprite moved",
         [&] {
             t1.position.x += 40.0f;
             t1.dirty = true;
             TransformSystem::UpdateTransform(&t1);
         }},
        {"a sprite's colour", [&] { foreground.color = Grey(0.6f); }},
        {"a sprite's layer", [&] { objects.layer = ECS::RenderLayer::Background; }},
        {"a sprite taken out", [&] { preset.entities[1].components.clear(); }},
        {"the light", [&] { light = glm::vec3(0.3f, 0.1f, 0.1f); }},
        {"the view moved", [&] { GraphicsSystem::fallbackViewOffset = {30.0f, -20.0f}; }},
        {"the palette", [&] { graphics.palette.shiftX = {0.7f, 0.05f, 0.2f}; }},
        {"a texture or shader built", [] { LoadGeneration::Advance(); }},
        {"the viewport", [] { glViewport(0, 0, 960, 540); }},
        {"another draw into the picture's target",
         [&] {
             graphics.BindFramebuffer("main_fb");
             glClear(GL_COLOR_BUFFER_BIT);
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
         }},
        {"another draw into the composite's target",
         [&] {
             graphics.BindFramebuffer("final_fb");
             glBindFramebuffer(GL_FRAMEBUFFER, 0);
         }},
        {"a game frame", [&] { graphics.Update(); }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.what);
        c.change();
        const std::uint64_t before = graphics.TargetWrites("main_fb");
        picture = draw(false);
        EXPECT_GT(graphics.TargetWrites("main_fb"), before) << "kept a picture that changed";
        EXPECT_EQ(draw(true), picture);
        // Kept again while nothing changes.
        const std::uint64_t redrawn = graphics.TargetWrites("main_fb");
        EXPECT_EQ(draw(false), picture);
        EXPECT_EQ(graphics.TargetWrites("main_fb"), redrawn);
    }
    GraphicsSystem::fallbackViewOffset = {0.0f, 0.0f};
    glViewport(0, 0, 1920, 1080);
}

// The editor draws no game frame: Update leaves every target as it was, so that its views keep
// their pictures, and clears the window for the windows drawn over it.
TEST_F(Frame, WithoutTheGameFrameUpdateClearsTheWindowAndDrawsIntoNoTarget)
{
    MakeSprite({0, 0, 0}, {200, 200}, ECS::RenderLayer::Objects, Grey(1.0f));
    graphics.Update();
    std::map<std::string, std::uint64_t> writes;
    for (const auto& [name, texture] : graphics.textures)
        writes[name] = graphics.TargetWrites(name);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    graphics.drawGameFrame = false;
    graphics.Update();
    graphics.drawGameFrame = true;
    for (const auto& [name, count] : writes)
        EXPECT_EQ(graphics.TargetWrites(name), count) << name;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const auto pixels = TestSupport::ReadPixels(960, 540, 1, 1);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[2], 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], static_cast<GLint>(graphics.windowWidth));
    EXPECT_EQ(viewport[3], static_cast<GLint>(graphics.windowHeight));
}

TEST_F(Frame, CameraMatricesReachEveryLoadedShader)
{
    EntityManager& world = EntityManager::Active();
    const EntityID cameraEntity = MakePlaced({100, 50, 0});
    EntityManager::AddComponent<ECS::Camera>(world, cameraEntity)->Zoom = 2.0f;
    CameraSystem::SetMainCamera(cameraEntity);
    graphics.UpdateCamera();

    const auto program = static_cast<GLuint>(graphics.shaders[GraphicsSystem::ColorShader]->program);
    GLfloat projection[16] = {}, camera[16] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "projection"), projection);
    glGetUniformfv(program, glGetUniformLocation(program, "camera"), camera);
    EXPECT_FLOAT_EQ(projection[0], 1.0f / 1920.0f); // 2 / (960 x 2 x 2)
    EXPECT_FLOAT_EQ(projection[5], 1.0f / 1080.0f);
    EXPECT_FLOAT_EQ(projection[10], -1.0f);
    EXPECT_FLOAT_EQ(camera[12], -100.0f);
    EXPECT_FLOAT_EQ(camera[13], -50.0f);

    // Without a main camera: the fallback view, the translation (0, 0, -1) at zoom 1.
    CameraSystem::SetMainCamera(EntityID::Invalid());
    graphics.UpdateCamera();
    glGetUniformfv(program, glGetUniformLocation(program, "projection"), projection);
    glGetUniformfv(program, glGetUniformLocation(program, "camera"), camera);
    EXPECT_FLOAT_EQ(projection[0], 1.0f / 960.0f);
    EXPECT_FLOAT_EQ(camera[12], 0.0f);
    EXPECT_FLOAT_EQ(camera[14], -1.0f);
}

TEST_F(Frame, ProgramsMadeCurrentElsewhereDoNotConfuseTheNextFrame)
{
    MakeSprite({0, 0, 0}, {20, 20}, ECS::RenderLayer::Objects, Grey(1.0f));
    graphics.Update();
    LeaveAStaleProgramCache(graphics);
    LogCapture log;
    graphics.Update();
    EXPECT_FALSE(LoggedPrefix(log, "[Error]: GL_ERROR"));
    auto scene = SceneBuffer();
    EXPECT_EQ(SceneLightness(*this, scene, 0, 0), 255);
}

TEST_F(Frame, LitSceneMatchesItsReference)
{
    using ECS::RenderLayer;
    graphics.palette = Palette{};
    graphics.palette.start = {0.1f, 0.04f, 0.7f};
    graphics.palette.shiftX = {0.85f, 0.08f, -0.5f};
    graphics.palette.endY = {0.0f, 0.12f, 0.4f};
    graphics.UploadPalette();
    MakeSprite({0, 0, 9}, {960, 540}, RenderLayer::Background, Grey(0.5f));
    MakeSprite({0, -400, 0}, {900, 60}, RenderLayer::Foreground, Grey(0.8f));
    MakeSprite({-200, -150, 0}, {30, 200}, RenderLayer::Foreground, Grey(0.8f));
    MakeSprite({250, -250, 0}, {60, 60}, RenderLayer::Objects, Grey(1.0f));
    MakeSprite({0, -0.85f, 0}, {0.3f, 0.05f}, RenderLayer::UI, Grey(0.9f), graphics.shaders[GraphicsSystem::NoTransformShader]);
    EntityGetComponent<ECS::Graphics>(EntityManager::Active(), MakeSprite({-500, 100, 0}, {80, 80}, RenderLayer::Objects, Grey(0.7f)))->paletteTint = 0.8f;
    MakeLight({-400, -100, 0}, 1.0f, {1.0f, 0.6f, 0.3f}, 1.4f);
    auto* spot = EntityGetComponent<ECS::Light>(EntityManager::Active(), MakeLight({300, 300, 0}, 1.5f, {0.5f, 0.6f, 1.0f}));
    spot->isSpotlight = true;
    spot->angle = -110.0f;
    spot->fov = 50.0f;
    graphics.Update();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    ExpectMatchesReference("lit_scene", TestSupport::ReadPixels(0, 0, 1920, 1080), 1920, 1080);
}

TEST_F(Frame, EmptyWorldShowsThePaletteStartAndADirtyPaletteIsUploaded)
{
    graphics.palette = Palette{};
    graphics.palette.start = {0.3f, 0.1f, 0.6f}; // a dark colour where nothing is drawn
    graphics.palette.dirty = true;
    const GLuint before = graphics.paletteTexture;
    graphics.Update(); // this frame still shows the old palette; the new one is uploaded after it
    EXPECT_FALSE(graphics.palette.dirty);
    // Into the same texture, which now holds the new image.
    const Palette::Image palette = graphics.palette.BuildImage();
    EXPECT_EQ(graphics.paletteTexture, before);
    int width = 0, height = 0;
    const auto texels = TestSupport::ReadTexture(graphics.paletteTexture, width, height);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), texels.begin(), texels.end()));
    graphics.Update();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{960, 540}, std::pair{1900, 1000}})
    {
        const auto pixel = TestSupport::ReadPixels(x, y, 1, 1);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_EQ(pixel[channel], palette[channel]) << x << "," << y;
    }
    GLint depth = 0;
    glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
}

// The window is cleared only where the picture does not reach: a drawable larger than the size the
// renderer was told stays black outside it, whether the palette pass draws or the kept picture is copied.
TEST_F(Frame, DrawableLargerThanTheWindowSizeIsBlackOutsideThePicture)
{
    int drawableWidth = 0, drawableHeight = 0;
    glfwGetFramebufferSize(glfwGetCurrentContext(), &drawableWidth, &drawableHeight);
    ASSERT_GE(drawableWidth, 1200);
    ASSERT_GE(drawableHeight, 800);
    graphics.palette = Palette{};
    graphics.palette.start = {0.3f, 0.1f, 0.6f}; // not black where nothing is drawn
    graphics.UploadPalette();
    graphics.InvalidateLightCache();
    graphics.SetWindowSize(1000, 600);
    for (const char* frame : {"palette pass", "kept picture made", "kept picture copied"})
    {
        SCOPED_TRACE(frame);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        graphics.Update();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        const auto inside = TestSupport::ReadPixels(500, 300, 1, 1);
        EXPECT_NE(inside[0] + inside[1] + inside[2], 0);
        for (const auto& [x, y] : {std::pair{1100, 300}, std::pair{500, 700}, std::pair{1150, 750}})
        {
            const auto outside = TestSupport::ReadPixels(x, y, 1, 1);
            EXPECT_EQ(outside[0] + outside[1] + outside[2], 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(graphics.frameWork.pictureKept);
    graphics.SetWindowSize(1920, 1080);
}
