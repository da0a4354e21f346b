/*
 * Checks that an animation component's fields are carried along when a world is copied and when it
 * becomes the active scene, and that the component has a fixed id but no reflection record. Fill
 * sets each field to a value unlike its default and ExpectFilled looks for the same values after
 * each move.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "assets/SceneSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "engine/reflection/Database.h"
#include "graphics/render/AnimationComponent.h"

using ECS::AnimationComponent;

namespace
{
    // The values reach into the upper half of the 64-bit clip and set all bits of two other
    // fields, so a copy that narrows or skips a field shows up.
    void Fill(AnimationComponent& a)
    {
        a.clip = 0x1122334455667788ull;
        a.playing = false;
        a.startTime = 7;
        a.endTime = ~0ull;
        a.frame = 12;
        a.frameCount = 0xFFFFFFFFu;
    }

    void ExpectFilled(const AnimationComponent& a)
    {
        EXPECT_EQ(a.clip, 0x1122334455667788ull);
        EXPECT_FALSE(a.playing);
        EXPECT_EQ(a.startTime, 7u);
        EXPECT_EQ(a.endTime, ~0ull);
        EXPECT_EQ(a.frame, 12u);
        EXPECT_EQ(a.frameCount, 0xFFFFFFFFu);
    }
}

TEST(AnimationComponent, FieldsSurviveWorldCopiesAndSceneSwitches)
{
    EntityManager world;
    const EntityID id = world.CreateEntity();
    AnimationComponent* a = EntityManager::AddComponent<AnimationComponent>(world, id);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->playing);
    EXPECT_EQ(a->clip + a->startTime + a->endTime + a->frame + a->frameCount, 0u);
    Fill(*a);

    // The copy keeps entity ids, so the same id finds the component in both worlds.
    EntityManager copy(world);
    ExpectFilled(*EntityGetComponent<AnimationComponent>(copy, id));

    SceneSystem& scenes = SceneSystem::Get();
    scenes.Startup();
    ASSERT_TRUE(scenes.AddScene("animated.json", world));
    scenes.SwitchScene("animated.json");
    // Called after the switch and before the active world is read, so that the scene's entities
    // are in place.
    scenes.PostUpdate();
    EntityManager& active = EntityManager::Active();
    int found = 0;
    for (EntityID entity : ECS::View<AnimationComponent>(active))
    {
        ExpectFilled(*EntityGetComponent<AnimationComponent>(active, entity));
        // The component must name the entity that holds it in this world.
        EXPECT_EQ(EntityGetComponent<AnimationComponent>(active, entity)->owner, entity);
        // The active world and the scene system are shared by the whole process, so what this test
        // added is taken out again.
        active.DestroyEntity(entity);
        ++found;
    }
    EXPECT_EQ(found, 1);
    scenes.UnloadScene("animated.json");
}

TEST(AnimationComponent, HasAFixedIdAndNoReflectionRecord)
{
    const ECS::ComponentInfo info = ECS::GetComponentInfo<AnimationComponent>();
    EXPECT_EQ(info.id, 14);
    EXPECT_EQ(info.name, "ECS::AnimationComponent");
    // The 64-bit fields need this alignment.
    EXPECT_EQ(info.alignment, 8u);
    // Without a record no scene, preset or inspector can hold its fields.
    EXPECT_EQ(Reflection::Database::Get().count(Reflection::Hashing::TypeHash<AnimationComponent>()), 0u);
    EXPECT_THROW(Reflection::Database::GetTypeByName("AnimationComponent"), std::exception);
}
