#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneJson.h"
#include "assets/ScenePreset.h"
#include "engine/ecs/EntityManager.h"
#include "scripting/ScriptComponent.h"
#include "engine/LogSystem.h"
#include "unit/scripting/ScriptFixture.h"

namespace
{
    using InstantiateTest = ScriptTests::ScriptFixture;
}

// An archetype instantiated by name starts its script before Instantiate returns.
TEST_F(InstantiateTest, ScriptStartsBeforeInstantiateReturns)
{
    WriteScript("Starter", R"(---@class Starter : Script
Starter = {}
function Starter:onStart() table.insert(Globals.calls, "started") end
function Starter:onUpdate() end
)");
    Write("Content/Archetypes/Spawned.json",
          SceneJson::Archetype("Spawned", {ScriptTests::ScriptComponentJson("starter.json", nullptr)}).dump(4));
    Start();

    const EntityID id = EntityManager::Instantiate("spawned.json");
    ASSERT_TRUE(EntityManager::Active().IsLive(id));
    EXPECT_EQ(Calls(), std::vector<std::string>{"started"});
    EXPECT_TRUE(ScriptOf(id)->started);
}

// A texture's description and an archetype may share a file name (Textures/Crate.json beside
// Archetypes/Crate.json): asked for an archetype, the name takes the one archetype that bears it.
// Every form of name the reference gives works; each failed lookup is logged once.
TEST_F(InstantiateTest, AnArchetypeIsFoundByEveryFormOfItsName)
{
    Write("Content/Archetypes/Crate.json", SceneJson::Archetype("Crate", {SceneJson::Tag("crate")}).dump(4));
    Write("Content/Textures/Crate.json", R"({"Type": "Texture", "Data": {}})");
    Write("Content/Archetypes/Twin.json", SceneJson::Archetype("Twin", {SceneJson::Tag("twin")}).dump(4));
    Write("Content/Archetypes/More/Twin.json", SceneJson::Archetype("Twin", {SceneJson::Tag("twin")}).dump(4));
    Start();

    const struct
    {
        const char* name;
        const char* logged; // nullptr: the entity is made
    } cases[] = {
        {"Crate.json", nullptr},
        {"crate.JSON", nullptr},
        {"Archetypes/Crate.json", nullptr},
        {"Content/Archetypes/Crate.json", nullptr},
        {"./content/archetypes/crate.json", nullptr},
        {".\\content\\archetypes\\crate.json", nullptr},
        {"Archetypes\\Crate.json", nullptr},
        {"Textures\\Crate.json",
         "[Warning]: Cannot instantiate Textures\\Crate.json: it is a Texture file, not an archetype"},
        {"Textures\\Nothing.json",
         "[Warning]: Cannot instantiate Textures\\Nothing.json: no file of that name under Content or EditorAssets"},
        {"", "[Warning]: Cannot instantiate \"\": the name is empty; give an archetype's file name, such as "
             "\"Crate.json\""},
        {"Crate", "[Warning]: Cannot instantiate Crate: no file of that name under Content or EditorAssets; a file's "
                  "name ends in \".json\" (\"Crate.json\")"},
        {"Textures/Crate.json",
         "[Warning]: Cannot instantiate Textures/Crate.json: it is a Texture file, not an archetype"},
        {"Textures/Crate",
         "[Warning]: Cannot instantiate Textures/Crate: Textures/Crate.json is a Texture file, not an "
         "archetype"},
        {"Nothing.json",
         "[Warning]: Cannot instantiate Nothing.json: no file of that name under Content or EditorAssets"},
        {"Twin.json", "[Error]: Shorthand used more than once: Twin.json: 2 files bear that name"},
        {"More/Twin.json", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogMessage("-- case --"); // a fresh newest entry: a repeat of the text below counts on its own entry
        const std::size_t from = LogSystem::Get().impl->GetEntries().size();
        const EntityID id = EntityManager::Instantiate(c.name);
        if (c.logged == nullptr)
        {
            EXPECT_TRUE(EntityManager::Active().IsLive(id));
            continue;
        }
        EXPECT_FALSE(id.IsValid());
        // One line, once: a repeat would raise the entry's count, and another line make another entry.
        std::vector<std::string> texts;
        const auto entries = LogSystem::Get().impl->GetEntries();
        for (std::size_t i = from; i < entries.size(); ++i)
            texts.push_back(entries[i].text + (entries[i].count > 1 ? " x" + std::to_string(entries[i].count) : ""));
        EXPECT_EQ(texts, std::vector<std::string>{c.logged});
    }
}
