/*
 * Pins down the ids, reflected names and enum values of the physics components, and checks how
 * their state behaves when a world is copied or a scene is switched. The first two tests read type
 * information alone, while the last two build entities in the PhysicsWorld fixture. Triggers also
 * live in TriggerChannelRegistry, which is shared by the whole program and holds one entry per
 * registered trigger under its channel name. What one test registers there can therefore be seen
 * by another.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PhysicsWorld.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "engine/reflection/Database.h"
#include "physics/Collider.h"
#include "physics/Physics.h"
#include "physics/Shape.h"
#include "physics/TriggerComponent.h"
#include "physics/TriggerSystem.h"

namespace
{
    // Flattens a type's properties into pairs of property name and type name, in reflected order,
    // so that one comparison covers names, types, order and count.
    std::vector<std::pair<std::string, std::string>> Properties(const Reflection::TypeInfo& type)
    {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& property : type.properties)
            result.push_back({property.name, Reflection::Database::GetType(property.typeId).name});
        return result;
    }

    // The same for an enum, as pairs of name and number.
    std::vector<std::pair<std::string, int>> Values(const Reflection::TypeInfo& type)
    {
        std::vector<std::pair<std::string, int>> result;
        for (const auto& value : type.enumValues)
            result.push_back({value.name, value.value});
        return result;
    }

    using Pairs = std::vector<std::pair<std::string, std::string>>;
}

TEST(PhysicsComponents, FixedComponentIds)
{
    // The ids are written as plain numbers so that a shift in the numbering fails here.
    EXPECT_EQ(ECS::ComponentId<ECS::Collider>(), 4);
    EXPECT_EQ(ECS::ComponentId<ECS::Physics>(), 5);
    EXPECT_EQ(ECS::ComponentId<ECS::TriggerComponent>(), 15);
    EXPECT_EQ(ECS::GetComponentInfo<ECS::Collider>().name, "ECS::Collider");
}

TEST(PhysicsComponents, ReflectedRecordsNameTheirJsonKeys)
{
    const auto& collider = Reflection::Database::GetTypeByName("Collider");
    // The order counts as well: the pointer check below picks Shape Data by its index, 3.
    EXPECT_EQ(Properties(collider), (Pairs{{"Collider Shape", "Shape"},
                                           {"Collider Layer", "ColliderLayer"},
                                           {"Layers To Check", "Layer Mask"},
                                           {"Shape Data", "ECS::ShapeData*"},
                                           {"Length Scale", "float"},
                                           {"Height Scale", "float"},
                                           {"Offset (from Transform position)", "vec2"}}));
    EXPECT_TRUE(collider.IsDerivedFrom(Reflection::Database::GetType<ECS::Component>().id));
    EXPECT_EQ(Reflection::Database::GetType(collider.properties[3].typeId).pointee,
              Reflection::Database::GetType<ECS::ShapeData>().id);

    EXPECT_EQ(Properties(Reflection::Database::GetTypeByName("Layer Mask")), (Pairs{{"layersToCheck", "int"}}));
    const auto shapeData = Properties(Reflection::Database::GetTypeByName("ShapeData"));
    // Stops the test before the fixed indices below could run past the end.
    ASSERT_EQ(shapeData.size(), 4u);
    EXPECT_EQ(shapeData[3], (std::pair<std::string, std::string>{"texture", "Texture*"}));
    EXPECT_EQ(shapeData[0].first, "verticies");
    // Two properties share the name mag, so they are checked by position; a search by name could
    // not tell them apart.
    EXPECT_EQ(shapeData[1], (std::pair<std::string, std::string>{"mag", "float"}));
    EXPECT_EQ(shapeData[2], (std::pair<std::string, std::string>{"mag", "float"}));
    // The kind is a set of bits, so the flag is tested with & and other flags may be set beside
    // it.
    EXPECT_TRUE(Reflection::Database::GetType(Reflection::Database::GetTypeByName("ShapeData").properties[0].typeId)
                    .kind &
                Reflection::Sequence);

    EXPECT_EQ(Values(Reflection::Database::GetTypeByName("Shape")),
              (std::vector<std::pair<std::string, int>>{
                  {"Circle", 0}, {"Point", 1}, {"Line", 2}, {"Triangle", 3}, {"Square", 4}, {"Custom Shape", -1}}));
    // Apart from NoCheck each layer is a single bit, so layers combine into a mask: Wall | Player
    // is 2 + 4 = 6. NoCheck has no bit at all.
    EXPECT_EQ(Values(Reflection::Database::GetTypeByName("ColliderLayer")),
              (std::vector<std::pair<std::string, int>>{{"NoCheck", 0},
                                                        {"Ground", 1},
                                                        {"Wall", 2},
                                                        {"Player", 4},
                                                        {"Enemy", 8},
                                                        {"Pickup", 16},
                                                        {"Obstacle", 32},
                                                        {"Trigger", 64}}));

    // isGrounded and xDir are not reflected, although copying a world keeps them, as the next test
    // shows.
    EXPECT_EQ(Properties(Reflection::Database::GetTypeByName("Physics")),
              (Pairs{{"Velocity", "vec2"},
                     {"Acceleration", "vec2"},
                     {"Mass", "float"},
                     {"Gravity", "bool"},
                     {"Static Friction Coefficient", "float"},
                     {"Kinetic Friction Coefficient", "float"},
                     {"Ground Normal", "vec2"}}));
    // The string type is compared by its full spelled-out name, down to the space before the last
    // bracket.
    EXPECT_EQ(Properties(Reflection::Database::GetTypeByName("TriggerComponent")),
              (Pairs{{"channel", "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"},
                     {"targetFunction",
                      "std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >"}}));
}

TEST_F(PhysicsWorld, WorldCopiesResetContactStateAndRegistration)
{
    // The fields below are given values that differ from a fresh component's, so that a reset can
    // be told from a copy.
    const EntityID entity = Body(ECS::Square, {3, 4}, {1, 1}, ECS::Wall, ECS::Player);
    ECS::Collider& collider = ColliderOf(entity);
    collider.detect = false;
    collider.supported = true;
    collider.collisionInfo.MTV = {1, 1};
    ECS::Physics& physics = AddPhysics(entity, 4.0f);
    physics.velocity = {5, 6};
    physics.isGrounded = true;
    physics.groundNormal = {0, 1};
    physics.xDir = 2.0f;
    auto* trigger = EntityManager::AddComponent<ECS::TriggerComponent>(world, entity);
    trigger->targetFunction = "Open";
    // Going through SetChannel, and not writing the field, is what puts the trigger into the
    // registry.
    trigger->SetChannel("gate");

    EntityManager copy;
    copy.CopyEntitiesFrom(world);
    // Just one entity has a collider, so the first in the view is its copy. The id is looked up
    // because it need not equal the one in the source world.
    const EntityID copied = *ECS::View<ECS::Collider>(copy).begin();
    const auto* copiedCollider = EntityGetComponent<ECS::Collider>(copy, copied);
    // For the collider, detect, supported and the contact record go back to their defaults, while
    // the layer is carried over.
    EXPECT_TRUE(copiedCollider->detect);
    EXPECT_FALSE(copiedCollider->supported);
    EXPECT_EQ(copiedCollider->collisionInfo.MTV, glm::vec2(0, 0));
    EXPECT_EQ(copiedCollider->colliderLayer, ECS::Wall);
    EXPECT_EQ(copiedCollider->vertexCount, 4);
    const auto* copiedPhysics = EntityGetComponent<ECS::Physics>(copy, copied);
    // The physics body keeps its state of motion too, including the flag for standing on the
    // ground.
    EXPECT_EQ(copiedPhysics->mass, 4.0f);
    EXPECT_EQ(copiedPhysics->velocity, glm::vec2(5, 6));
    EXPECT_TRUE(copiedPhysics->isGrounded);
    EXPECT_EQ(copiedPhysics->xDir, 2.0f);
    const auto* copiedTrigger = EntityGetComponent<ECS::TriggerComponent>(copy, copied);
    EXPECT_EQ(copiedTrigger->channel, "gate");
    // The copy keeps the channel name but is not registered, so the count below stays at the one
    // original trigger.
    EXPECT_FALSE(copiedTrigger->registered);
    EXPECT_EQ(TriggerChannelRegistry::Get().count("gate"), 1u);
}

TEST_F(PhysicsWorld, ASceneSwitchRebuildsTheChannels)
{
    // Entries from earlier tests would spoil the exact counts below.
    TriggerChannelRegistry::Get().clear();
    // Registered by SetChannel but attached to no entity, so a rebuild from the world's triggers
    // can't find it.
    ECS::TriggerComponent outside;
    outside.SetChannel("gate");

    std::vector<EntityID> entities;
    for (const char* channel : {"gate", "gate", "", "bell"})
    {
        const EntityID entity = world.CreateEntity();
        // The field is written directly, so these triggers stay out of the registry until the
        // scene switch.
        EntityManager::AddComponent<ECS::TriggerComponent>(world, entity)->channel = channel;
        entities.push_back(entity);
    }
    TriggerSystem::Get().OnSceneSwitch("level");
    auto& registry = TriggerChannelRegistry::Get();
    // Four entries for four entities: the registry was emptied first, or the outside trigger would
    // make it five.
    EXPECT_EQ(registry.size(), 4u);
    EXPECT_EQ(registry.count("gate"), 2u);
    EXPECT_EQ(registry.count(""), 1u);
    EXPECT_EQ(registry.count("bell"), 1u);
    for (EntityID entity : entities)
        EXPECT_TRUE(EntityGetComponent<ECS::TriggerComponent>(world, entity)->registered);
    // A trigger held outside the world keeps its flag but lost its entry.
    EXPECT_TRUE(outside.registered);
    // The lookup is by address as well as by name, because two other triggers now hold the same
    // channel.
    EXPECT_FALSE(TriggerChannelRegistry::Holds("gate", &outside));

    // Destroying one of two triggers on a channel leaves the other reachable.
    world.DestroyEntity(entities[0]);
    // The entry goes together with its entity, and the other trigger on the channel keeps its own.
    EXPECT_EQ(registry.count("gate"), 1u);
    EXPECT_EQ(TriggerSystem::FireChannel("gate", -1), 0);
    auto* survivor = EntityGetComponent<ECS::TriggerComponent>(world, entities[1]);
    auto* bell = EntityGetComponent<ECS::TriggerComponent>(world, entities[3]);
    // Moves bell over to the other channel. With the survivor alone there, firing gave 0; with a
    // second trigger present, the survivor's Fire gives 1.
    bell->SetChannel("gate");
    EXPECT_EQ(survivor->Fire(-1), 1);
}
