/*
 * Checks how script names are shortened for display and which assets the script tab lists, using a
 * content folder made for the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/ScriptTab.h"
#include "unit/assets/ContentFixture.h"

TEST(ScriptTab, NamesLoseTheirLastJsonEnding)
{
    // The cut falls at the last ".json" and takes what follows with it: "a.json.json" keeps its
    // first ending, "x.jsonc" loses the c too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"guard.lua", "guard.lua"}, {"guard.json", "guard"}, {"a.json.json", "a.json"}, {"x.jsonc", "x"}};
    for (const auto& [shorthand, shown] : cases)
        EXPECT_EQ(ScriptTab::DisplayName(shorthand), shown) << shorthand;
}

TEST(ScriptTab, ListsOnlyScriptAssets)
{
    AssetTests::ContentFixture content;
    content.Write("Content/Scripts/Guard.lua", "---@class Guard\nGuard = {}\n");
    content.Write("Content/Scripts/Guard.json", R"({"Type": "Script", "Data": {}})");
    content.Write("Content/Scenes/a.json", R"({"Type": "ScenePreset", "Data": {}})");
    content.StartAssets();
    ScriptTab tab;
    EXPECT_EQ(tab.scriptPaths, std::vector<std::string>{".\\content\\scripts\\guard.json"});
}
