/*
 * Checks how a Lua script file becomes a Script asset: its class name, functions, source text and
 * global tables, and the JSON document that ties the asset to its file. The tests write their
 * files first and call Start afterwards, then ask the asset manager for the lower-case .json name
 * of the .lua file. FunctionNames and GlobalNames reduce a loaded script to plain names for the
 * matchers. Import, Save and Load are also called on ScriptLoader directly, to see the document
 * itself.
 */
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "ScriptFixture.h"
#include "assets/AssetManager.h"
#include "scripting/Script.h"
#include "scripting/ScriptLoader.h"
#include "support/TestSupport.h"

using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

namespace ScriptTests
{
    namespace
    {
        using ScriptAssetTest = ScriptFixture;

        // The names come in whatever order the script stores them, so the test compares them
        // without regard to order.
        std::vector<std::string> FunctionNames(const Script& script)
        {
            std::vector<std::string> names;
            for (const auto& f : script.functions)
                names.push_back(f.name);
            return names;
        }

        std::vector<std::string> GlobalNames(const Script& script)
        {
            std::vector<std::string> names;
            for (const auto& [name, table] : script.globalTables)
                names.push_back(name);
            return names;
        }
    }

    TEST_F(ScriptAssetTest, TheClassLineNamesTheClassAndTheFunctionsAreCollected)
    {
        WriteScript("Player", "-- a player\n---@class   Player : Script\nPlayer = {}\n"
                              "function Player:onStart() end\nfunction Player:onUpdate() end\n");
        WriteScript("Dotted", "---@class game.Player : Script\ngame = { Player = {} }\n");
        Start();
        const auto* player = static_cast<Script*>(AssetManager::Get().GetAsset("player.json"));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->name, "Player");
        // The asset is asked for in lower case, but the path keeps the capitals of the file's
        // name.
        EXPECT_EQ(player->scriptFile, ".\\content\\scripts\\Player.lua");
        EXPECT_THAT(FunctionNames(*player), UnorderedElementsAre("onStart", "onUpdate"));
        EXPECT_TRUE(player->GetFunction("onStart").IsFunction());
        // Function lookup is case-sensitive, and a name that is not found gives nil, not an error.
        EXPECT_TRUE(player->GetFunction("onstart").IsNil());
        ASSERT_NE(player->source, nullptr);
        EXPECT_THAT(player->source, HasSubstr("function Player:onStart()"));

        // Import writes the class name up to its last dot.
        json imported;
        ScriptLoader().Import(".\\content\\scripts\\dotted.lua", imported);
        EXPECT_EQ(imported["Data"]["name"]["Data"], "game");
        EXPECT_EQ(static_cast<Script*>(AssetManager::Get().GetAsset("dotted.json"))->name, "game.Player");
    }

    TEST_F(ScriptAssetTest, GlobalTablesAreFoundUnlessTheFileNeedsTheStandardLibraries)
    {
        WriteScript("Both", "---@class Both : Script\nBoth = {}\nHelpers = { x = 1 }\ncount = 3\n");
        WriteScript("Printing", "---@class Printing : Script\nPrinting = {}\nprint('loaded')\n");
        Start();
        const auto* both = static_cast<Script*>(AssetManager::Get().GetAsset("both.json"));
        ASSERT_NE(both, nullptr);
        // count is a global too, but it holds a number and so is not listed.
        EXPECT_THAT(GlobalNames(*both), UnorderedElementsAre("Both", "Helpers"));
        EXPECT_EQ(both->globalTables.at("Helpers")["x"].ToInteger(), 1);
        const auto* printing = static_cast<Script*>(AssetManager::Get().GetAsset("printing.json"));
        ASSERT_NE(printing, nullptr);
        // The print call at the top level is enough to lose the global tables, even Printing,
        // which is assigned before it.
        EXPECT_TRUE(printing->globalTables.empty());
    }

    TEST_F(ScriptAssetTest, AFileThatDoesNotCompileLoadsWithoutFunctionsAndSaysWhy)
    {
        WriteScript("Broken", "---@class Broken : Script\nBroken = {\nfunction Broken:onStart() end\n");
        Start();
        TestSupport::LogCapture log;
        const auto* broken = static_cast<Script*>(AssetManager::Get().GetAsset("broken.json"));
        ASSERT_NE(broken, nullptr);
        // The name is still set although the unclosed brace keeps the file from compiling; the
        // functions are what is lost.
        EXPECT_EQ(broken->name, "Broken");
        EXPECT_TRUE(broken->functions.empty());
        // Said once, by the import: the file is not run again to look for its table.
        const std::vector<std::string> problems = log.ProblemsHolding("");
        ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(log.Texts());
        // Searching with rfind from position 0 can match only at the start, so this is a prefix
        // check. The line number and Lua's own wording after the last colon are left open.
        EXPECT_EQ(problems[0].rfind(
                      "[Error]: Failed to Import Script: .\\content\\scripts\\broken.json\n\tScripts/Broken.lua:", 0),
                  0u)
            << problems[0];
    }

    TEST_F(ScriptAssetTest, CarriageReturnLineEndingsReadLikePlainOnes)
    {
        WriteScript("Windows", "---@class Windows : Script\r\nWindows = {\r\n    ---@serialize\r\n    speed = 5,\r\n}\r\n"
                               "function Windows:onStart() end\r\nfunction Windows:onUpdate() end\r\n");
        Start();
        const auto* script = static_cast<Script*>(AssetManager::Get().GetAsset("windows.json"));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->name, "Windows");
        EXPECT_EQ(script->functions.size(), 2u);
    }

    TEST_F(ScriptAssetTest, SavingAndLoadingTheDocumentKeepsNameAndFile)
    {
        WriteScript("Player", "---@class Player : Script\nPlayer = {}\n");
        Start();
        auto* player = static_cast<Script*>(AssetManager::Get().GetAsset("player.json"));
        ASSERT_NE(player, nullptr);
        json document;
        ScriptLoader loader;
        loader.Save("player.json", document, player);
        Script copy;
        // Load fills the Script it is given and returns that same pointer, so the test keeps
        // ownership of the object.
        ASSERT_EQ(loader.Load("player.json", document, &copy), &copy);
        EXPECT_EQ(copy.name, "Player");
        EXPECT_EQ(copy.scriptFile, player->scriptFile);

        TestSupport::LogCapture log;
        json untouched;
        loader.Save("none", untouched, nullptr);
        // A null script leaves the document as it was, still null, and is reported by a log entry,
        // not an exception.
        EXPECT_TRUE(untouched.is_null());
        EXPECT_TRUE(log.Contains("[Error]: Cannot save a NULL script"));
        // A document without a path string is refused by the asset manager, not half-loaded; the
        // refusal names the member.
        try
        {
            // Data is an empty object here, so the refusal has to name the missing member by its
            // path inside the document.
            loader.Load("x", json{{"Type", "Script"}, {"Data", json::object()}}, &copy);
            ADD_FAILURE() << "a script document without its file loaded";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ(e.what(), "Data.scriptFile: it is missing");
        }
    }
}
