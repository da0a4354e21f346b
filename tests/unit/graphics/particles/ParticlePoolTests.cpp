/*
 * Checks how the particle pool hands out ids made of a slot index and a generation. Freeing a slot
 * raises its generation and puts it on a stack, and Add takes from that stack before the array
 * grows. An id kept from before the free therefore no longer matches its slot and is refused.
 */
#include <gtest/gtest.h>

#include "graphics/particles/ParticlePool.h"

using namespace ECS;

namespace
{
    // The x position serves as a mark to tell particles apart.
    Particle At(float x)
    {
        Particle p;
        p.position = {x, 0.0f};
        return p;
    }
}

TEST(ParticlePool, FreedSlotsAreReusedLastFirstWithARaisedGeneration)
{
    ParticlePool pool;
    const ParticleId a = pool.Add(At(0)), b = pool.Add(At(1)), c = pool.Add(At(2));
    EXPECT_EQ(a, ParticleIds::Make(0, 0));
    EXPECT_EQ(b, ParticleIds::Make(1, 0));
    EXPECT_EQ(c, ParticleIds::Make(2, 0));

    ASSERT_TRUE(pool.Free(a));
    ASSERT_TRUE(pool.Free(c));
    // A free slot's id has the reserved index in place of its own, while the generation is already
    // the one its next user will get.
    EXPECT_EQ(pool.Slots()[0].id, ParticleIds::Make(ParticleIds::FreeIndex, 1));
    EXPECT_EQ(pool.Slots()[2].particle.lifetime, ParticlePool::Template.lifetime) << "a freed slot holds the template";
    EXPECT_EQ(pool.Add(At(5)), ParticleIds::Make(2, 1)) << "the slot freed last comes back first";
    EXPECT_EQ(pool.Add(At(6)), ParticleIds::Make(0, 1));
    EXPECT_EQ(pool.Add(At(7)), ParticleIds::Make(3, 0)) << "the array grows only when nothing is free";

    // Each reuse of a slot carries the next generation.
    ParticleId id = ParticleIds::Make(0, 1);
    for (std::uint32_t generation = 2; generation < 5; ++generation)
    {
        ASSERT_TRUE(pool.Free(id));
        id = pool.Add(At(0));
        EXPECT_EQ(id, ParticleIds::Make(0, generation));
    }
    EXPECT_EQ(pool.Slots().size(), 4u);
}

TEST(ParticlePool, StaleAndFreeIdsNameNothing)
{
    ParticlePool pool;
    const ParticleId old = pool.Add(At(1));
    ASSERT_TRUE(pool.Free(old));
    // Takes the same slot as the old id, but with generation 1, so only the generation tells the
    // two apart.
    const ParticleId current = pool.Add(At(2));

    EXPECT_FALSE(pool.IsLive(old));
    EXPECT_EQ(pool.Get(old), nullptr);
    EXPECT_FALSE(pool.Free(old)) << "a repeated free must not put the slot on the stack twice";
    EXPECT_FALSE(pool.Free(ParticleIds::Make(ParticleIds::FreeIndex, 0)));
    EXPECT_FALSE(pool.Free(ParticleIds::Make(7, 0))) << "beyond the slots";
    ASSERT_NE(pool.Get(current), nullptr);
    EXPECT_EQ(pool.Get(current)->position.x, 2.0f);

    // Only one slot was freed, so only one add reuses it.
    EXPECT_EQ(ParticleIds::Index(pool.Add(At(3))), 1u);
}
