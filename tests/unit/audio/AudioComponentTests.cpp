/*
 * Pins down what the audio components show to the reflection database, to saved JSON and to the
 * ECS. Objects go through PresetLoader with a type description looked up by name, and the tests
 * read or edit the resulting "Data" object before loading it back. The last test leaves JSON aside
 * and uses the component info's untyped copy and destroy functions, which have to carry the
 * runtime fields that saving leaves out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/PresetLoader.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "audio/ReverbZone.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/reflection/Database.h"

using nlohmann::json;

namespace
{
    // The description is found by the name passed in, not deduced from T, so the name has to be
    // the one T is registered under.
    template <typename T> json Save(const char* type, const T& object)
    {
        json saved = {{"Type", type}};
        PresetLoader::SaveValue("audio.json", saved, &object, Reflection::Database::GetTypeByName(type));
        return saved;
    }

    // Fills an object the caller already made, so each test decides what state the load starts
    // from.
    template <typename T> void Load(const char* type, const json& saved, T& object)
    {
        PresetLoader::LoadValue("audio.json", saved, &object, Reflection::Database::GetTypeByName(type));
    }

    // Keeps the order in which the database lists the properties, so comparing the result fails on
    // a reordering as well as on a rename.
    std::vector<std::string> PropertyNames(const char* type)
    {
        std::vector<std::string> names;
        for (const auto& property : Reflection::Database::GetTypeByName(type).properties)
            names.push_back(property.name);
        return names;
    }
} // namespace

TEST(AudioComponents, ReflectedNamesAndOrder)
{
    // These strings, spaces included, are also the keys under "Data" in the saved form, so
    // renaming one changes where a saved value is found.
    EXPECT_EQ(PropertyNames("AudioSource"),
              (std::vector<std::string>{"Filepath", "Type", "Play", "Stop", "Looping", "Streaming", "Positional",
                                        "Reverb", "Volume", "Volume Range", "Pitch", "Pitch Range", "Speed",
                                        "Speed Range", "Low Pass Filter", "Low Pass Filter Cutoff Frequency",
                                        "High Pass Filter", "High Pass Filter Cutoff Frequency"}));
    EXPECT_EQ(PropertyNames("Audio Listener"), (std::vector<std::string>{"Hearing Distance", "Full Pan Distance"}));
    EXPECT_EQ(PropertyNames("Reverb Zone"),
              (std::vector<std::string>{"Radius", "Intensity", "Preset", "Decay Time", "Early Delay", "Late Delay",
                                        "HF Reference", "HF Decay Ratio", "Diffusion", "Density", "Low Shelf Frequency",
                                        "Low Shelf Gain", "High Cut", "Early Late Mix", "Wet Level"}));
    // The ids are pinned as plain numbers, so any change that renumbers the components fails here.
    EXPECT_EQ(ECS::ComponentId<ECS::AudioListener>(), 9);
    EXPECT_EQ(ECS::ComponentId<ECS::AudioSource>(), 10);
    EXPECT_EQ(ECS::ComponentId<ECS::ReverbZone>(), 11);
    // This name carries the namespace, unlike the "AudioSource" the reflection database uses for
    // the same type.
    EXPECT_EQ(ECS::GetComponentInfo<ECS::AudioSource>().name, "ECS::AudioSource");
}

TEST(AudioComponents, DefaultsAndTheirJsonForm)
{
    const ECS::AudioSource source;
    const json saved = Save("AudioSource", source);
    // As many entries as the reflected name list has; soundHandle and previousFilepath are not
    // among them and so are not saved.
    EXPECT_EQ(saved["Data"].size(), 18u);
    EXPECT_EQ(saved["Data"]["Type"]["Data"], "SFX");
    EXPECT_EQ(saved["Data"]["Filepath"]["Data"], "");
    EXPECT_EQ(saved["Data"]["Positional"]["Data"], true);
    EXPECT_EQ(saved["Data"]["Reverb"]["Data"], true);
    EXPECT_EQ(saved["Data"]["Play"]["Data"], false);
    EXPECT_EQ(saved["Data"]["Volume"]["Data"], 1.0);
    EXPECT_EQ(saved["Data"]["Pitch"]["Data"], 1.0);
    EXPECT_EQ(saved["Data"]["Speed"]["Data"], 1.0);
    EXPECT_EQ(saved["Data"]["Low Pass Filter Cutoff Frequency"]["Data"], 5000.0);
    EXPECT_EQ(saved["Data"]["High Pass Filter Cutoff Frequency"]["Data"], 200.0);
    EXPECT_TRUE(source.soundHandle.empty());
    EXPECT_TRUE(source.previousFilepath.empty());

    ECS::AudioSource loaded;
    // Starts from the complete saved form and changes three values. 0.25 is exact in binary, so it
    // can be compared without a tolerance after becoming a float.
    json changed = saved;
    changed["Data"]["Filepath"]["Data"] = "step";
    changed["Data"]["Looping"]["Data"] = true;
    changed["Data"]["Speed Range"]["Data"] = 0.25;
    Load("AudioSource", changed, loaded);
    EXPECT_EQ(loaded.filepath, "step");
    EXPECT_TRUE(loaded.looping);
    EXPECT_EQ(loaded.speedRange, 0.25f);

    const json listener = Save("Audio Listener", ECS::AudioListener{});
    EXPECT_EQ(listener["Data"]["Hearing Distance"]["Data"], 1000.0);
    EXPECT_EQ(listener["Data"]["Full Pan Distance"]["Data"], 200.0);
}

TEST(AudioComponents, AZoneWithOnlyItsPresetKeepsZerosElsewhere)
{
    ECS::ReverbZone written;
    written.radius = 300.0f;
    written.intensity = 0.5f;
    written.preset = "Cave";
    json saved = Save("Reverb Zone", written);
    const json data = saved["Data"];
    // Cuts the document down to three of the fifteen properties, each with its entry just as it
    // was saved.
    saved["Data"] = {{"Radius", data["Radius"]}, {"Intensity", data["Intensity"]}, {"Preset", data["Preset"]}};
    ECS::ReverbZone fresh;
    Load("Reverb Zone", saved, fresh);
    EXPECT_EQ(fresh.radius, 300.0f);
    EXPECT_EQ(fresh.intensity, 0.5f);
    EXPECT_EQ(fresh.preset, "Cave");
    // Loading does not expand the preset's name into numbers: with "Cave" set, the twelve fields
    // missing from the document are still 0.
    for (float value : {fresh.decayTime, fresh.earlyDelay, fresh.lateDelay, fresh.hfReference, fresh.hfDecayRatio,
                        fresh.diffusion, fresh.density, fresh.lowShelfFrequency, fresh.lowShelfGain, fresh.highCut,
                        fresh.earlyLateMix, fresh.wetLevel})
        EXPECT_EQ(value, 0.0f);
}

TEST(AudioComponents, CopiesKeepTheSoundHandleAndVariations)
{
    ECS::AudioSource source;
    source.filepath = "step";
    source.soundHandle = "7";
    source.previousFilepath = "step";
    source.pitchVariation = 1.1f;
    // Raw bytes, aligned for the component but holding no object yet, so copy has to construct one
    // in place.
    alignas(ECS::AudioSource) unsigned char storage[sizeof(ECS::AudioSource)];
    ECS::GetComponentInfo<ECS::AudioSource>().copy(storage, source);
    auto* copy = reinterpret_cast<ECS::AudioSource*>(storage);
    EXPECT_EQ(copy->soundHandle, "7");
    EXPECT_EQ(copy->previousFilepath, "step");
    EXPECT_EQ(copy->pitchVariation, 1.1f);
    // A byte array runs no destructor for what was built in it, so the strings inside the copy
    // must be destroyed by hand.
    ECS::GetComponentInfo<ECS::AudioSource>().destroy(copy);
}
