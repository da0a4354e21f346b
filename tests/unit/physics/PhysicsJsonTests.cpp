/*
 * Pins down the JSON that the reflection-driven loader produces for the physics components, and
 * what it accepts when reading it back. An object is turned into a document of nested Type and
 * Data nodes, its member names or leaves are inspected, and the document is then loaded into a
 * newly constructed object whose members are compared. Tests of bad input edit the saved document
 * between those two steps, so the rest of it stays well formed. The last test walks whole
 * documents to check the decimal text of floats.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <set>
#include <string>
#include <vector>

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
    // The type name and T have to agree: the object is passed by address beside a descriptor
    // looked up by name, and nothing here checks that the two belong together.
    template <typename T>
    json SavedJson(const char* type, const T& object)
    {
        // A braced list of pairs that start with strings becomes a JSON object, so this begins as
        // {"Type": type} and the loader adds the Data part to it.
        json saved = {{"Type", type}};
        PresetLoader::SaveValue("physics.json", saved, &object, Reflection::Database::GetTypeByName(type));
        return saved;
    }

    // Works in place: a member whose stored value is refused keeps what the object held before the
    // call, so the object's starting values matter to the tests of bad input.
    template <typename T>
    void Load(const char* type, const json& saved, T& object)
    {
        PresetLoader::LoadValue("physics.json", saved, &object, Reflection::Database::GetTypeByName(type));
    }

    // Returning a set makes a comparison fail on missing and surplus keys alike, while the order
    // in which members were written does not matter.
    std::set<std::string> Keys(const json& saved)
    {
        std::set<std::string> keys;
        // The document must already hold Data, because operator[] on a const json does not insert
        // a missing key and its behaviour is then undefined.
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
    // Player is 4 and Enemy is 8, so the mask is stored as 12, the number expected in the nested
    // layersToCheck node.
    collider.layersToCheck.layersToCheck = ECS::Player | ECS::Enemy;
    collider.length = 2.5f;
    collider.height = 0.5f;
    collider.offset = {4, -3};
    collider.detect = false; // not reflected: never written

    const json saved = SavedJson("Collider", collider);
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
    // No shape data was attached before saving, so the Shape Data key is present in the document
    // and still loads as a null pointer.
    EXPECT_EQ(loaded.shapeData, nullptr);
    // The saved object held false; true is what a new Collider starts with, which shows that
    // loading left the member alone.
    EXPECT_TRUE(loaded.detect);

    ECS::Collider custom;
    // The stored name is the registered text with a space in it, not the C++ identifier.
    custom.colliderShape = ECS::CustomShape;
    EXPECT_EQ(SavedJson("Collider", custom)["Data"]["Collider Shape"]["Data"], "Custom Shape");
}

TEST(PhysicsJson, ShapeDataSharesOneMagKey)
{
    ECS::ShapeData data;
    data.verticies = {{-1, 0}, {1, 0}, {0, 2}};
    // Both extents go under the one key "mag" and the later write stays, so 32 is lost and 16 is
    // stored. Loading hands that 16 to both members: unequal extents do not survive a round trip.
    data.magX = 32;
    data.magY = 16;
    const json saved = SavedJson("ShapeData", data);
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
    // Grounding has no key of its own, so the true set here must come back as the false of a new
    // object.
    physics.isGrounded = true;
    const json saved = SavedJson("Physics", physics);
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
    const json triggerSaved = SavedJson("TriggerComponent", trigger);
    EXPECT_EQ(Keys(triggerSaved), (std::set<std::string>{"channel", "targetFunction"}));
    ECS::TriggerComponent triggerLoaded;
    Load("TriggerComponent", triggerSaved, triggerLoaded);
    EXPECT_EQ(triggerLoaded.channel, "gate");
    EXPECT_EQ(triggerLoaded.targetFunction, "Open");
    EXPECT_FALSE(triggerLoaded.registered);
}

TEST(PhysicsJson, WrongValuesAreSkippedWithAWarning)
{
    json saved = SavedJson("Collider", ECS::Collider{});
    saved["Data"]["Length Scale"]["Data"] = "long";
    saved["Data"]["Collider Shape"]["Data"] = "Hexagon";
    ECS::Collider loaded;
    // Capturing starts after the document was made, so the texts checked below come from loading
    // alone.
    TestSupport::LogCapture log;
    Load("Collider", saved, loaded);
    EXPECT_EQ(loaded.length, 1.0f);
    EXPECT_FALSE(log.Texts().empty());
}

TEST(PhysicsJson, LayersAndShapesWithoutANameKeepTheirNumber)
{
    // Each row pairs a raw layer and shape with the JSON expected for them. Wall has a name and is
    // stored as text; Player | Enemy is 4 + 8 = 12 and Player | Ground | Trigger is 4 + 1 + 64 =
    // 69, which no single layer name covers, so the number itself is stored. Shapes follow the
    // same rule, negative numbers included.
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
        const json saved = SavedJson("Collider", collider);
        EXPECT_EQ(saved["Data"]["Collider Layer"]["Data"], c.layerData);
        EXPECT_EQ(saved["Data"]["Collider Shape"]["Data"], c.shapeData);

        ECS::Collider loaded;
        TestSupport::LogCapture log;
        Load("Collider", saved, loaded);
        EXPECT_EQ(loaded.colliderLayer, c.layer);
        EXPECT_EQ(loaded.colliderShape, c.shape);
        // A number without a name is valid input, so unlike an unknown name it must load without a
        // warning.
        EXPECT_TRUE(log.Texts().empty()) << c.layer;
    }

    // Numbers past the stored integer, and numbers with a fraction, are not taken.
    for (const json& bad : {json(4294967296ll), json(2.5), json(-4294967296ll)})
    {
        json saved = SavedJson("Collider", ECS::Collider{});
        saved["Data"]["Collider Layer"]["Data"] = bad;
        ECS::Collider loaded;
        // A starting layer other than the default exposes a silent conversion: 4294967296 cut to
        // 32 bits would give 0, and 2.5 cut to an integer would give 2.
        loaded.colliderLayer = ECS::Pickup;
        TestSupport::LogCapture log;
        Load("Collider", saved, loaded);
        EXPECT_EQ(loaded.colliderLayer, ECS::Pickup) << bad;
        EXPECT_FALSE(log.Texts().empty()) << bad;
    }
}

// Every float the reflected writer puts into a file, whatever holds it (a member, a vector's
// component, a point of a list, the shape's shared extent), is written as the shortest decimal that
// reads back as that float: 0.3 typed is 0.3 in the file, not 0.30000001192092896.
TEST(PhysicsJson, EveryFloatIsWrittenAsTheShortestDecimalOfItsValue)
{
    // The text of every float leaf of a saved document, with the float it reads back as.
    struct Leaf
    {
        std::string text;
        float value;
    };
    // A lambda cannot name itself, so the recursion goes through a std::function captured by
    // reference. A float node ends the descent; other objects and arrays are searched child by
    // child, which reaches vector components and list points at any depth.
    const std::function<void(const json&, std::vector<Leaf>&)> floats = [&](const json& node, std::vector<Leaf>& out)
    {
        if (node.is_object() && node.contains("Type") && node["Type"] == "float" && node.contains("Data") &&
            node["Data"].is_number())
            out.push_back({node["Data"].dump(), node["Data"].get<float>()});
        else if (node.is_structured())
            for (const json& child : node)
                floats(child, out);
    };

    ECS::Collider collider;
    collider.length = 0.3f;
    collider.height = 1.1f;
    collider.offset = {0.1f, -2.7f};
    ECS::ShapeData shape;
    shape.verticies = {{0.3f, -0.7f}, {-0.45f, 0.123456f}};
    shape.magX = shape.magY = 12.3f;
    ECS::Physics physics;
    physics.mass = 3.4028235e38f;
    physics.velocity = {1e-7f, 16777216.0f};
    // Mass and friction hold the largest finite float and the smallest normal one, where the text
    // needs an exponent.
    physics.staticFriction = 1.17549435e-38f;

    const struct
    {
        const char* kind;
        json saved;
    } cases[] = {
        {"a member and a vector's components", SavedJson("Collider", collider)},
        {"points of a list and the shared extent", SavedJson("ShapeData", shape)},
        {"the float range's ends", SavedJson("Physics", physics)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::vector<Leaf> leaves;
        floats(c.saved, leaves);
        // Without this check a document in which no float node was recognised would pass the loop
        // below without testing anything.
        ASSERT_FALSE(leaves.empty()) << c.saved.dump();
        for (const Leaf& leaf : leaves)
        {
            char shortest[64];
            // Passing a float, not a double, matters: to_chars picks the shortest digits that
            // identify the value within its argument's type. It writes no terminating zero, so the
            // string is built from the returned end pointer.
            const auto end = std::to_chars(shortest, shortest + sizeof shortest, leaf.value).ptr;
            std::string expected(shortest, end);
            // The JSON writer marks a whole number as a float ("40.0") and spells exponents its own way.
            const double asWritten = std::stod(leaf.text);
            EXPECT_EQ(static_cast<float>(asWritten), leaf.value) << leaf.text;
            // Comparing as doubles is the stricter test. The text 0.30000001192092896 also narrows
            // to 0.3f and passes the line above, but as a double it differs from 0.3.
            EXPECT_EQ(asWritten, std::stod(expected)) << leaf.text << " is not " << expected;
        }
    }
    // As the user reads them.
    const std::string text = cases[0].saved.dump() + cases[1].saved.dump();
    // Object keys are dumped in sorted order, so Type follows Data and a comma ends the number.
    // Including that comma keeps "0.1" from being found inside "0.123456".
    for (const char* written : {"0.3", "1.1", "0.1", "-2.7", "-0.7", "-0.45", "0.123456", "12.3"})
        EXPECT_NE(text.find(std::string("\"Data\":") + written + ","), std::string::npos) << written << " in " << text;
    // Long runs of 0 or 9 betray a float widened to double before printing: 0.3f becomes
    // 0.30000001192092896 and -0.7f becomes -0.699999988079071.
    EXPECT_EQ(text.find("0000"), std::string::npos) << text;
    EXPECT_EQ(text.find("9999"), std::string::npos) << text;

    // The loader reads them back as the same floats.
    ECS::ShapeData loaded;
    Load("ShapeData", cases[1].saved, loaded);
    EXPECT_EQ(loaded.verticies, shape.verticies);
    EXPECT_EQ(loaded.magX, 12.3f);
}
