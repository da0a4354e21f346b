/*
 * Checks how live particles of an emitter become render instances. CollectParticleInstances
 * appends to a static array and advances a static count, so repeated calls fill one frame together
 * until the limit is reached. The tests set that count themselves and read the array directly.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "graphics/render/GraphicsSystem.h"
#include "graphics/particles/ParticleEmitter.h"

namespace GraphicsParticlesTestsLocal
{
    // An emitter holding live particles at x = 0, 1, 2, ... with one freed slot between the first two.
    ECS::ParticleEmitter WithParticles(int count)
    {
        // The loop runs one step further than count to make up for the particle freed afterwards.
        // With a count of 3, x is 0, 1, 2 and 3, and freeing slot 1 leaves 0, 2 and 3. The count
        // must be at least 1, or there is no slot 1 to free.
        ECS::ParticleEmitter e;
        ECS::Particle p;
        for (int i = 0; i <= count; ++i)
        {
            p.position = {static_cast<float>(i), 0.0f};
            p.rotation = 90.0f;
            p.color = glm::vec4(0.5f);
            p.size = {3.0f, 4.0f};
            e.pool.Add(p);
        }
        e.pool.Free(ECS::ParticleIds::Make(1, 0));
        return e;
    }

    // The instance count is static and outlives a test, so it is reset on both sides.
    class ParticleInstances : public ::testing::Test
    {
    protected:
        void SetUp() override { GraphicsSystem::particleInstanceCount = 0; }
        void TearDown() override { GraphicsSystem::particleInstanceCount = 0; }
        GraphicsSystem& graphics = GraphicsSystem::Get();
    };
}
using namespace GraphicsParticlesTestsLocal;

TEST_F(ParticleInstances, LiveParticlesBecomeInstancesInSlotOrder)
{
    graphics.CollectParticleInstances(nullptr);
    EXPECT_EQ(GraphicsSystem::particleInstanceCount, 0);

    const ECS::ParticleEmitter e = WithParticles(3);
    graphics.CollectParticleInstances(&e);
    ASSERT_EQ(GraphicsSystem::particleInstanceCount, 3);
    const ParticleInstance* out = GraphicsSystem::particleInstances;
    EXPECT_EQ(out[0].position.x, 0.0f);
    EXPECT_EQ(out[1].position.x, 2.0f) << "the freed slot is skipped";
    EXPECT_EQ(out[2].position.x, 3.0f);
    EXPECT_EQ(out[0].color, glm::vec4(0.5f));
    EXPECT_EQ(out[0].size, glm::vec2(3.0f, 4.0f));
    // Degrees turned with the single-precision 3.1415 / 180.
    const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), 90.0f * 0.017452778f, glm::vec3(0, 0, 1));
    // Compared exactly, so the constant matters: 90 degrees become 1.57075, not the 1.570796 that
    // glm::radians would give.
    EXPECT_EQ(out[0].rotation, expected);
}

TEST_F(ParticleInstances, TheFrameHoldsAtMostTheInstanceLimit)
{
    const ECS::ParticleEmitter e = WithParticles(3);
    // Leaves a single free place for three live particles, so only the first, at x = 0, gets in.
    GraphicsSystem::particleInstanceCount = static_cast<std::int32_t>(GraphicsSystem::MaxParticleInstances) - 1;
    graphics.CollectParticleInstances(&e);
    EXPECT_EQ(GraphicsSystem::particleInstanceCount, static_cast<std::int32_t>(GraphicsSystem::MaxParticleInstances));
    EXPECT_EQ(GraphicsSystem::particleInstances[GraphicsSystem::MaxParticleInstances - 1].position.x, 0.0f);
    // With the array already full a further call must neither write past its end nor raise the
    // count.
    graphics.CollectParticleInstances(&e);
    EXPECT_EQ(GraphicsSystem::particleInstanceCount, static_cast<std::int32_t>(GraphicsSystem::MaxParticleInstances));
}
