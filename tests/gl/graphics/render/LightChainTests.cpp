// The lighting chain, the sprite layers and the compositing skip what they already know; each frame
// must still be the one the whole chain draws. Every scenario is played twice, with the skips and
// with the full chain forced, and the picture and the light map are compared frame by frame.
#include <functional>
#include <algorithm>
#include <map>
#include <random>

#include <glad/gl.h>

#include "RendererTestSupport.h"
#include "assets/ScenePreset.h"
#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Light.h"
#include "graphics/text/Text.h"
#include "graphics/text/TextSystem.h"
#include "support/GlContext.h"

namespace LightChainTestsLocal
{
    enum class Occluders
    {
        Drawn,   // the Foreground layer drawn over the light rectangle and flooded
        Cleared, // no occluder: targets cleared
        Kept,    // last frame's offset map kept (or no light needed it)
    };

    enum class LightMap
    {
        Black,  // no light reaches the light rectangle
        Shaded, // the lighting shader ran
        Moved,  // the light map kept, drawn through the moved view
        Kept,   // the light map kept, and its blurred picture too
    };

    // What a frame did with "main_fb" (the sprite layers) and "final_fb" (the compositing).
    enum class Pass
    {
        Unchecked,
        Drawn,
        Kept,
    };

    // How the light map was drawn through the view, where it was.
    enum class Quad
    {
        Unchecked,
        Replacing, // over the whole view: no clear, no blending
        Blended,   // over a cleared target
    };

    class LightChain;
    struct Frame
    {
        std::function<void(LightChain&)> change; // applied before the frame
        Occluders occluders;
        LightMap light;
        Pass scene = Pass::Unchecked;
        Pass composite = Pass::Unchecked;
        Pass palette = Pass::Unchecked; // drawn, or the kept palettized picture copied
        Quad quad = Quad::Unchecked;
    };

    // The light target size most scenes run at: the same chain over a quarter of the shipped texels,
    // which is most of what the software rasteriser spends on them.
    constexpr int SmallLightTarget = 2048;
    constexpr int ShippedLightTarget = GraphicsSystem::ShippedLightTargetSide;

    struct Scenario
    {
        const char* name;
        std::vector<Frame> frames;
        glm::ivec2 window{1920, 1080}; // the size the renderer is told; the drawable stays 1920 x 1080
        glm::ivec2 lightTarget{SmallLightTarget, SmallLightTarget};
    };

    std::ostream& operator<<(std::ostream& out, const Scenario& s) { return out << s.name; }

    class LightChain : public RendererTest, public ::testing::WithParamInterface<Scenario>
    {
    public:
        struct Shot
        {
            std::vector<std::uint8_t> picture, lightMap;
        };

        void Wall(const std::string& name, glm::vec2 at, glm::vec2 size)
        {
            named[name] = MakeSprite({at, 0.0f}, size, ECS::RenderLayer::Foreground, glm::vec4(0.9f, 0.9f, 0.9f, 1.0f));
        }

        void Button(const std::string& name)
        {
            named[name] = MakeSprite({-0.5f, -0.5f, 0.0f}, {0.2f, 0.1f}, ECS::RenderLayer::UI, glm::vec4(0.8f, 0.3f, 0.0f, 1.0f));
        }

        void Backdrop() { MakeSprite({0, 0, 5}, {960, 540}, ECS::RenderLayer::Background, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)); }

        ECS::Light& Lamp(const std::string& name, glm::vec2 at, float radius, glm::vec3 color = glm::vec3(1.0f))
        {
            named[name] = MakeLight({at, 0.0f}, radius, color);
            return Light(name);
        }

        ECS::Light& Light(const std::string& name)
        {
            return *EntityGetComponent<ECS::Light>(EntityManager::Active(), named.at(name));
        }

        void Move(const std::string& name, glm::vec2 to)
        {
            auto* t = EntityGetComponent<ECS::Transform>(EntityManager::Active(), named.at(name));
            t->position = {to, t->position.z};
            t->dirty = true;
            TransformSystem::UpdateTransform(t);
        }

        void Remove(const std::string& name) { EntityManager::Active().DestroyEntity(named.at(name)); }

        ECS::Graphics& Sprite(const std::string& name)
        {
            return *EntityGetComponent<ECS::Graphics>(EntityManager::Active(), named.at(name));
        }

        // A text entity's text (empty draws nothing) and the text system's frame over it, drawn
        // into the text layer the next game frame lays over its picture.
        void Caption(const std::string& text)
        {
            ASSERT_TRUE(StartTextSystem());
            if (named.count("caption") == 0)
                named["caption"] = MakePlaced({-0.5f, 0.5f, 0.0f});
            auto* component = EntityManager::AddComponent<ECS::Text>(EntityManager::Active(), named.at("caption"));
            component->text = text;
            component->Color = glm::vec4(1.0f);
            TextSystem::Get().Update();
        }

        void NewPalette()
        {
            graphics.palette.shiftX = {0.7f, 0.05f, 0.2f};
            graphics.UploadPalette();
        }

        void EditorFrame()
        {
            ECS::ScenePreset empty;
            graphics.RenderEditorFrame(empty);
        }

        // Plays the scenario from an empty world and a cold renderer; `shot` sees every frame.
        void Play(bool fullChain, const std::function<void(std::size_t, const Frame&)>& shot)
        {
            for (EntityID id : made)
                EntityManager::Active().DestroyEntity(id);
            made.clear();
            named.clear();
            GraphicsSystem::fallbackViewOffset = {0.0f, 0.0f};
            graphics.palette = Palette{};
            graphics.UploadPalette();
            graphics.forceFullChain = fullChain;
            graphics.SetLightTargetSize(GetParam().lightTarget);
            graphics.SetWindowSize(static_cast<std::uint32_t>(GetParam().window.x),
                                   static_cast<std::uint32_t>(GetParam().window.y));
            graphics.InvalidateLightCache();
            const std::vector<Frame>& frames = GetParam().frames;
            for (std::size_t i = 0; i < frames.size(); ++i)
            {
                if (frames[i].change)
                    frames[i].change(*this);
                graphics.Update();
                shot(i, frames[i]);
            }
            graphics.forceFullChain = false;
        }

        Shot Take()
        {
            Shot s;
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            s.picture = TestSupport::ReadPixels(0, 0, 1920, 1080);
            int width = 0, height = 0;
            s.lightMap = ReadTarget("lighting_final_fb", width, height);
            return s;
        }

        void TearDown() override
        {
            GraphicsSystem::fallbackViewOffset = {0.0f, 0.0f};
            graphics.forceFullChain = false;
            graphics.SetWindowSize(1920, 1080);
            // The other tests draw into the shipped targets, whatever this scene left or failed on.
            graphics.SetLightTargetSize(glm::ivec2(ShippedLightTarget));
            RendererTest::TearDown();
        }

        std::map<std::string, EntityID> named;
    };

    std::size_t Differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        std::size_t count = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            count += a[i] != b[i];
        return count;
    }

    // A still picture kept, then its palette changed, at a window size whose pixels do not fall on
    // the 1920 x 1080 composite's texel centres.
    Scenario KeptAtWindowSize(const char* name, glm::ivec2 window)
    {
        return {name,
                {
                    {[](LightChain& t) {
                         t.Backdrop();
                         t.Lamp("lamp", {0, 0}, 0.7f, {1.0f, 0.7f, 0.4f});
                         t.Wall("a", {200, 0}, {20, 150});
                         t.Button("button");
                         t.Caption("KEPT");
                     },
                     Occluders::Drawn, LightMap::Shaded, Pass::Drawn, Pass::Drawn, Pass::Drawn},
                    {[](LightChain& t) { t.Caption("KEPT"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Drawn},
                    {[](LightChain& t) { t.Caption("KEPT"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Kept},
                    {[](LightChain& t) { t.NewPalette(); t.Caption("KEPT"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Drawn},
                    {[](LightChain& t) { t.Caption("KEPT"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Kept},
                },
                window};
    }

    const char* Name(Occluders o)
    {
        return o == Occluders::Drawn ? "drawn" : o == Occluders::Cleared ? "cleared" : "kept";
    }

    const char* Name(LightMap l)
    {
        const char* names[] = {"black", "shaded", "moved", "kept"};
        return names[static_cast<int>(l)];
    }
}
using namespace LightChainTestsLocal;

TEST_P(LightChain, EveryFrameIsTheFullChainsFrame)
{
    std::vector<Shot> reference;
    Play(true, [&](std::size_t, const LightChainTestsLocal::Frame&) { reference.push_back(Take()); });

    Play(false, [&](std::size_t i, const LightChainTestsLocal::Frame& frame) {
        const Shot shot = Take();
        EXPECT_EQ(Differences(shot.picture, reference[i].picture), 0u) << "picture of frame " << i;
        EXPECT_EQ(Differences(shot.lightMap, reference[i].lightMap), 0u) << "light map of frame " << i;
        const GraphicsSystem::LightChainWork& work = graphics.lightWork;
        const Occluders did = work.occludersDrawn ? Occluders::Drawn
                              : work.occludersCleared ? Occluders::Cleared
                                                      : Occluders::Kept;
        EXPECT_STREQ(Name(did), Name(frame.occluders)) << "frame " << i;
        const LightMap light = work.black               ? LightMap::Black
                            : work.shadedTiles > 0   ? LightMap::Shaded
                            : work.lightMapDrawn     ? LightMap::Moved
                                                     : LightMap::Kept;
        EXPECT_STREQ(Name(light), Name(frame.light)) << "frame " << i;
        if (frame.scene != Pass::Unchecked)
        {
            EXPECT_EQ(graphics.frameWork.sceneDrawn, frame.scene == Pass::Drawn) << "scene of frame " << i;
        }
        if (frame.composite != Pass::Unchecked)
        {
            EXPECT_EQ(graphics.frameWork.composed, frame.composite == Pass::Drawn) << "composite of frame " << i;
        }
        if (frame.palette != Pass::Unchecked)
        {
            EXPECT_EQ(graphics.frameWork.pictureKept, frame.palette == Pass::Kept) << "palette of frame " << i;
        }
        if (frame.quad != Quad::Unchecked)
        {
            EXPECT_TRUE(work.lightMapDrawn) << "frame " << i;
            EXPECT_EQ(work.lightMapReplaced, frame.quad == Quad::Replacing) << "light-map quad of frame " << i;
        }
        // A light that does not cover the whole rectangle leaves tiles unshaded.
        if (i == 0 && frame.light == LightMap::Shaded)
        {
            EXPECT_LT(work.shadedTiles, LightCoverage::PerAxis * LightCoverage::PerAxis);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, LightChain,
    ::testing::Values(
        // At the shipped light target size (the sanitized run plays this scene too).
        Scenario{.name = "NoLightThenNoOccluder",
                 .frames = {
                     {[](LightChain& t) { t.Backdrop(); t.Wall("wall", {200, 0}, {20, 150}); }, Occluders::Kept, LightMap::Black},
                     {nullptr, Occluders::Kept, LightMap::Black},
                     // The editor draws its own flat light map in between.
                     {[](LightChain& t) { t.EditorFrame(); }, Occluders::Kept, LightMap::Black},
                     {[](LightChain& t) { t.Remove("wall"); t.Lamp("lamp", {-100, 50}, 0.6f); }, Occluders::Cleared, LightMap::Shaded},
                     // A Background sprite is no occluder.
                     {[](LightChain& t) { t.Backdrop(); }, Occluders::Kept, LightMap::Kept},
                 },
                 .lightTarget = glm::ivec2(ShippedLightTarget)},
        Scenario{"OccludersKeptThenChanged",
                 {
                     {[](LightChain& t) {
                          t.Backdrop();
                          t.Lamp("lamp", {0, 0}, 0.7f, {1.0f, 0.7f, 0.4f});
                          t.Wall("a", {200, 0}, {20, 150});
                          t.Wall("b", {-150, 100}, {60, 20});
                      },
                      Occluders::Drawn, LightMap::Shaded},
                     {nullptr, Occluders::Kept, LightMap::Kept},
                     // The view moves, the light rectangle (fitted to the lamp) does not.
                     {.change = [](LightChain&) { GraphicsSystem::fallbackViewOffset = {-40.0f, 10.0f}; },
                      .occluders = Occluders::Kept,
                      .light = LightMap::Moved,
                      .quad = Quad::Blended},
                     {[](LightChain& t) { t.Move("a", {230, 0}); }, Occluders::Drawn, LightMap::Shaded},
                     // Not only where a wall is: how solid it is.
                     {[](LightChain& t) { t.Sprite("b").color.a = 0.3f; }, Occluders::Drawn, LightMap::Shaded},
                 }},
        Scenario{"LightMovesInsideThenEntersTheRectangle",
                 {
                     // A moonlight-like spotlight spans the rectangle; the small lamp moves inside it.
                     {[](LightChain& t) {
                          t.Backdrop();
                          ECS::Light& moon = t.Lamp("moon", {-700, 400}, 3.2f, {0.55f, 0.65f, 1.0f});
                          moon.isSpotlight = true;
                          moon.angle = -40.0f;
                          moon.fov = 46.0f;
                          t.Lamp("lamp", {-600, -300}, 0.3f, {1.0f, 0.6f, 0.3f});
                          t.Wall("pillar", {300, -160}, {36, 250});
                      },
                      Occluders::Drawn, LightMap::Shaded},
                     {[](LightChain& t) { t.Move("lamp", {600, 300}); }, Occluders::Kept, LightMap::Shaded},
                     {[](LightChain& t) { t.Light("lamp").active = false; }, Occluders::Kept, LightMap::Shaded},
                     // Out of view and out of reach of the rectangle: nothing changes.
                     {[](LightChain& t) {
                          t.Light("lamp").active = true;
                          t.Move("lamp", {2600, 0});
                      },
                      Occluders::Kept, LightMap::Kept},
                     // In view at the rectangle's edge: the rectangle grows.
                     {[](LightChain& t) { t.Move("lamp", {800, -100}); }, Occluders::Drawn, LightMap::Shaded},
                 }},
        // At the shipped light target size (the sanitized run plays this scene too).
        Scenario{.name = "EverythingMovesAppearsAndDisappears",
                 .frames = {
                     {[](LightChain& t) {
                          t.Backdrop();
                          t.Lamp("lamp", {100, 50}, 0.8f);
                          t.Wall("a", {300, 0}, {20, 120});
                          t.Wall("b", {-100, -200}, {150, 20});
                      },
                      Occluders::Drawn, LightMap::Shaded},
                     {[](LightChain&) { GraphicsSystem::fallbackViewOffset = {60.0f, -30.0f}; }, Occluders::Kept, LightMap::Moved},
                     {[](LightChain& t) {
                          t.Move("lamp", {150, 50});
                          t.Remove("a");
                      },
                      Occluders::Drawn, LightMap::Shaded},
                     {[](LightChain& t) { t.Light("lamp").active = false; }, Occluders::Kept, LightMap::Black},
                     {[](LightChain& t) {
                          t.Light("lamp").active = true;
                          t.Remove("b");
                      },
                      Occluders::Cleared, LightMap::Shaded},
                     {[](LightChain& t) {
                          t.Wall("c", {-250, 0}, {20, 200});
                          ECS::Light& spot = t.Lamp("spot", {-500, 300}, 1.2f, {0.5f, 0.6f, 1.0f});
                          spot.isSpotlight = true;
                          spot.angle = -30.0f;
                          spot.fov = 60.0f;
                      },
                      Occluders::Drawn, LightMap::Shaded},
                 },
                 .lightTarget = glm::ivec2(ShippedLightTarget)},
        Scenario{"SpritesUIAndTextKeptUntilTheyChange",
                 {
                     {[](LightChain& t) {
                          t.Backdrop();
                          t.Lamp("lamp", {0, 0}, 0.7f, {1.0f, 0.7f, 0.4f});
                          t.Wall("a", {200, 0}, {20, 150});
                          t.Button("button");
                      },
                      Occluders::Drawn, LightMap::Shaded, Pass::Drawn, Pass::Drawn},
                     {nullptr, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Drawn},
                     {nullptr, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Kept},
                     {[](LightChain& t) { t.NewPalette(); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Drawn},
                     {nullptr, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Kept},
                     {[](LightChain& t) { t.Sprite("button").color.r = 0.4f; }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Drawn},
                     {nullptr, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                     // A sprite that is no occluder: only the scene changes.
                     {[](LightChain& t) { t.Backdrop(); }, Occluders::Kept, LightMap::Kept, Pass::Drawn, Pass::Drawn},
                     {[](LightChain& t) { t.Caption("KEPT?"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Drawn},
                     // The same glyphs again: the text layer is kept, and with it the composite.
                     {[](LightChain& t) { t.Caption("KEPT?"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                     {nullptr, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                     {[](LightChain& t) { t.Caption(""); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Drawn},
                     {[](LightChain& t) { t.Caption(""); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                     // The editor draws into both targets, and its own flat light map.
                     {[](LightChain& t) { t.EditorFrame(); }, Occluders::Kept, LightMap::Moved, Pass::Drawn, Pass::Drawn},
                     {nullptr, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                     {[](LightChain&) { GraphicsSystem::fallbackViewOffset = {-40.0f, 10.0f}; }, Occluders::Kept, LightMap::Moved, Pass::Drawn, Pass::Drawn},
                     {[](LightChain& t) { t.Move("a", {230, 0}); }, Occluders::Drawn, LightMap::Shaded, Pass::Drawn, Pass::Drawn},
                 }},
        // The text system runs before every frame, as in the game.
        Scenario{"TextChangedUnchangedAndRemovedAcrossKeptFrames",
                 {
                     {[](LightChain& t) {
                          t.Backdrop();
                          t.Lamp("lamp", {0, 0}, 0.7f, {1.0f, 0.7f, 0.4f});
                          t.Wall("a", {200, 0}, {20, 150});
                          t.Caption("SCORE 1");
                      },
                      Occluders::Drawn, LightMap::Shaded, Pass::Drawn, Pass::Drawn},
                     {[](LightChain& t) { t.Caption("SCORE 1"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Drawn},
                     {[](LightChain& t) { t.Caption("SCORE 1"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Kept},
                     {[](LightChain& t) { t.Caption("SCORE 2"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Drawn, Pass::Drawn},
                     {[](LightChain& t) { t.Caption("SCORE 2"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept, Pass::Drawn},
                     {[](LightChain& t) {
                          GraphicsSystem::fallbackViewOffset = {-40.0f, 10.0f};
                          t.Caption("SCORE 2");
                      },
                      Occluders::Kept, LightMap::Moved, Pass::Drawn, Pass::Drawn},
                     {[](LightChain& t) { t.Caption("SCORE 2"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                     {[](LightChain& t) { t.Caption(""); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Drawn},
                     {[](LightChain& t) { t.Caption(""); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                     {[](LightChain& t) { t.Caption("BACK"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Drawn},
                     {[](LightChain& t) { t.Caption("BACK"); }, Occluders::Kept, LightMap::Kept, Pass::Kept, Pass::Kept},
                 }},
        Scenario{"ViewMovesOntoTilesNotShadedYet",
                 {
                     // A wide lamp: the light rectangle reaches far beyond the view, and only the
                     // tiles the view shows are shaded.
                     {[](LightChain& t) {
                          t.Backdrop();
                          t.Lamp("sun", {0, 0}, 3.0f, {1.0f, 0.9f, 0.7f});
                          t.Wall("a", {700, 100}, {30, 200});
                          t.Wall("b", {-300, -350}, {200, 30});
                      },
                      Occluders::Drawn, LightMap::Shaded},
                     // The view reaches past the light rectangle's corner: cleared, then drawn.
                     {.change = [](LightChain&) { GraphicsSystem::fallbackViewOffset = {-900.0f, 300.0f}; },
                      .occluders = Occluders::Kept,
                      .light = LightMap::Shaded,
                      .quad = Quad::Blended},
                     // Back over tiles shaded already, inside the rectangle: drawn over the view
                     // without a clear.
                     {.change = [](LightChain&) { GraphicsSystem::fallbackViewOffset = {0.0f, 0.0f}; },
                      .occluders = Occluders::Kept,
                      .light = LightMap::Moved,
                      .quad = Quad::Replacing},
                     {nullptr, Occluders::Kept, LightMap::Kept},
                     // New light: what was shaded for the old one is of no use.
                     {[](LightChain& t) { t.Light("sun").color = {0.5f, 0.9f, 1.0f}; }, Occluders::Kept, LightMap::Shaded},
                     {[](LightChain&) { GraphicsSystem::fallbackViewOffset = {-900.0f, 300.0f}; }, Occluders::Kept, LightMap::Shaded},
                     {[](LightChain& t) { t.Move("a", {-800, -200}); }, Occluders::Drawn, LightMap::Shaded},
                 }},
        KeptAtWindowSize("KeptAt1000x700", {1000, 700}), KeptAtWindowSize("KeptAt1600x900", {1600, 900}),
        KeptAtWindowSize("KeptAt800x600", {800, 600})),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

namespace LightChainTestsLocal
{
    // At the scenes' smaller light target size.
    class LightTiles : public RendererTest
    {
    protected:
        void SetUp() override
        {
            RendererTest::SetUp();
            if (!HasFatalFailure())
                graphics.SetLightTargetSize(glm::ivec2(SmallLightTarget));
        }

        void TearDown() override
        {
            graphics.SetLightTargetSize(glm::ivec2(ShippedLightTarget));
            RendererTest::TearDown();
        }
    };

    LightCoverage::Shape Lamp(glm::vec2 pos, float radius, float intensity = 1.0f, glm::vec3 color = glm::vec3(1.0f))
    {
        LightCoverage::Shape light;
        light.pos = pos;
        light.radius = radius;
        light.intensity = intensity;
        light.color = color;
        return light;
    }

    LightCoverage::Shape Spot(glm::vec2 pos, float radius, float angle, float fov)
    {
        LightCoverage::Shape light = Lamp(pos, radius, 1.0f, {0.6f, 0.8f, 1.0f});
        light.isSpotlight = true;
        light.angle = angle;
        light.fov = fov;
        return light;
    }
}
using namespace LightChainTestsLocal;

// The lighting shader loops over its tile's list of lights; with every light listed in every tile
// it is the loop over all lights. The light maps must agree to the byte, also where a light's reach
// ends exactly on a tile edge or a cone's edge runs along tile corners.
TEST_F(LightTiles, EachTilesListShadesWhatEveryLightWould)
{
    // Occluders and their offset map, from one frame.
    MakeSprite({0, 0, 5}, {960, 540}, ECS::RenderLayer::Background, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    for (int i = 0; i < 24; ++i)
        MakeSprite({static_cast<float>((i * 173) % 1700 - 850), static_cast<float>((i * 89) % 900 - 450), 0.0f},
                   {10.0f + static_cast<float>(i % 5) * 12.0f, 60.0f - static_cast<float>(i % 4) * 12.0f},
                   ECS::RenderLayer::Foreground, glm::vec4(0.9f, 0.9f, 0.9f, 1.0f));
    MakeLight({-900, -500, 0}, 0.4f);
    MakeLight({900, 500, 0}, 0.4f);
    graphics.Update();

    const float tile = 1.0f / LightCoverage::PerAxis;
    std::vector<LightCoverage::Shape> lights = {
        Lamp({16 * tile, 16 * tile}, 4 * tile),                    // reach ends on tile edges on all four sides
        Lamp({5 * tile + 0.3f * tile, 20 * tile}, 3.3f * tile),     // and on one side only
        Lamp({1.0f + 2 * tile, 0.5f}, 2 * tile),                    // from outside, ending on the target's edge
        Lamp({1.0f + 1.5f * tile, 0.3f}, 2 * tile, 0.8f),           // from outside, reaching in
        Spot({8 * tile, 8 * tile}, 6 * tile, 45.0f, 90.0f),         // cone edges along the tiles' rows and columns
        Spot({24 * tile, 8 * tile}, 7 * tile, 135.0f, 90.0f),
        Spot({24 * tile, 24 * tile}, 5 * tile, -90.0f, 200.0f),     // more than a half turn: the whole disc
        Lamp({0.6f, 0.7f}, 0.2f, 0.004f, {1.0f, 0.5f, 0.2f}),       // too faint for the outer part of its radius
    };
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-0.1f, 1.1f), unit(0.0f, 1.0f);
    while (lights.size() < GraphicsSystem::MaxLights)
    {
        LightCoverage::Shape light = Lamp({place(random), place(random)}, 0.02f + unit(random) * 0.12f, 0.5f + unit(random),
                                          {unit(random), unit(random), unit(random)});
        if (lights.size() % 4 == 0)
        {
            light.isSpotlight = true;
            light.angle = unit(random) * 360.0f;
            light.fov = 20.0f + unit(random) * 100.0f;
        }
        lights.push_back(light);
    }

    const glm::ivec2 size = graphics.lightTargetSize;
    Shader* lighting = graphics.shaders[GraphicsSystem::LightingShader];
    ASSERT_NE(lighting, nullptr);
    const auto shade = [&](const LightCoverage::TileLists* lists) {
        glViewport(0, 0, size.x, size.y);
        graphics.BindFramebuffer("lighting_fb");
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        graphics.UploadLights(lighting, lights);
        if (lists != nullptr)
            graphics.UploadTileLights(static_cast<std::uint32_t>(lighting->program), *lists);
        graphics.DrawFullscreenPass("foreground_light_fb", lighting, "offsetmap_fb", glm::vec2(size));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        int width = 0, height = 0;
        return ReadTarget("lighting_fb", width, height);
    };
    LightCoverage::TileLists everyLight{{0}, {}};
    for (int t = 0; t < LightCoverage::PerAxis * LightCoverage::PerAxis; ++t)
    {
        for (std::uint32_t i = 0; i < lights.size(); ++i)
            everyLight.indices.push_back(i);
        everyLight.first.push_back(static_cast<std::uint32_t>(everyLight.indices.size()));
    }
    const std::vector<std::uint8_t> tiled = shade(nullptr), reference = shade(&everyLight);
    graphics.InvalidateLightCache();

    EXPECT_EQ(Differences(tiled, reference), 0u);
    // Neither is black, and the tiles did leave most lights out.
    EXPECT_GT(std::count_if(reference.begin(), reference.end(), [](std::uint8_t v) { return v > 40 && v < 255; }), 100000);
    EXPECT_LT(LightCoverage::LightsPerTile(lights, size).indices.size() * 5, everyLight.indices.size());
}
