/*
 * Saves perception components to JSON through their reflected type and loads them back, to pin
 * which settings are kept, their order and their defaults. The stimuli are runtime state: they
 * must neither reach the file nor come from it. The last test pins when two stimuli count as the
 * same perception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/PerceptionComponent.h"
#include "assets/PresetLoader.h"
#include "engine/reflection/Database.h"

using nlohmann::json;

namespace
{
    json Save(const ECS::PerceptionComponent& component)
    {
        // The object names its type before SaveValue runs; the tests then find the settings under
        // "Data".
        json saved = {{"Type", "Perception"}};
        PresetLoader::SaveValue("perception.json", saved, &component,
                                Reflection::Database::GetTypeByName("Perception"));
        return saved;
    }

    ECS::Stimulus Make(std::uint64_t instigator, ECS::StimulusType type, const std::string& tag,
                       glm::vec2 location = {0, 0}, float age = 0.0f)
    {
        ECS::Stimulus stimulus;
        stimulus.instigator = EntityID(instigator);
        stimulus.type = type;
        stimulus.tag = tag;
        stimulus.location = location;
        stimulus.age = age;
        return stimulus;
    }
} // namespace

TEST(PerceptionComponent, SavesItsEightSettingsInOrderAndNotItsStimuli)
{
    ECS::PerceptionComponent component;
    // The component holds a stimulus while it is saved, so a list that leaked into the file would
    // show in the size check below.
    component.Stimuli.push_back(Make(1, ECS::SIGHT, ""));
    const json saved = Save(component);

    std::vector<std::string> keys;
    for (const auto& property : Reflection::Database::GetTypeByName("Perception").properties)
        keys.push_back(property.name);
    EXPECT_EQ(keys, (std::vector<std::string>{"HasSight", "SightAngle", "SightDistance", "MaxSightAge",
                                              "LoseSightDistance", "HasHearing", "HearingDistance", "MaxHearingAge"}));
    // This check is fatal because the lookups below read a const json, where asking for a missing
    // key is undefined behaviour.
    ASSERT_EQ(saved["Data"].size(), keys.size()) << saved.dump();
    // The defaults: both senses off.
    EXPECT_EQ(saved["Data"]["HasSight"]["Data"], false);
    EXPECT_EQ(saved["Data"]["SightAngle"]["Data"], 45.0);
    EXPECT_EQ(saved["Data"]["SightDistance"]["Data"], 50.0);
    EXPECT_EQ(saved["Data"]["MaxSightAge"]["Data"], 0.0);
    EXPECT_EQ(saved["Data"]["LoseSightDistance"]["Data"], 100.0);
    EXPECT_EQ(saved["Data"]["HasHearing"]["Data"], false);
    EXPECT_EQ(saved["Data"]["HearingDistance"]["Data"], 100.0);
    EXPECT_EQ(saved["Data"]["MaxHearingAge"]["Data"], 4.0);
    EXPECT_TRUE(ECS::PerceptionComponent().Stimuli.empty());
}

TEST(PerceptionComponent, LoadsSettingsAndStartsWithNoStimuli)
{
    ECS::PerceptionComponent source;
    // SightDistance is left alone, so the loaded component must show its default of 50 beside the
    // changed values.
    source.HasSight = true;
    source.SightAngle = 90.0f;
    source.LoseSightDistance = 300.0f;
    source.HasHearing = true;
    source.MaxHearingAge = 0.5f;
    json saved = Save(source);
    // A hand-written list in the file is no field of the component: it is not read.
    saved["Data"]["Stimuli"] = json::array({1, 2});

    ECS::PerceptionComponent loaded;
    PresetLoader::LoadValue("perception.json", saved, &loaded, Reflection::Database::GetTypeByName("Perception"));
    EXPECT_TRUE(loaded.HasSight);
    EXPECT_EQ(loaded.SightAngle, 90.0f);
    EXPECT_EQ(loaded.SightDistance, 50.0f);
    EXPECT_EQ(loaded.LoseSightDistance, 300.0f);
    EXPECT_TRUE(loaded.HasHearing);
    EXPECT_EQ(loaded.MaxHearingAge, 0.5f);
    EXPECT_TRUE(loaded.Stimuli.empty());
}

TEST(Stimulus, TheSamePerceptionIsInstigatorTypeAndTag)
{
    struct Case
    {
        const char* name;
        ECS::Stimulus other;
        bool same;
    };
    // Place and age are set here so that the first case can differ in just those two and still be
    // the same perception.
    const ECS::Stimulus base = Make(7, ECS::HEARING, "step", {1, 2}, 0.5f);
    // The tag with a byte more is "step" plus a zero byte, built with an explicit length of 5. A
    // comparison that stopped at the first zero would wrongly call the two tags equal.
    const std::vector<Case> cases = {
        {"another place and age", Make(7, ECS::HEARING, "step", {9, 9}, 3.0f), true},
        {"another tag", Make(7, ECS::HEARING, "shout"), false},
        {"a tag with a byte more", Make(7, ECS::HEARING, std::string("step\0", 5)), false},
        {"another type", Make(7, ECS::SIGHT, "step"), false},
        {"another instigator", Make(8, ECS::HEARING, "step"), false},
    };
    ECS::PerceptionComponent component;
    component.Stimuli.push_back(base);
    for (const Case& c : cases)
    {
        EXPECT_EQ(base == c.other, c.same) << c.name;
        // The list lookup must agree with the equality operator in each case, so a change to what
        // identifies a stimulus has to be made in both.
        EXPECT_EQ(component.HasStimulus(c.other.instigator, c.other.type, c.other.tag), c.same) << c.name;
    }
    EXPECT_FALSE(ECS::PerceptionComponent().HasStimulus(base.instigator, base.type, base.tag));
}
