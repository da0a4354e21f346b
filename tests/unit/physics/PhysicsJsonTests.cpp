#include <gtest/gtest.h>

#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/PresetLoader.h"
#include "engine/reflection/Database.h"
#include "physics/Collider.h"
#include "physics/Physics.h"
#include "physics/Shape.h"
#include "physics/TriggerComponent.h"
#include "support/TestSupport.h"

using nlohmann::json;

namespace
{
    template <typename T>
    json Save(const char* type, const T& object)
    {
        json saved = {{"Type", type}};
        PresetLoader::SaveValue("physics.json", saved, &object, Reflection::Database::GetTypeByName(type));
        return saved;
    }

    template <typename T>
    void Load(const char* type, const json& saved, T& object)
    {
        PresetLoader::LoadValue("physics.json", saved, &object, Reflection::Database::GetTypeByName(type));
    }

    std::set<std::string> Keys(const json& saved)
    {
        std::set<std::string> keys;
        for (const auto& [key, value] : saved["Data"].items())
            keys.insert(key);
        return keys;
    }
}

TEST(PhysicsJson, ColliderKeysAndRoundTrip)
{
    ECS::Collider collider;
    collider.colliderShape = ECS::Square;
    collider.colliderLayer = ECS::Wall;
    collider.layersToCheck.layersToCheck = ECS::Player | ECS::Enemy;
    collider.length = 2.5f;
    collider.height = 0.5f;
    collider.offset = {4, -3};
    collider.detect = false; // not reflected: never written

    const json saved = Save("Collider", collider);
    EXPECT_EQ(Keys(saved), (std::set<std::string>{"Collider Shape", "Collider Layer", "Layers To Check", "Shape Data",
                                                  "Length Scale", "Height Scale",
                                                  "Offset (from Transform position)"}));
    EXPECT_EQ(saved["Data"]["Collider Shape"]["Data"], "Square");
    EXPECT_EQ(saved["Data"]["Collider Layer"]["Data"], "Wall");
    EXPECT_EQ(saved["Data"]["Layers To Check"]["Data"]["layersToCheck"]["Data"], 12);
    EXPECT_EQ(saved["Data"]["Layers To Check"]["Type"], "Layer Mask");

    ECS::Collider loaded;
    Load("Collider", saved, loaded);
    EXPECT_EQ(loaded.colliderShape, ECS::Square);
    EXPECT_EQ(loaded.colliderLayer, ECS::Wall);
    EXPECT_EQ(loaded.layersToCheck.layersToCheck, 12);
    EXPECT_EQ(loaded.length, 2.5f);
    EXPECT_EQ(loaded.height, 0.5f);
    EXPECT_EQ(loaded.offset, glm::vec2(4, -3));
    EXPECT_EQ(loaded.shapeData, nullptr);
    EXPECT_TRUE(loaded.detect);

    ECS::Collider custom;
    custom.colliderShape = ECS::CustomShape;
    EXPECT_EQ(Save("Collider", custom)["Data"]["Collider Shape"]["Data"], "Custom Shape");
}

TEST(PhysicsJson, ShapeDataSharesOneMagKey)
{
    ECS::ShapeData data;
    data.verticies = {{-1, 0}, {1, 0}, {0, 2}};
    data.magX = 32;
    data.magY = 16;
    const json saved = Save("ShapeData", data);
    EXPECT_EQ(Keys(saved), (std::set<std::string>{"verticies", "mag", "texture"}));
    EXPECT_EQ(saved["Data"]["mag"]["Data"], 16.0);
    EXPECT_EQ(saved["Data"]["verticies"]["Data"].size(), 3u);

    ECS::ShapeData loaded;
    Load("ShapeData", saved, loaded);
    EXPECT_EQ(loaded.magX, 16.0f);
    EXPECT_EQ(loaded.magY, 16.0f);
    EXPECT_EQ(loaded.verticies, data.verticies);
    EXPECT_EQ(loaded.texture, nullptr);
}

TEST(PhysicsJson, PhysicsAndTriggerKeys)
{
    ECS::Physics physics;
    physics.velocity = {1, 2};
    physics.mass = 0.0f;
    physics.gravity = false;
    physics.staticFriction = 0.25f;
    physics.isGrounded = true;
    const json saved = Save("Physics", physics);
    EXPECT_EQ(Keys(saved), (std::set<std::string>{"Velocity", "Acceleration", "Mass", "Gravity",
                                                  "Static Friction Coefficient", "Kinetic Friction Coefficient",
                                                  "Ground Normal"}));
    ECS::Physics loaded;
    Load("Physics", saved, loaded);
    EXPECT_EQ(loaded.velocity, glm::vec2(1, 2));
    EXPECT_EQ(loaded.mass, 0.0f);
    EXPECT_FALSE(loaded.gravity);
    EXPECT_EQ(loaded.staticFriction, 0.25f);
    EXPECT_FALSE(loaded.isGrounded);

    ECS::TriggerComponent trigger;
    trigger.channel = "gate";
    trigger.targetFunction = "Open";
    const json triggerSaved = Save("TriggerComponent", trigger);
    EXPECT_EQ(Keys(triggerSaved), (std::set<std::string>{"channel", "targetFunction"}));
    ECS::TriggerComponent triggerLoaded;
    Load("TriggerComponent", triggerSaved, triggerLoaded);
    EXPECT_EQ(triggerLoaded.channel, "gate");
    EXPECT_EQ(triggerLoaded.targetFunction, "Open");
    EXPECT_FALSE(triggerLoaded.registered);
}

TEST(PhysicsJson, WrongValuesAreSkippedWithAWarning)
{
    json saved = Save("Collider", ECS::Collider{});
    saved["Data"]["Length Scale"]["Data"] = "long";
    saved["Data"]["Collider Shape"]["Data"] = "Hexagon";
    ECS::Collider loaded;
    TestSupport::LogCapture log;
    Load("Collider", saved, loaded);
    EXPECT_EQ(loaded.length, 1.0f);
    EXPECT_FALSE(log.Texts().empty());
}

TEST(PhysicsJson, LayersAndShapesWithoutANameKeepTheirNumber)
{
    const struct
    {
        std::int32_t layer, shape;
        json layerData, shapeData;
    } cases[] = {
        {ECS::Wall, ECS::Square, "Wall", "Square"},
        {ECS::Player | ECS::Enemy, 9, 12, 9},
        {ECS::Player | ECS::Ground | ECS::Trigger, -7, 69, -7},
    };
    for (const auto& c : cases)
    {
        ECS::Collider collider;
        collider.colliderLayer = static_cast<ECS::ColliderLayer>(c.layer);
        collider.colliderShape = static_cast<ECS::Shape>(c.shape);
        const json saved = Save("Collider", collider);
        EXPECT_EQ(saved["Data"]["Collider Layer"]["Data"], c.layerData);
        EXPECT_EQ(saved["Data"]["Collider Shape"]["Data"], c.shapeData);

        ECS::Collider loaded;
        TestSupport::LogCapture log;
        Load("Collider", saved, loaded);
        EXPECT_EQ(loaded.colliderLayer, c.layer);
        EXPECT_EQ(loaded.colliderShape, c.shape);
        EXPECT_TRUE(log.Texts().empty()) << c.layer;
    }

    // Numbers past the stored integer, and numbers with a fraction, are not taken.
    for (const json& bad : {json(4294967296ll), json(2.5), json(-4294967296ll)})
    {
        json saved = Save("Collider", ECS::Collider{});
        saved["Data"]["Collider Layer"]["Data"] = bad;
        ECS::Collider loaded;
        loaded.colliderLayer = ECS::Pickup;
        TestSupport::LogCapture log;
        Load("Collider", saved, loaded);
        EXPECT_EQ(loaded.colliderLayer, ECS::Pickup) << bad;
        EXPECT_FALSE(log.Texts().empty()) << bad;
    }
}
