#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/platform/ContentPath.h"
#include "support/TestSupport.h"
#include "unit/assets/SceneJson.h"
#include "unit/scripting/ScriptFixture.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace UnreadKeysTestsLocal
{
    // The editor's saves: references to files that do not read are kept, as the editor keeps them.
    class EditorSaveTest : public ScriptTests::ScriptFixture
    {
    protected:
        void SetUp() override
        {
            ScriptFixture::SetUp();
            AssetManager::Get().KeepUnreadReferences(true);
        }
        void TearDown() override
        {
            AssetManager::Get().KeepUnreadReferences(false);
            ScriptFixture::TearDown();
        }

        fs::path File(const std::string& relative) const { return content->Root() / relative; }
    };

    // The first member of an object whose value is an object (an envelope of a value), or none.
    json* FirstEnvelope(json& data)
    {
        for (auto& [key, value] : data.items())
            if (value.is_object())
                return &value;
        return nullptr;
    }
}
using namespace UnreadKeysTestsLocal;

// Each kind of document the editor saves, indented by its author with two spaces and holding keys of the
// author's own (beside "Type" and "Data", in a member's envelope, a member its type does not have): a save
// of an object that changed keeps every key where it was and the file's indentation, a save of one that
// did not leaves the file byte for byte, and the copy an undo keeps holds the keys too.
TEST_F(EditorSaveTest, EveryKindOfDocumentIsSavedWithItsAuthorsKeysInItsOwnLayout)
{
    const char* kinds[] = {"ScenePreset", "Archetype", "BehaviorTree", "ParticleEmitter", "ShapeData", "ScriptComponent"};
    fs::create_directories(File("Content/Documents"));
    Start();
    AssetManager& assets = AssetManager::Get();
    for (const char* kind : kinds)
    {
        SCOPED_TRACE(kind);
        assets.CreateAsset(".\\Content\\Documents", kind);
        const std::string relative = std::string("Content/Documents/New") + kind + ".json";
        const std::string key = Platform::ToLowerAscii(std::string(".\\content\\documents\\new") + kind + ".json");
        // What a save writes of the object built with its defaults, with the author's keys added.
        json expected = json::parse(Read(relative));
        ASSERT_TRUE(expected["Data"].is_object() && expected["Data"].size() >= 2) << expected.dump();
        expected["Notes"] = "the author's own, beside Type and Data";
        json* envelope = FirstEnvelope(expected["Data"]);
        ASSERT_NE(envelope, nullptr);
        (*envelope)["Notes"] = {{"why", "a key in a member's envelope"}};
        // The file lacks a member: the object read from it differs from what a save writes.
        const std::string lacking = std::prev(expected["Data"].end()).key();
        expected["Data"]["authorsOwn"] = {{"Type", "int"}, {"Data", 7}};
        json authored = expected;
        authored["Data"].erase(lacking);
        Write(relative, authored.dump(2) + "\n");

        TestSupport::LogCapture log;
        ASSERT_TRUE(assets.ReloadAsset(key));
        void* object = assets.GetAsset(key);
        ASSERT_NE(object, nullptr);
        // Each key named once, as the file loads.
        const std::vector<std::string> told = log.ProblemsHolding(key + ": ");
        ASSERT_EQ(told.size(), 3u) << ::testing::PrintToString(log.Texts());
        for (const std::string& line : told)
            EXPECT_NE(line.find("; the file keeps it"), std::string::npos) << line;
        EXPECT_EQ(json::parse(assets.DocumentText(kind, key, object)), expected);

        ASSERT_TRUE(assets.SaveAsset(kind, key, object));
        EXPECT_EQ(Read(relative), expected.dump(2) + "\n");
        // Saved again, the file holds the object already: it is not written.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(File(relative), old);
        ASSERT_TRUE(assets.SaveAsset(kind, key, object));
        EXPECT_EQ(fs::last_write_time(File(relative)), old);
        EXPECT_EQ(Read(relative), expected.dump(2) + "\n");
        EXPECT_EQ(log.ProblemsHolding(key + ": ").size(), 3u) << ::testing::PrintToString(log.Texts());
    }
}

// A key of the author's inside an element of a list (an entity, one of its components) stays with that
// element when others are added, removed or renamed, and the element is told by its type and name, or by
// its place where nothing else in the list changed. Where it cannot be told, or is gone, the save is
// refused with one line naming the file and the key, and the file keeps every byte.
TEST_F(EditorSaveTest, AKeyInAListStaysWithItsElementOrTheSaveIsRefused)
{
    const std::string relative = "Content/Scenes/Keys.json";
    const std::string key = ".\\content\\scenes\\keys.json";
    const auto scene = [](const std::vector<std::string>& names)
    {
        std::vector<json> entities;
        for (const std::string& name : names)
            entities.push_back(SceneJson::Archetype(name, {SceneJson::Transform(1, 2), SceneJson::Tag(name)}));
        return SceneJson::Scene(entities);
    };
    const auto entities = [](ECS::ScenePreset& preset) -> std::vector<ECS::Archetype>& { return preset.entities; };
    const struct
    {
        const char* change;
        std::vector<std::string> names; // of the file's entities; the keys are in the one at `noted`
        std::size_t noted;
        std::function<void(ECS::ScenePreset&)> edit;
        int at; // where the keys are after the save; -1: the save is refused
    } cases[] = {
        {"one before it removed", {"A", "B", "C"}, 1, [&](ECS::ScenePreset& s) { entities(s).erase(entities(s).begin()); }, 0},
        {"one added after it", {"A", "B"}, 1, [&](ECS::ScenePreset& s) { entities(s).push_back(entities(s)[0]); }, 1},
        {"itself renamed", {"A", "B", "C"}, 1, [&](ECS::ScenePreset& s) { entities(s)[1].name = "Bee"; }, 1},
        {"itself removed", {"A", "B", "C"}, 1, [&](ECS::ScenePreset& s) { entities(s).erase(entities(s).begin() + 1); }, -1},
        {"one of two alike, one before it removed", {"A", "B", "B"}, 2,
         [&](ECS::ScenePreset& s) { entities(s).erase(entities(s).begin()); }, -1},
        {"renamed, with another renamed too", {"A", "B", "C"}, 1,
         [&](ECS::ScenePreset& s)
         {
             entities(s)[1].name = "Bee";
             entities(s)[2].name = "Sea";
         },
         -1},
    };
    Start();
    AssetManager& assets = AssetManager::Get();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        json document = scene(c.names);
        json& entity = document["Data"]["entities"]["Data"][c.noted];
        entity["Notes"] = "in the entity";
        entity["Data"]["components"]["Data"][0]["Notes"] = "in its Transform";
        const std::string text = document.dump(2);
        Write(relative, text);
        ASSERT_TRUE(assets.ReloadAsset(key));
        auto* preset = static_cast<ECS::ScenePreset*>(assets.GetAsset(key));
        ASSERT_NE(preset, nullptr);
        c.edit(*preset);

        TestSupport::LogCapture log;
        const bool saved = assets.SaveAsset("ScenePreset", key, preset);
        ASSERT_EQ(saved, c.at >= 0);
        if (!saved)
        {
            EXPECT_EQ(Read(relative), text);
            const std::vector<std::string> told = log.ProblemsHolding(key);
            ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(log.Texts());
            EXPECT_EQ(told[0].rfind("[Error]: Save Failed: " + key + ": entities[" + std::to_string(c.noted) + "] (\"" +
                                        c.names[c.noted] + "\").",
                                    0),
                      0u)
                << told[0];
            EXPECT_NE(told[0].find("the file is left as it was"), std::string::npos) << told[0];
            continue;
        }
        const json written = json::parse(Read(relative));
        EXPECT_EQ(Read(relative), written.dump(2));
        const json& list = written["Data"]["entities"]["Data"];
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const bool here = static_cast<int>(i) == c.at;
            EXPECT_EQ(list[i].contains("Notes"), here) << i;
            EXPECT_EQ(list[i]["Data"]["components"]["Data"][0].contains("Notes"), here) << i;
        }
        EXPECT_EQ(list[c.at]["Notes"], "in the entity");
        EXPECT_EQ(list[c.at]["Data"]["components"]["Data"][0]["Notes"], "in its Transform");
        // The keys are where the save put them: a later save finds them there.
        preset->entities.push_back(preset->entities[0]);
        preset->entities.back().name = "Later";
        ASSERT_TRUE(assets.SaveAsset("ScenePreset", key, preset));
        EXPECT_EQ(json::parse(Read(relative))["Data"]["entities"]["Data"][c.at]["Notes"], "in the entity");
    }
}
