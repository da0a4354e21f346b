/*
 * Feeds text lines to a running console and compares the exact log entries, and the state left in
 * the world, the assets, the scenes, the input bindings and the audio hooks. The shared fixture
 * writes a small set of assets and one script to disk, starts the systems on them and only then
 * begins capturing the log. Tests then drive the console through Line, or through Typed where the
 * input field or letter case matters, and read the outcome with NewlyLogged, which hands over what
 * was logged since its last call. The log folds a repeated entry into the one before it, so
 * expected counts depend on neighbouring lines differing. The engine and scene system are reached
 * through global access, so several tests put back the current scene, exit status or time limit
 * they changed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "ConsoleFixture.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "debug/ConsoleCommands.h"
#include "debug/ConsoleLua.h"
#include "debug/KeyNames.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "physics/PhysicsSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/CallTimeLimit.h"
#include "support/LuaLibraries.h"
#include "unit/assets/SceneJson.h"

using Words = std::vector<std::string>;

namespace
{
    // Each function serves one kind of check. onJump appends to Globals.calls, so a test must
    // create that table before firing it, and the height in the text shows which value the entity
    // held. explode raises with level 0, which leaves out the source position, so the log reads
    // exactly "boom". leave ends with status 3, which differs from the 4 that console lines pass
    // to os.exit directly.
    const char* Jumper = R"(---@class Jumper : Script
Jumper = { height = 1 }
function Jumper:onStart() end
function Jumper:onUpdate() end
function Jumper:onJump() table.insert(Globals.calls, "jump " .. self.height) end
function Jumper:explode() error("boom", 0) end
function Jumper:leave() os.exit(3) end
)";

    // The view names no component types, so entities count whether or not they have a transform, a
    // tag or a script. Tests use the size of the result to show that a refused spawn made nothing.
    std::vector<EntityID> LiveEntityIds()
    {
        std::vector<EntityID> live;
        for (EntityID id : ECS::View<>(EntityManager::Active()))
            live.push_back(id);
        return live;
    }
}

// Fixture for the command tests: a started console over a project with two archetypes, one scene
// and the Jumper script. A test that needs further files has to register them itself, because the
// assets are already started by the time its body runs.
class ConsoleCommandsTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        using namespace SceneJson;
        // The two archetypes differ on purpose: Crate has a transform that coordinates can move,
        // Ghost has none, so spawning it with coordinates has nothing to place. The files are
        // written before Start; one written later stays unknown until it is passed to
        // AssetDatabase::AddFile, as later tests do.
        Write("Content/Archetypes/Crate.json", Archetype("Crate", {Transform(0, 0), Tag("Box")}).dump());
        Write("Content/Archetypes/Ghost.json", Archetype("Ghost", {Tag("Spirit")}).dump());
        Write("Content/Scenes/Level1.json", Scene({Archetype("A", {Transform(1, 0)})}).dump());
        WriteScript("Jumper", Jumper);
        Start();
        StartCapture(); // what the start-up of the assets logs is not the commands'
    }

    // Makes an entity that carries the Jumper script and then gives it a tag, which is how the
    // fire and lua commands find their targets. The script is not started here: a test calls
    // ScriptingSystem's PreUpdate afterwards, and fire only reaches started scripts.
    EntityID Tagged(const std::string& name, const std::string& tag)
    {
        const EntityID id = AddScripted(name, "Jumper");
        EntityManager::AddComponent<ECS::Tag>(EntityManager::Active(), id)->text = tag;
        return id;
    }
};

TEST_F(ConsoleCommandsTest, KillQuitsOrDestroysTheEntityWithThatId)
{
    // The whole id: index in the high half, version in the low half; hexadecimal or decimal.
    EXPECT_EQ(EntityID::Make(1, 0).Id, 4294967296ull);
    EntityManager& world = EntityManager::Active();
    const EntityID first = world.CreateEntity();
    const EntityID second = world.CreateEntity();
    // The longest line is 7 characters of "kill 0x", 16 hexadecimal digits and the terminator, 24
    // in all, so 32 is enough. The cast makes the argument match %llx whatever integer type the id
    // uses.
    char hex[32];
    std::snprintf(hex, sizeof hex, "kill 0x%llx", static_cast<unsigned long long>(second.Id));
    Line(hex);
    EXPECT_FALSE(world.IsLive(second));
    const EntityID again = world.CreateEntity();
    Line("kill " + std::to_string(again.Id));
    EXPECT_FALSE(world.IsLive(again));

    // Not a number: refused with a warning, entity 0 stays.
    Line("kill zero");
    // The whole word has to be a number. A parse that stopped at the first letter would read 5
    // here and go after the wrong entity.
    Line("kill 5x");
    Line("kill  0"); // an empty first word does nothing
    EXPECT_TRUE(world.IsLive(first));
    // The list is compared as a whole, so it also proves that the line with the empty word logged
    // nothing.
    EXPECT_EQ(Logged(), (Words{"[Message]: \"kill\": entity " + std::to_string(second.Id) + " destroyed",
                               "[Message]: \"kill\": entity " + std::to_string(again.Id) + " destroyed",
                               "[Warning]: Cannot kill \"zero\": it is not an entity id.",
                               "[Warning]: Cannot kill \"5x\": it is not an entity id."}));
    // Checked before the bare "kill", since the same command with no word ends the game: none of
    // the refused words above may fall through to that meaning.
    EXPECT_FALSE(Engine::IsQuitting());
    Typed("kill");
    EXPECT_TRUE(Engine::IsQuitting());
}

TEST_F(ConsoleCommandsTest, LoadSwitchAndReloadReachTheAssetsAndScenes)
{
    AssetManager& assets = AssetManager::Get();
    Line("load Crate.json Ghost.json");
    // Records are looked up by the lower-case path with backslashes, whatever case the file name
    // had on the console line.
    EXPECT_NE(assets.FindRecord(".\\content\\archetypes\\crate.json"), nullptr);
    EXPECT_NE(assets.FindRecord(".\\content\\archetypes\\ghost.json"), nullptr);

    SceneSystem& scenes = SceneSystem::Get();
    Line("switch Nowhere");
    EXPECT_TRUE(scenes.PendingSwitches().empty());
    Line("switch Level1");
    ASSERT_EQ(scenes.PendingSwitches().size(), 1u);
    // A switch is only queued by the command; PostUpdate carries it out. The current scene then
    // holds the lower-case file name with its extension, so "Level1" becomes "level1.json", and
    // that is also the name a reload queues.
    scenes.PostUpdate();
    EXPECT_EQ(scenes.currentScene, "level1.json");

    Line("reload");
    EXPECT_TRUE(scenes.PendingSwitches().empty());
    Line("reload scene");
    // Has to be an assertion that stops the test: front() on an empty queue on the next line would
    // be undefined.
    ASSERT_EQ(scenes.PendingSwitches().size(), 1u);
    EXPECT_EQ(scenes.PendingSwitches().front(), "level1.json");
    scenes.PostUpdate();
    // Clears only the name and leaves the scene itself loaded. That is why the last line of the
    // test can still unload "level1" and expect success.
    scenes.currentScene.clear();
    Line("reload scene"); // no current scene: nothing (and said)
    EXPECT_TRUE(scenes.PendingSwitches().empty());
    EXPECT_TRUE(scenes.UnloadScene("level1")); // the scene system outlives the test
}

// Follows the count of entities through good and bad spawns. The first three successes give three
// entities, the failed coordinate still leaves a fourth, and the last two lines bring the total to
// six.
TEST_F(ConsoleCommandsTest, SpawnPlacesANewEntityFromAnArchetype)
{
    EntityManager& world = EntityManager::Active();
    // The named entities and their positions ("-" without a transform), in any order.
    const auto spawned = [&world] {
        // A multiset rather than a set, so that two crates with the same name and position would
        // still count as two.
        std::multiset<std::string> found;
        for (EntityID id : LiveEntityIds())
        {
            const auto* transform = EntityGetComponent<ECS::Transform>(world, id);
            const glm::vec3 p = transform ? transform->position : glm::vec3(-1);
            // Positions are multiplied by ten and cut to whole numbers, which keeps one decimal
            // without comparing float text: 40 and -12.5 become 400 and -125. The name component
            // is read without a check, so every live entity in this test must have a name.
            found.insert(EntityGetComponent<ECS::NameComponent>(world, id)->name + " " +
                         (transform ? std::to_string(int(p.x * 10)) + "," + std::to_string(int(p.y * 10)) + "," +
                                          std::to_string(int(p.z * 10))
                                    : "-"));
        }
        return found;
    };
    Line("spawn Crate.json 40 -12.5");
    // The last figure is z times ten: an entity placed by coordinates ends at z 1, while the one
    // below that keeps the archetype's position reads 0,0,0.
    EXPECT_EQ(spawned(), (std::multiset<std::string>{"Crate 400,-125,10"}));

    Line("spawn Crate.json 7");   // no y: stays where the archetype puts it
    Line("spawn Ghost.json 3 4"); // no transform: nothing to place
    Line("spawn Level1.json");    // not an archetype
    Line("spawn Nothing.json");
    Line("spawn");
    // Still three entities after five more lines: the scene file, the unknown file and the missing
    // name each made none.
    EXPECT_EQ(spawned(), (std::multiset<std::string>{"Crate 400,-125,10", "Crate 0,0,0", "Ghost -"}));

    // A bad coordinate fails after the entity exists.
    Typed("spawn Crate.json 1 up");
    EXPECT_EQ(LiveEntityIds().size(), 4u);
    EXPECT_EQ(Logged().back(), "[Error]: invalid stof argument");
    // A typed line that fails stays in the input field, unlike one that succeeds, which empties
    // it.
    EXPECT_EQ(console->input, "spawn Crate.json 1 up");

    // A texture's description of the same name does not hide the archetype; a folder/name works too.
    Write("Content/Textures/Crate.json", R"({"Type": "Texture", "Data": {}})");
    // The file was written after the start, so it has to be added by hand, under the lower-case
    // key with backslashes. From here on "crate.json" names two files, and spawn must pick the
    // archetype.
    AssetDatabase::Get().AddFile(".\\content\\textures\\crate.json");
    Line("spawn crate.json 5 6");
    Line("spawn Archetypes/Ghost.json");
    EXPECT_EQ(LiveEntityIds().size(), 6u) << ::testing::PrintToString(Logged());
}

// What a script, the console or a loaded file gets wrong is said in one line that names it; what is
// no fault (an os.exit typed in the console, as a script's own) is not logged at all.
TEST_F(ConsoleCommandsTest, EachMistakeIsSaidOnceByNameAndAnExitIsNoError)
{
    Write("Content/Textures/Stone.json", R"({"Type": "Texture", "Data": {}})");
    Write("Content/Textures/Stone.png", "not read");
    // A compiled chunk where Lua text belongs: the scripts load text only.
    Write("Content/Scripts/Compiled.lua", std::string("\x1bLua\x54\x00\x19\x93\r\n\x1a\n", 12));
    Write("Content/Scripts/Compiled.json",
          R"({"Type": "Script", "Data": {"name": {"Data": "Compiled"},
              "scriptFile": {"Data": ".\\content\\scripts\\compiled.lua"}}})");
    // Both halves of each asset are registered, the description and the raw file, because the
    // cases expect different refusals for them: Stone.json is "a Texture file", Stone.png "a raw
    // file".
    for (const char* key : {".\\content\\textures\\stone.json", ".\\content\\textures\\stone.png",
                            ".\\content\\scripts\\compiled.lua", ".\\content\\scripts\\compiled.json"})
        AssetDatabase::Get().AddFile(key);
    // One entity with a started script, so that the os.exit lines have something to run on and
    // "fire Player missing" fails for lack of the function rather than for lack of an entity.
    Tagged("p", "Player");
    ScriptingSystem::Get().PreUpdate();
    const std::size_t entities = LiveEntityIds().size();

    // These helpers only wrap the text in a function to be called later by the loop. The text is
    // captured by value, since the temporary string it came from is gone by then.
    const auto lua = [](const std::string& code) { return [code] { Run(code); }; };
    const auto line = [this](const std::string& text) { return [this, text] { Line(text); }; };
    // Run while a scene is current (the console's lines after the start).
    const auto inScene = [](std::function<void()> run)
    {
        return [run]
        {
            // Only the name is set; no scene is loaded. It is enough to get the wording used while
            // a scene is current, and clearing it afterwards matters to the config.cfg case, which
            // expects the wording for no scene.
            SceneSystem::Get().currentScene = "level1.json";
            run();
            SceneSystem::Get().currentScene.clear();
        };
    };
    // Builds the shared form of the usage warnings. With "switch", "a scene's name" and "switch
    // cellar" it gives: "switch" needs a scene's name, for example "switch cellar".
    const auto usage = [](const std::string& command, const std::string& needs, const std::string& example)
    { return "\"" + command + "\" needs " + needs + ", for example \"" + example + "\""; };
    const std::string empty = "the name is empty; give an archetype's file name, such as \"Crate.json\"";
    // The cases share one world and run in order, and some depend on it. The backslashed crate
    // name is the first to load that archetype, so it expects the "Loaded" message; a case that
    // loaded it earlier would take that message away. The two exit cases expect no log entries at
    // all, and the second one's status, 3, is what the check after the loop finds.
    const struct
    {
        std::string what;
        std::function<void()> run;
        Words logged;
    } cases[] = {
        {"Instantiate(\"\")", lua("EntityManager.Instantiate('')"), {"[Warning]: Cannot instantiate \"\": " + empty}},
        {"InstantiateAt(\"\", v)", lua("EntityManager.InstantiateAt('', vec3(1, 2, 0))"),
         {"[Warning]: Cannot instantiate \"\": " + empty}},
        {"spawn", line("spawn"), {"[Warning]: Cannot spawn \"\": " + empty}},
        // Whichever way a name misses an archetype, one warning of one form says how.
        {"spawn a texture's description", line("spawn Stone.json 1 2"),
         {"[Warning]: Cannot spawn Stone.json: it is a Texture file, not an archetype"}},
        {"spawn a texture's description by its path", line("spawn Textures/Stone.json"),
         {"[Warning]: Cannot spawn Textures/Stone.json: it is a Texture file, not an archetype"}},
        {"spawn a texture's description without .json", line("spawn Textures/Stone"),
         {"[Warning]: Cannot spawn Textures/Stone: Textures/Stone.json is a Texture file, not an archetype"}},
        {"spawn a texture", line("spawn Stone.png"),
         {"[Warning]: Cannot spawn Stone.png: it is a raw file, not an archetype"}},
        {"spawn an archetype without .json", line("spawn Crate"),
         {"[Warning]: Cannot spawn Crate: no file of that name under Content or EditorAssets; a file's name ends in "
          "\".json\" (\"Crate.json\")"}},
        {"spawn no file", line("spawn Nothing.json"),
         {"[Warning]: Cannot spawn Nothing.json: no file of that name under Content or EditorAssets"}},
        {"a folder/name with backslashes", lua("EntityManager.Instantiate('Archetypes\\\\Crate.json')"),
         {"[Message]: Loaded: .\\content\\archetypes\\crate.json"}},
        {"a folder/name with backslashes of no file", lua("EntityManager.Instantiate('Archetypes\\\\Nothing.json')"),
         {"[Warning]: Cannot instantiate Archetypes\\Nothing.json: no file of that name under Content or "
          "EditorAssets"}},
        // A command short of words says what it needs, rather than doing nothing without a word.
        {"switch", line("switch"), {"[Warning]: " + usage("switch", "a scene's name", "switch cellar")}},
        {"fire", line("fire"), {"[Warning]: " + usage("fire", "a tag and a function name", "fire Player onStart")}},
        {"fire with a tag only", line("fire Player"),
         {"[Warning]: " + usage("fire", "a tag and a function name", "fire Player onStart")}},
        {"fire with a word too many", line("fire Player onJump more"),
         {"[Warning]: " + usage("fire", "a tag and a function name", "fire Player onStart")}},
        {"load", line("load"), {"[Warning]: " + usage("load", "one or more asset names", "load cellar.json")}},
        {"run", line("run"), {"[Warning]: " + usage("run", "one file name under Content", "run config.cfg")}},
        {"reload", line("reload"),
         {"[Warning]: " + usage("reload", "\"scene\" or an asset's name", "reload torch.json")}},
        {"bind", line("bind KEY_J"), {"[Warning]: " + usage("bind", "a key name and an action", "bind KEY_J jump")}},
        {"bindcmd", line("bindcmd KEY_F5"),
         {"[Warning]: " + usage("bindcmd", "a key name and a console line", "bindcmd KEY_F5 reload scene")}},
        {"bindsound", line("bindsound chime"),
         {"[Warning]: " + usage("bindsound", "a handle and a sound file",
                                "bindsound chime Content/RawAssets/SFX/chime.ogg")}},
        {"bindmusic", line("bindmusic"),
         {"[Warning]: " + usage("bindmusic", "a handle and a music file",
                                "bindmusic theme Content/RawAssets/Music/ashen_theme.ogg")}},
        {"log", line("log"), {"[Warning]: " + usage("log", "text, or \"var\" and a variable's name", "log hello")}},
        // A command that did nothing says so, and no line says it did something.
        {"reload scene with no scene loaded",
         line("reload scene"),
         {"[Warning]: \"reload\" did nothing: no scene is loaded"}},
        {"run a file that is not there",
         line("run missing.cfg"),
         {"[Warning]: Cannot run \"missing.cfg\": No such file or directory."}},
        {"run a folder", line("run Scripts"), {"[Warning]: Cannot run \"Scripts\": Is a directory."}},
        {"log var", line("log var"), {"[Warning]: " + usage("var", "a variable's name", "log var gravity")}},
        {"lua", line("lua"), {"[Warning]: " + usage("lua", "a tag and Lua code", "lua Player e.speed = 4")}},
        {"set", line("set"), {"[Warning]: " + usage("set", "a name and a value, or \"help\"", "set timescale 0.5")}},
        {"play", line("play"),
         {"[Warning]: " + usage("play", "a loaded sound's handle, or \"help\"", "play chime 0 0.5")}},
        // A name that matches nothing says so.
        {"lua on a tag no entity bears", inScene(line("lua Nobody print(1)")),
         {"[Warning]: \"lua\" did nothing: no entity with a script is tagged \"Nobody\""}},
        {"fire on a tag no entity bears", inScene(line("fire Nobody onJump")),
         {"[Warning]: \"fire\" did nothing: no entity with a script is tagged \"Nobody\""}},
        {"fire a function no script has", inScene(line("fire Player missing")),
         {"[Warning]: \"fire\" did nothing: no started script of an entity tagged \"Player\" has a function "
          "\"missing\""}},
        {"lua in config.cfg, before the first scene",
         [this]
         {
             // No entity bears the tag Hero, and no scene is current, so the warning adds the
             // explanation about config.cfg. It comes before "Run config.cfg" because the file's
             // lines run first and the file is reported afterwards.
             Write("Content/config.cfg", "lua Hero e.speed = 4\n");
             console->RunFile("config.cfg");
         },
         {"[Warning]: \"lua\" did nothing: no entity is tagged \"Hero\" yet, since no scene is loaded (config.cfg "
          "runs before the first scene)",
          "[Message]: Run config.cfg"}},
        // The console's os.exit is the game's, as a script's is: the game ends with the status.
        {"os.exit from a console line", line("lua Player os.exit(4)"), {}},
        {"os.exit in a script's function a console line calls", line("lua Player e:leave()"), {}},
        {"a compiled script", [] { AssetManager::Get().GetAsset("Compiled.json"); },
         {"[Error]: Failed to Import Script: .\\content\\scripts\\compiled.json\n\t"
          "Scripts/Compiled.lua: attempt to load a binary chunk (mode is 't')",
          "[Message]: Loaded: Compiled.json"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogMessage("-- case --"); // a repeat of the line before is no new entry
        // Drops the marker just logged, and anything left from the case before, so that the
        // comparison below sees only what this case's run adds.
        NewlyLogged();
        c.run();
        EXPECT_EQ(NewlyLogged(), c.logged);
    }
    // The backslashed name made its crate; the exits asked the engine to end with their status.
    EXPECT_EQ(LiveEntityIds().size(), entities + 1);
    EXPECT_TRUE(Engine::IsQuitting());
    // The table ran exit 4 and then exit 3, so only the later status is left here. That is why
    // status 4 gets its own run below, after a reset to 0.
    EXPECT_EQ(Engine::ExitStatus(), 3);
    Engine::QuitWithStatus(0);
    Line("lua Player os.exit(4)");
    EXPECT_EQ(Engine::ExitStatus(), 4);
    Engine::QuitWithStatus(0);
}

// Two entities are tagged Player and one Enemy, all with the same script, so a call that reached
// the wrong tag would show up as a third entry in Globals.calls.
TEST_F(ConsoleCommandsTest, FireAndLuaReachTaggedScriptsOnly)
{
    Tagged("a", "Player");
    Tagged("b", "Enemy");
    const EntityID c = Tagged("c", "Player");
    ScriptingSystem::Get().PreUpdate(); // starts the scripts
    Run("Globals.calls = {}");
    NewlyLogged();
    SceneSystem::Get().currentScene = "level1.json"; // the entities are a scene's

    // Runs once for each Player entity, and each has its own height: both go from 1 to 2. If they
    // shared one value, the two runs would raise it to 3 and both jumps would say so.
    Line("lua Player e.height = e.height + 1");
    Line("fire Player onJump");
    Line("fire Player");            // wrong count
    Line("fire Player onJump more"); // wrong count
    Line("fire Nobody onJump");
    Line("fire Player missing");
    EXPECT_EQ(Calls(), (Words{"jump 2", "jump 2"}));
    // Each line that did nothing says why.
    const Words said = NewlyLogged();
    // Six lines give five entries, because the two with a wrong word count log the same text one
    // after the other and the second only raises the count of the first.
    ASSERT_EQ(said.size(), 5u) << ::testing::PrintToString(said); // a repeat only counts on its entry
    // The two spaces before "on" are expected: the command puts the code back together from its
    // words with a space after each, including the last.
    EXPECT_EQ(said[0], "[Message]: Ran Lua Code: e.height = e.height + 1  on Entity: Player");
    EXPECT_EQ(said[1], "[Message]: Called onJump on 2 entities tagged \"Player\"");
    EXPECT_EQ(said[2].find("[Warning]: \"fire\" needs a tag and a function name"), 0u) << said[2];
    EXPECT_EQ(said[3].find("[Warning]: \"fire\" did nothing: no entity with a script is tagged \"Nobody\""), 0u)
        << said[3];
    EXPECT_EQ(said[4], "[Warning]: \"fire\" did nothing: no started script of an entity tagged \"Player\" has a "
                       "function \"missing\"");
    // Typed: the command in any letter case, the function named as written.
    Run("Globals.calls = {}");
    // The command word matches in any case, but onJump must arrive unchanged, because Lua names
    // are case-sensitive.
    Typed("Fire Player onJump");
    EXPECT_EQ(Calls(), (Words{"jump 2", "jump 2"}));

    // A Lua error in a fired function ends the command, logged; the console goes on.
    Typed("fire Player explode");
    EXPECT_EQ(NewlyLogged().back(), "[Error]: boom");
    EXPECT_EQ(console->input, "fire Player explode");

    // Lua from the console cannot reach the system.
    Line("lua Player e.height = os.time() > 0 and 5 or 0");
    // The line before this one succeeds and sets height to 5, which shows that os.time is
    // available. From here the four lines try os.execute, io, os through _G and the metatable of
    // the environment, and each must end in a Lua error.
    Line("lua Player os.execute('true')");
    Line("lua Player io.open('x', 'w')");
    Line("lua Player _G.os.execute('true')");
    Line("lua Player getmetatable(_ENV).__newindex('x', 1)");
    // Both tagged entities log the same lines, which the log counts as repeats.
    const Words log = NewlyLogged();
    // Five lines on two entities make ten runs, and each pair folds into one entry.
    ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "[Message]: Ran Lua Code: e.height = os.time() > 0 and 5 or 0  on Entity: Player");
    // Starts at 1 because entry 0 is the os.time line, which is meant to work. Only the beginning
    // of each error is compared, so the rest of Lua's wording may differ.
    for (std::size_t i = 1; i < log.size(); ++i)
        EXPECT_EQ(log[i].find("[Error]: Lua Error: console [string"), 0u) << log[i];
    EXPECT_EQ(Eval("Globals.calls").Length(), 2);
    Run("Globals.calls = {}");
    Line("fire Player onJump");
    // The 5 proves that the os.time line took effect on both entities and that none of the refused
    // lines after it disturbed the scripts.
    EXPECT_EQ(Calls(), (Words{"jump 5", "jump 5"}));
    SceneSystem::Get().currentScene.clear();
    (void)c;
}

TEST_F(ConsoleCommandsTest, LuaThatNeverEndsIsStoppedAndTheConsoleGoesOn)
{
    // The limit is reached through static functions and applies beyond this console, so the old
    // value is kept for the last line to restore.
    const auto limit = luabridge::CallTimeLimit::Limit();
    // Short, so that the endless loops below cost little time. The messages give it in seconds: 50
    // ms reads 0.05 s.
    luabridge::CallTimeLimit::SetLimit(std::chrono::milliseconds(50));
    Tagged("a", "Player");
    ScriptingSystem::Get().PreUpdate();
    NewlyLogged();
    Line("lua Player while true do end");
    const Words log = NewlyLogged();
    // Only one entity is tagged Player, so the stopped loop gives a single entry. The next line
    // uses the same entity to show that it still runs code after being stopped.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("console ran past the time limit of 0.05 s and was stopped"), std::string::npos) << log[0];
    Line("lua Player e.height = 3");
    EXPECT_EQ(NewlyLogged(), (Words{"[Message]: Ran Lua Code: e.height = 3  on Entity: Player"}));

    // The value is set; showing it runs a __tostring that never ends, which is stopped and said.
    Line("set y setmetatable({},{__tostring=function()repeat;until(false)end})");
    const Words shown = NewlyLogged();
    // Two entries: the stopped __tostring, then the report of the assignment, which falls back on
    // the plain "table: 0x" form. The address differs from run to run, so only the text before it
    // is compared.
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].find("[Error]: Lua Error: console "), 0u) << shown[0];
    EXPECT_NE(shown[0].find("console ran past the time limit of 0.05 s and was stopped"), std::string::npos);
    EXPECT_EQ(shown[1].find("[Message]: defined y = table: 0x"), 0u) << shown[1];
    EXPECT_EQ(Eval("type(Globals.y)").ToString(), "table");
    luabridge::CallTimeLimit::SetLimit(limit);
}

// Covers the built-in variables, which check their values, and the names a line defines itself,
// whose values are Lua expressions stored in Globals.
TEST_F(ConsoleCommandsTest, SetAndLogVarReadAndWriteTheConsoleVariables)
{
    struct Case
    {
        const char* line;
        Words logged;
    };
    // Builds the warning for a refused number; kept is the value that stays, written as the log
    // prints it, so 0.5 is given as "0.500000".
    const auto refused = [](const std::string& value, const std::string& variable, const std::string& kept)
    {
        return Words{"[Warning]: \"set\" did nothing: \"" + value + "\" is no number " + variable +
                     " can take; it stays " + kept};
    };
    // The order matters, since each case starts from the values the earlier ones left. timescale
    // goes to 0.5, keeps it through three refusals (1e40 is beyond a float's largest value, about
    // 3.4e38) and is then raised from -2 to 0. Lives is defined as 3, stays 3 when the bare name
    // turns out nil, becomes 4 through Globals.Lives+1 and survives a syntax error. "set help"
    // therefore lists Lives and Name but not Broken, whose assignment never ran.
    const std::vector<Case> cases = {
        {"set timescale 0.5", {"[Message]: Set timescale to 0.500000"}},
        {"log var timescale", {"[Message]: timescale = 0.500000"}},
        // What is no number a float holds is refused, and the value stays; the line says what took effect.
        {"set timescale fast", refused("fast", "timescale", "0.500000")},
        {"set timescale 2x", refused("2x", "timescale", "0.500000")},
        {"set timescale 1e40", refused("1e40", "timescale", "0.500000")},
        {"log var timescale", {"[Message]: timescale = 0.500000"}},
        {"set timescale -2", {"[Message]: Set timescale to 0.000000"}},
        {"log var timescale", {"[Message]: timescale = 0.000000"}},
        {"log var gravity", {"[Message]: gravity = -2600.000000"}},
        {"set gravity nan", refused("nan", "gravity", "-2600.000000")},
        {"set gravity -inf", refused("-inf", "gravity", "-2600.000000")},
        {"set gravity -980.5", {"[Message]: Set gravity to -980.500000"}},
        {"log var gravity", {"[Message]: gravity = -980.500000"}},
        {"set entry Level1", {"[Message]: Set entry point to Level1"}},
        {"log var entry", {"[Message]: entry = Level1"}},
        {"set timescale", {"[Message]: Cannot set \"timescale\" without a value.",
                           "[Message]: Type \"set help\" for a list of all assignable variables."}},
        {"set Lives 3", {"[Message]: defined Lives = 3"}},
        // A bare word is the global of that name (nil); a failed assignment leaves the old value, and says
        // so rather than that it set it.
        {"set Lives Lives+1",
         {"[Error]: Lua Error: console [string \"Globals.Lives=Lives+1\"]:1: attempt to perform arithmetic on a nil "
          "value (global 'Lives') ",
          "[Warning]: \"set\" failed: \"Lives+1\" did not run as Lua; Lives is 3"}},
        {"set Lives Globals.Lives+1", {"[Message]: set Lives to 4"}},
        {"set Name \"fen\"", {"[Message]: defined Name = fen"}},
        {"set Broken (",
         {"[Error]: Lua Error: console [string \"Globals.Broken=(\"]:1: unexpected symbol near <eof> ",
          "[Warning]: \"set\" failed: \"(\" did not run as Lua; Broken is nil"}},
        {"set Lives {",
         {"[Error]: Lua Error: console [string \"Globals.Lives={\"]:1: unexpected symbol near <eof> ",
          "[Warning]: \"set\" failed: \"{\" did not run as Lua; Lives is 4"}},
        {"log var Lives", {"[Message]: Lives = 4"}},
        {"log var nothing", {"[Warning]: Variable \"nothing\" does not exist."}},
        {"log var", {"[Warning]: \"var\" needs a variable's name, for example \"log var gravity\""}},
        {"set help", {"[Message]: timescale: [float]", "[Message]: gravity: [float]", "[Message]: entry: [string]",
                      "[Message]: Lives: [any]", "[Message]: Name: [any]"}},
        {"set", {"[Warning]: \"set\" needs a name and a value, or \"help\", for example \"set timescale 0.5\""}},
        {"var gravity", {}}, // only through "log"
        {"log hello world", {"[Message]: hello world "}},
        {"log \\var gravity", {"[Message]: var gravity "}},
        {"log %s%n", {"[Message]: %s%n "}},
        {"save anything at all", {"[Message]: \"save\" does nothing: the game writes its saves when it ends"}},
    };
    for (const Case& c : cases)
    {
        // Empties the log before each line. There is no marker between the cases here, so two
        // neighbours must not be given the same expected text: the second would only count as a
        // repeat and appear to log nothing.
        NewlyLogged();
        Line(c.line);
        EXPECT_EQ(NewlyLogged(), c.logged) << c.line;
    }
    // The value after the clamp of -2, which checks the engine's own state rather than what the
    // log claims. The next two lines do the same for gravity and the entry scene; -980.5 has an
    // exact float form, so plain equality holds.
    EXPECT_EQ(Time::GetTimeScale(), 0.0f);
    EXPECT_EQ(PhysicsSystem::Get().gravity, -980.5f);
    EXPECT_EQ(entryScene, "Level1");
    EXPECT_EQ(Eval("Globals.Lives").ToString(), "4");

    // Typed, every word keeps its case: the value is Lua that names Globals.Lives.
    NewlyLogged();
    // Gives 4 only if the capitals survive: in lower case the expression would name a different
    // global and fail.
    Typed("set Speed Globals.Lives");
    EXPECT_EQ(NewlyLogged(), Words{"[Message]: defined Speed = 4"});
}

// An action is a name with key codes bound to it, and a bound console line is also kept as an
// action, named by its text. The test binds both kinds to one key and then sends raw key events.
TEST_F(ConsoleCommandsTest, BindingsAddCodesToActionsAndBoundLinesRunOncePerPress)
{
    Line("bind KEY_SPACE jump");
    Line("bind KEY_SPACE jump");
    Line("bind GAMEPAD_A jump");
    Line("bind NO_SUCH_KEY some thing");
    Line("bind KEY_A"); // too few
    // An unknown key name is entered in the table with code 0 by the bind above; at() would throw
    // if the name were absent.
    EXPECT_EQ(KeyNames::Table().at("NO_SUCH_KEY"), 0);
    EXPECT_FALSE(Input::HasAction("KEY_A"));
    ASSERT_TRUE(Input::HasAction("jump"));
    // The words after the key are joined without spaces, so "some thing" becomes the action
    // "something".
    ASSERT_TRUE(Input::HasAction("something"));

    Line("bindcmd KEY_SPACE log space pressed");
    Line("bindcmd KEY_SPACE kill");
    Line("bindcmd GAMEPAD_A log never");
    // The action name of a bound line keeps a space after every word, the last one included, so
    // looking for "kill" without it would miss.
    ASSERT_TRUE(Input::HasAction("kill "));
    ASSERT_TRUE(Input::HasAction("log space pressed "));

    NewlyLogged();
    // The press runs the bound lines and the repeat that follows must not, or the list below would
    // be twice as long.
    Input::KeyCallback(nullptr, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    Input::KeyCallback(nullptr, GLFW_KEY_SPACE, 0, GLFW_REPEAT, 0);
    EXPECT_TRUE(Input::IsActionPressed("jump"));
    // "kill" comes first although it was bound second, so the order of binding is not the order of
    // running. Each line gives two entries, the report that it ran and its own output, and the
    // line bound to GAMEPAD_A is absent because no gamepad button was pressed.
    EXPECT_EQ(NewlyLogged(),
              (Words{"[Message]: Ran Console Command: kill ", "[Message]: \"kill\": the game ends after this frame",
                     "[Message]: Ran Console Command: log space pressed ", "[Message]: space pressed "}));
    EXPECT_TRUE(Engine::IsQuitting());
    Input::KeyCallback(nullptr, GLFW_KEY_SPACE, 0, GLFW_RELEASE, 0);
    EXPECT_TRUE(NewlyLogged().empty());

    // The next press runs them again.
    Engine::SetQuit(false);
    Input::KeyCallback(nullptr, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    // The flag was lowered just before this press, so finding it up again shows that "kill" really
    // ran a second time and that the release had re-armed the binding.
    EXPECT_TRUE(Engine::IsQuitting());
    EXPECT_EQ(NewlyLogged().size(), 4u);
}

TEST_F(ConsoleCommandsTest, SoundCommandsReadTheirArgumentsBeforeAnythingPlays)
{
    std::vector<std::string> calls;
    // The hooks are replaced with recorders that hold references to this test's locals, so they
    // must not be called once the test has returned.
    ConsoleAudio& audio = GetConsoleHooks().audio;
    audio.loadSound = [&](const std::string& h, const std::string& p)
    {
        calls.push_back("sound " + h + " " + p);
        // Returning true tells the command that the file was bound; the "Bound sound" message
        // below depends on it.
        return true;
    };
    audio.loadStream = [&](const std::string& h, const std::string& p)
    {
        calls.push_back("music " + h + " " + p);
        return true;
    };
    audio.playSound = [&](const std::string& h) { calls.push_back("play " + h); };
    audio.loopSound = [&](const std::string& h) { calls.push_back("loop " + h); };
    audio.setVolume = [&](const std::string& h, float v) { calls.push_back("volume " + std::to_string(v)); };
    audio.setPitch = [&](const std::string& h, float v) { calls.push_back("pitch " + std::to_string(v)); };
    audio.setSpeed = [&](const std::string& h, float v) { calls.push_back("speed " + std::to_string(v)); };

    Line("bindsound Drum ./Content/RawAssets/SFX/drum.wav");
    Line("bindmusic Theme ./Content/RawAssets/Music/theme.ogg");
    Line("bindsound Drum");
    Line("play Drum");
    Line("play Theme 1 0.5 2 0.75");
    Line("play Drum 0 1 x");
    Line("play");
    // Each successful play starts the sound first and then sets volume, pitch and speed, with 1
    // for what was left out. "play Theme 1 0.5 2 0.75" loops because its first number is 1. "play
    // Drum 0 1 x" leaves no trace, although its first two numbers are good, because all of them
    // are read before the first hook is called.
    EXPECT_EQ(calls, (Words{"sound Drum ./Content/RawAssets/SFX/drum.wav", "music Theme ./Content/RawAssets/Music/theme.ogg",
                            "play Drum", "volume 1.000000", "pitch 1.000000", "speed 1.000000", "loop Theme",
                            "volume 0.500000", "pitch 2.000000", "speed 0.750000"}));
    Line("play help");
    EXPECT_EQ(NewlyLogged(), (Words{"[Message]: Bound sound \"Drum\" to ./Content/RawAssets/SFX/drum.wav",
                                    "[Message]: Bound music \"Theme\" to ./Content/RawAssets/Music/theme.ogg",
                                    "[Warning]: \"bindsound\" needs a handle and a sound file, for example "
                                    "\"bindsound chime Content/RawAssets/SFX/chime.ogg\"",
                                    "[Message]: Playing \"Drum\" once (volume 1, pitch 1, speed 1)",
                                    "[Message]: Playing \"Theme\" looped (volume 0.5, pitch 2, speed 0.75)",
                                    "[Error]: invalid stof argument",
                                    "[Warning]: \"play\" needs a loaded sound's handle, or \"help\", for example "
                                    "\"play chime 0 0.5\"",
                                    "[Message]: This command plays audio. args: [name] [isLooping(0:false, 1:true)] "
                                    "[volume] [pitch] [speed]"}));

    // The line says what the sound plays at: a value its setter refused (the audio system says so)
    // left the one it had.
    std::map<std::string, float> volumes;
    // Stands for a setter that refuses what is above 1 and keeps the old value, so that what was
    // asked for and what took effect can differ.
    audio.setVolume = [&](const std::string& h, float v)
    {
        if (v <= 1.0f)
            volumes[h] = v;
    };
    // Until here the test had set no getters and the messages repeated the numbers given. From now
    // on they report what the getters return, with 1 for a handle whose volume was not set.
    audio.getVolume = [&](const std::string& h) { return volumes.count(h) != 0 ? volumes[h] : 1.0f; };
    audio.getPitch = audio.getSpeed = [](const std::string&) { return 1.0f; };
    Line("play Drum 0 0.25");
    Line("play Drum 1 5 3 20");
    // The first line sets 0.25. The second asks for 5, which the setter drops, so 0.25 is reported
    // again. Its pitch 3 and speed 20 are reported as 1 because those getters return a fixed 1.
    EXPECT_EQ(NewlyLogged(), (Words{"[Message]: Playing \"Drum\" once (volume 0.25, pitch 1, speed 1)",
                                    "[Message]: Playing \"Drum\" looped (volume 0.25, pitch 1, speed 1)"}));

    // A key bound to a sound: the bound line plays it.
    calls.clear();
    // The handle keeps its capital letter on the way through the binding, as the recorded "play
    // Drum" shows.
    Line("bindcmd KEY_P play Drum");
    Input::KeyCallback(nullptr, GLFW_KEY_P, 0, GLFW_PRESS, 0);
    EXPECT_EQ(calls.front(), "play Drum");
}

TEST_F(ConsoleCommandsTest, TheTablesHoldTheSixteenCommandsAndVar)
{
    // Compared as a vector, so the order counts as well as the names: a new command changes this
    // list at its place and the count below.
    EXPECT_EQ(console->CommandNames(),
              (Words{"kill", "load", "switch", "spawn", "save", "fire", "run", "reload", "bind", "bindcmd", "bindsound",
                     "bindmusic", "log", "lua", "set", "play"}));
    EXPECT_EQ(console->commands.size(), 16u);
    EXPECT_EQ(console->variables.size(), 1u);
    EXPECT_EQ(console->variables.count("var"), 1u);
}

// Every command that acts says in one line what it did (bound, played, ended, made), and one that
// could not act says why: a line that changed something never passes without a word. The audio
// hooks stand for sounds as the program's audio hooks keep them: a handle once loaded keeps its file,
// and a file that does not open ("missing") binds nothing.
TEST_F(ConsoleCommandsTest, EveryCommandThatActsSaysWhatItDid)
{
    // One table for both kinds of audio, so a handle taken by a sound cannot be reused for music,
    // which the "bindmusic Drum" case relies on.
    std::map<std::string, std::string> sounds; // handle -> file
    std::set<std::string> playing;
    ConsoleAudio& audio = GetConsoleHooks().audio;
    // Fails in two ways. A path with "missing" in it stops at the first condition and never
    // reaches emplace, so its handle stays free for a later file. A handle already in the table
    // makes emplace report false and leaves the first file in place. The expected messages tell
    // the two apart, "did not open" against "is already bound to".
    audio.loadSound = audio.loadStream = [&](const std::string& h, const std::string& p)
    { return p.find("missing") == std::string::npos && sounds.emplace(h, p).second; };
    audio.playSound = audio.loopSound = [&](const std::string& h)
    {
        // An unbound handle starts nothing, so isPlaying stays false for it and the command has to
        // say that it did nothing.
        if (sounds.count(h) != 0)
            playing.insert(h);
    };
    audio.boundPath = [&](const std::string& h) { return sounds.count(h) != 0 ? sounds[h] : std::string(); };
    audio.isPlaying = [&](const std::string& h) { return playing.count(h) != 0; };

    Tagged("a", "Player");
    Tagged("b", "Player");
    ScriptingSystem::Get().PreUpdate();
    Run("Globals.calls = {}");
    SceneSystem::Get().currentScene = "level1.json";
    EntityManager& world = EntityManager::Active();
    const EntityID named = world.CreateEntity();
    EntityManager::AddComponent<ECS::NameComponent>(world, named)->name = "Old Crate";
    const std::string namedId = std::to_string(named.Id);
    // An index 50 past the world's records, so the entity that the spawn case creates cannot turn
    // out to have this id.
    const EntityID next = EntityID::Make(world.Records().size() + 50, 0);
    Line("load Crate.json"); // said as it loads, before the cases

    // The cases run in order over the same hooks and world. "Gone" fails to bind twice, cannot be
    // played, and is then bound to a file that opens. The named entity is destroyed once, and the
    // same line then finds no live entity. "{new}" holds the place of an id that is known only
    // after the spawn. The bare "kill" is last because it asks the engine to quit.
    const struct
    {
        std::string line;
        Words logged;
    } cases[] = {
        {"bindsound Drum ./Content/RawAssets/SFX/drum.wav",
         {"[Message]: Bound sound \"Drum\" to ./Content/RawAssets/SFX/drum.wav"}},
        {"bindmusic Theme ./Content/RawAssets/Music/theme.ogg",
         {"[Message]: Bound music \"Theme\" to ./Content/RawAssets/Music/theme.ogg"}},
        {"bindsound Drum ./Content/RawAssets/SFX/other.wav",
         {"[Warning]: \"bindsound\" did nothing: \"Drum\" is already bound to ./Content/RawAssets/SFX/drum.wav"}},
        {"bindmusic Drum ./Content/RawAssets/Music/theme.ogg",
         {"[Warning]: \"bindmusic\" did nothing: \"Drum\" is already bound to ./Content/RawAssets/SFX/drum.wav"}},
        {"bindsound Gone ./Content/RawAssets/SFX/missing.wav",
         {"[Warning]: \"bindsound\" did nothing: ./Content/RawAssets/SFX/missing.wav did not open, so nothing is "
          "bound to \"Gone\""}},
        {"bindmusic Gone ./Content/RawAssets/Music/missing.ogg",
         {"[Warning]: \"bindmusic\" did nothing: ./Content/RawAssets/Music/missing.ogg did not open, so nothing is "
          "bound to \"Gone\""}},
        {"play Drum", {"[Message]: Playing \"Drum\" once (volume 1, pitch 1, speed 1)"}},
        {"play Theme 1 0.5 2 0.75", {"[Message]: Playing \"Theme\" looped (volume 0.5, pitch 2, speed 0.75)"}},
        {"play Nothing", {"[Warning]: \"play\" did nothing: no sound is bound to \"Nothing\" (bindsound binds one)"}},
        {"play Gone", {"[Warning]: \"play\" did nothing: no sound is bound to \"Gone\" (bindsound binds one)"}},
        // The handle stayed free for a file that opens.
        {"bindsound Gone ./Content/RawAssets/SFX/drum.wav",
         {"[Message]: Bound sound \"Gone\" to ./Content/RawAssets/SFX/drum.wav"}},
        {"bind KEY_J jump", {"[Message]: Bound KEY_J to the action \"jump\""}},
        {"bind GAMEPAD_A jump high", {"[Message]: Bound GAMEPAD_A to the action \"jumphigh\""}},
        {"bind NO_SUCH_KEY jump",
         {"[Warning]: \"bind\": NO_SUCH_KEY is no key name; it is bound with code 0, which no key produces"}},
        {"bindcmd KEY_F5 reload scene", {"[Message]: Bound KEY_F5 to the console line \"reload scene\""}},
        {"bindcmd NO_SUCH_KEY kill",
         {"[Warning]: \"bindcmd\": NO_SUCH_KEY is no key name; it is bound with code 0, which no key produces"}},
        {"fire Player onJump", {"[Message]: Called onJump on 2 entities tagged \"Player\""}},
        {"spawn Crate.json 3 4", {"[Message]: Spawned \"Crate\" as entity {new}"}},
        {"kill " + namedId, {"[Message]: \"kill\": entity " + namedId + " (\"Old Crate\") destroyed"}},
        {"kill " + namedId, {"[Warning]: \"kill\" did nothing: no live entity has the id " + namedId}},
        {"kill " + std::to_string(next.Id),
         {"[Warning]: \"kill\" did nothing: no live entity has the id " + std::to_string(next.Id)}},
        {"save", {"[Message]: \"save\" does nothing: the game writes its saves when it ends"}},
        {"kill", {"[Message]: \"kill\": the game ends after this frame"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        LogMessage("-- case --"); // a repeat of the line before is no new entry
        NewlyLogged();
        Line(c.line);
        // A copy, because the table is const and the placeholder has to be replaced.
        Words logged = c.logged;
        // Done after the line has run, when the entity exists. The search is by the exact name
        // "Crate", so "Old Crate" does not match, and the 5 is the length of "{new}".
        for (std::string& text : logged) // the id the world gave the entity made
            if (const auto at = text.find("{new}"); at != std::string::npos)
                text.replace(at, 5, std::to_string(EntityManager::FindEntityByName("Crate").Id));
        EXPECT_EQ(NewlyLogged(), logged);
    }
    // "Gone" is missing although it ended up bound: it was played only before that, and the later
    // binding starts nothing.
    EXPECT_EQ(playing, (std::set<std::string>{"Drum", "Theme"}));
    EXPECT_EQ(sounds.at("Gone"), "./Content/RawAssets/SFX/drum.wav");
    EXPECT_EQ(sounds.at("Drum"), "./Content/RawAssets/SFX/drum.wav");
    EXPECT_FALSE(world.IsLive(named));
    // The height is still the script's initial 1 for both Player entities, as no line in this test
    // changes it.
    EXPECT_EQ(Calls(), (Words{"jump 1", "jump 1"}));
    EXPECT_TRUE(Engine::IsQuitting());
    SceneSystem::Get().currentScene.clear();
}

// docs/debug.md lists what a script sees and a console line does not: the list and the console's
// environment agree (a table left out goes with everything in it).
TEST_F(ConsoleCommandsTest, TheDocumentListsWhatAConsoleLineDoesNotSee)
{
    const std::set<std::string> stock = TestSupport::StockLuaNames();
    // The same probe runs in both environments and each run leaves its result in Globals under its
    // own name, since a console line can write there too. If the console's run failed there would
    // be nothing to compare, so the test stops here.
    ASSERT_TRUE(ConsoleLua::Run(TestSupport::MissingNamesProbe(stock, "consoleMissing")));
    Run(TestSupport::MissingNamesProbe(stock, "scriptMissing"));
    // This local set hides the fixture's console member for the rest of the test. Names that
    // scripts lack too are taken out next, which leaves exactly those a script sees and a console
    // line does not.
    std::set<std::string> console = TestSupport::NamesIn(Eval("Globals.consoleMissing").ToString());
    for (const std::string& name : TestSupport::NamesIn(Eval("Globals.scriptMissing").ToString()))
        console.erase(name);
    // Names inside a table that is itself missing are dropped in favour of the table, which is how
    // the document lists them. A change to what either environment offers therefore has to be
    // matched in docs/debug.md.
    EXPECT_EQ(TestSupport::Outermost(console),
              TestSupport::DocumentedNames("docs/debug.md", "Not there in a console line:"));
    EXPECT_EQ(console.count("debug.traceback"), 1u); // a script's, not a console line's
}
