#include "RendererTestSupport.h"
#include "engine/ecs/EntityManager.h"
#include "graphics/particles/ParticleEmitter.h"
#include "graphics/particles/ParticleSystem.h"

namespace
{
    // Lightness and coverage of the scene buffer at a world point (fallback view: 1 unit = 1 pixel).
    std::pair<int, int> SceneAt(const std::vector<std::uint8_t>& pixels, float x, float y)
    {
        const auto row = static_cast<std::size_t>(540 + static_cast<int>(y));
        const std::size_t at = (row * 1920 + static_cast<std::size_t>(960 + static_cast<int>(x))) * 4;
        return {pixels[at], pixels[at + 3]};
    }
}

class ParticleFrame : public RendererTest
{
protected:
    // A still emitter that bursts `count` particles of one grey and half-size 10 at its position.
    ECS::ParticleEmitter* MakeEmitter(glm::vec3 position, float grey, float count)
    {
        const EntityID id = MakePlaced(position);
        auto* e = EntityManager::AddComponent<ECS::ParticleEmitter>(EntityManager::Active(), id);
        e->emissionFOV = 0.0f;
        e->startSpeed = {0.0f, 0.0f};
        e->startRotation = {0.0f, 0.0f};
        e->startSize = e->endSize = {glm::vec2(10.0f), glm::vec2(10.0f)};
        e->startColor = {glm::vec4(grey, grey, grey, 1.0f), glm::vec4(grey, grey, grey, 1.0f)};
        e->endColor = e->startColor.min;
        e->burst = true;
        e->emissionRate = count;
        e->DoBurst();
        return e;
    }
};

TEST_F(ParticleFrame, LiveParticlesAreDrawnIntoTheSceneAfterTheWorldLayers)
{
    MakeEmitter({100, 50, 0}, 1.0f, 3);
    MakeEmitter({-200, -100, 0}, 0.5f, 1);
    // A sprite under the first emitter: particles go on top of every world layer.
    MakeSprite({100, 50, -9}, {40, 40}, ECS::RenderLayer::Objects, glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
    ParticleSystem::Get().Update();
    graphics.Update();

    int width = 0, height = 0;
    const auto scene = ReadTarget("main_fb", width, height);
    EXPECT_NEAR(SceneAt(scene, 100, 50).first, 255, 2);
    EXPECT_EQ(SceneAt(scene, 100, 50).second, 255);
    EXPECT_NEAR(SceneAt(scene, -200, -100).first, 128, 2);
    EXPECT_NEAR(SceneAt(scene, 115, 50).first, 51, 2) << "beyond the particle: the sprite";
    EXPECT_EQ(SceneAt(scene, -215, -100).second, 0) << "the quad covers position +- size";

    // Cleared emitters draw nothing.
    for (EntityID id : made)
        if (auto* e = EntityGetComponent<ECS::ParticleEmitter>(EntityManager::Active(), id))
            e->Clear();
    graphics.Update();
    const auto cleared = ReadTarget("main_fb", width, height);
    EXPECT_EQ(SceneAt(cleared, -200, -100).second, 0);
    EXPECT_NEAR(SceneAt(cleared, 100, 50).first, 51, 2);
}
