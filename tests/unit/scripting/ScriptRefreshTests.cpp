/*
 * Checks how script data saved in scenes, archetypes and component files is brought in line with a
 * script whose marked fields have changed. The tests share one pattern: write a script and
 * documents holding older data, call Start(), run a refresh from ScriptReload, then compare the
 * files on disk and the captured log. A document that loads whole takes the script's present
 * fields and keeps its saved values. One that did not load whole must keep its bytes, since
 * writing it back would lose what the load could not take, and must be told of in a single
 * warning.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "ScriptFixture.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/platform/ContentPath.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/Script.h"
#include "scripting/ScriptReload.h"
#include "support/TestSupport.h"
#include "unit/assets/SceneJson.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace ScriptTests
{
    namespace ScriptRefreshTestsLocal
    {
        // The one line that the load of a scene naming a script that is not there gives: the refresh
        // then leaves the file as it was, and adds nothing.
        const char* const MissingScriptWarning =
            "[Warning]: .\\content\\scenes\\missing.json: 1 reference names a file that does not read, so it is "
            "empty: nosuchscript.json (no file bears that name), named by entities[0] (\"Thing\").components[1] "
            "(ScriptComponent).instance; the file is left as it was";

        // Supplies one script, data saved under an earlier form of it, and the means to put that
        // data in a scene and read it back after a refresh.
        class ScriptRefreshTest : public ScriptFixture
        {
        protected:
            // Version 2 of the file: speed's default changed from 5 to 7, "old" lost its mark and
            // "added" gained one.
            void WriteMover()
            {
                WriteScript("Mover", R"(---@class Mover : Script
Mover = {
    ---@serialize
    speed = 7,
    old = 1,
    ---@serialize
    added = "new",
}
function Mover:onStart() end
function Mover:onUpdate() end
)");
            }

            // Both numbers differ from the script's defaults (9 against 7, 4 against 1), so a
            // value found after a refresh shows whether it was kept from the file or taken from
            // the script.
            static json SavedMover()
            {
                return {{"speed", Value("int", 9)}, {"old", Value("int", 4)}};
            }

            // The tag comes first, so the script component is components[1] of entities[0]. The
            // expected warnings and the JSON paths in the tests below depend on that position.
            void WriteScene(const std::string& file, const json& component)
            {
                const json scene = SceneJson::Scene({SceneJson::Archetype("Thing", {SceneJson::Tag("t"), component})});
                Write("Content/Scenes/" + file, scene.dump(4));
            }

            // Gives the field table of the first script component of entity 0. Without such a
            // component it gives a text, which equals none of the expected tables and is not null
            // either, so the caller's check fails with a readable message.
            json SavedData(const std::string& file)
            {
                const json scene = json::parse(Read("Content/Scenes/" + file));
                for (const json& component : scene["Data"]["entities"]["Data"][0]["Data"]["components"]["Data"])
                    if (component["Type"] == "ScriptComponent")
                        return component["Data"]["Data"]["Data"];
                return json("no script component");
            }
        };
    }
    using namespace ScriptRefreshTestsLocal;

    TEST_F(ScriptRefreshTest, SavedValuesStayNewFieldsComeAndUnmarkedOnesGo)
    {
        WriteMover();
        // The reference is in lower case with backslashes although the file is
        // Content/Scripts/Mover.json. The base archetype below uses the bare name "mover.json";
        // both forms must lead to the same script.
        WriteScene("Level.json", ScriptComponentJson(".\\content\\scripts\\mover.json", SavedMover()));
        Write("Content/Archetypes/Child.json",
              SceneJson::Archetype("Child", {SceneJson::Tag("c")}, ".\\content\\archetypes\\base.json").dump(4));
        Write("Content/Archetypes/Base.json",
              SceneJson::Archetype("Base", {ScriptComponentJson("mover.json", SavedMover())}).dump(4));
        Start();

        // The result is false when scripts had changed and true when there was nothing to do, as
        // the second call at the end of the test shows.
        EXPECT_FALSE(ScriptReload::ReloadModifiedScripts());
        // The saved speed of 9 wins over the new default 7, "old" is dropped because it is no
        // longer marked, and "added" starts with the script's default. The type name is asked of
        // NameOf so that it matches what the serializer writes for a std::string.
        const json expected = {{"speed", Value("int", 9)}, {"added", Value(SceneJson::NameOf<std::string>(), "new")}};
        EXPECT_EQ(SavedData("Level.json"), expected);
        const json base = json::parse(Read("Content/Archetypes/Base.json"));
        EXPECT_EQ(base["Data"]["components"]["Data"][0]["Data"]["Data"]["Data"], expected);
        // The stamps hold now: nothing counts as changed any more.
        EXPECT_TRUE(ScriptReload::ReloadModifiedScripts());
    }

    TEST_F(ScriptRefreshTest, FilesWhoseContentWouldNotChangeAreNotRewritten)
    {
        WriteMover();
        WriteScene("Level.json", ScriptComponentJson(".\\content\\scripts\\mover.json", SavedMover()));
        Start();
        // The first refresh brings the file up to date. Only after that can a further refresh
        // produce the same content and have no reason to write.
        ScriptReload::RefreshScriptAssetsAtStartup();
        const fs::path file = content->Root() / "Content" / "Scenes" / "Level.json";
        // A day back is far beyond any rounding of file times, so even a rewrite that happens at
        // once would show as a different time.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(file, old);
        // A second start finds every script changed and rebuilds the same data.
        static_cast<Script*>(AssetManager::Get().GetAsset("mover.json"))->writeTime = 0;
        ScriptReload::RefreshScriptAssetsAtStartup();
        EXPECT_EQ(fs::last_write_time(file), old);
    }

    TEST_F(ScriptRefreshTest, AComponentWithoutAScriptIsClearedAndSaved)
    {
        // An empty reference means that no script was chosen, which is not a failed load. The
        // leftover data belongs to nothing, so it is replaced by null and the file is saved,
        // unlike the scene naming a script that does not exist.
        WriteScene("Level.json", ScriptComponentJson("", SavedMover()));
        Start();
        ScriptReload::RefreshScriptAssetsAtStartup();
        EXPECT_TRUE(SavedData("Level.json").is_null());
    }

    TEST_F(ScriptRefreshTest, AssetsWithAFailedReferenceOrUnreadableDataAreLeftAlone)
    {
        WriteMover();
        WriteScene("Missing.json", ScriptComponentJson("nosuchscript.json", SavedMover()));
        json badValue = SavedMover();
        // The script reference is good here and only one saved value is bad: os.execute is a Lua
        // library function, not a type from which a vec2 could be rebuilt. One such value is
        // enough to keep the whole file from being written.
        badValue["pos"] = {{"Type", "vec2"}, {"LuaType", "os.execute"}, {"Data", {{"x", Value("float", 1.0)}}}};
        WriteScene("BadValue.json", ScriptComponentJson("mover.json", badValue));
        Start();
        const std::string missing = Read("Content/Scenes/Missing.json");
        const std::string bad = Read("Content/Scenes/BadValue.json");
        TestSupport::LogCapture log;
        ScriptReload::RefreshScriptAssetsAtStartup();
        EXPECT_EQ(Read("Content/Scenes/Missing.json"), missing);
        EXPECT_EQ(Read("Content/Scenes/BadValue.json"), bad);
        EXPECT_TRUE(log.Contains(MissingScriptWarning)) << ::testing::PrintToString(log.Texts());
        // The value that could not be rebuilt was named when its file loaded; the refresh adds nothing.
        ASSERT_EQ(log.ProblemsHolding(".\\content\\scenes\\badvalue.json").size(), 1u)
            << ::testing::PrintToString(log.Texts());
        // rfind with position 0 can only match at the very start, so this compares the beginning
        // of the message and leaves the reason after "Data.pos: " open.
        EXPECT_EQ(log.ProblemsHolding(".\\content\\scenes\\badvalue.json")
                      .at(0)
                      .rfind("[Warning]: .\\content\\scenes\\badvalue.json: entities[0] (\"Thing\").components[1] "
                             "(ScriptComponent).Data.pos: ",
                             0),
                  0u)
            << ::testing::PrintToString(log.Texts());
    }

    // A file that a document names and that does not read (of another kind, text that does not parse, gone, of
    // mode 000, a folder in its place) leaves every document naming it as it was, byte for byte, with one line
    // each from its load; documents that read whole are refreshed beside them.
    TEST_F(ScriptRefreshTest, DocumentsNamingAFileThatDoesNotReadAreLeftAsTheyWere)
    {
        // The trace below prints these as numbers, from 0 for WrongKind to 4 for AFolder.
        enum class Damage
        {
            WrongKind,
            DoesNotParse,
            Missing,
            Unreadable,
            AFolder
        };
        // A well-formed document of a kind that is neither a script nor an archetype, so the
        // WrongKind case fails on its type and not on its syntax.
        const std::string shape =
            TestSupport::ReadFile(std::string(MARROWFEN_SOURCE_DIR) + "/Content/Shapes/Boulder.json");
        // Only direct naming counts. Child.json names Base.json but not the script, so it is
        // absent from the first list; Moving.json names the script but no archetype, so it is
        // absent from the second.
        const struct
        {
            const char* damaged; // below Content
            const char* reference;
            std::vector<const char*> naming; // the documents that name it, below Content/
        } files[] = {
            {"Scripts/Mover.json",
             ".\\content\\scripts\\mover.json",
             {"Scenes/Level.json", "Archetypes/Base.json", "Components/Moving.json"}},
            {"Archetypes/Base.json",
             ".\\content\\archetypes\\base.json",
             {"Scenes/Level.json", "Archetypes/Child.json"}},
        };
        // Two damaged files with five kinds of damage each make ten rounds.
        for (const auto& file : files)
            for (const Damage damage :
                 {Damage::WrongKind, Damage::DoesNotParse, Damage::Missing, Damage::Unreadable, Damage::AFolder})
            {
                SCOPED_TRACE(std::string(file.damaged) + ", damage " + std::to_string(static_cast<int>(damage)));
                // The framework calls SetUp() and TearDown() once for the whole test. Each round
                // needs an undamaged content folder and assets that are not loaded yet, so they
                // are called here again; the framework's own TearDown() then closes the last
                // round.
                TearDown();
                SetUp();
                WriteMover();
                const json mover = ScriptComponentJson(file.reference == std::string(".\\content\\scripts\\mover.json")
                                                           ? file.reference
                                                           : ".\\content\\scripts\\mover.json",
                                                       SavedMover());
                // The scene names both candidates, the script through its component and the base
                // archetype through its parent, so it has to stay untouched in all ten rounds.
                Write("Content/Scenes/Level.json",
                      SceneJson::Scene({SceneJson::Archetype("Thing", {SceneJson::Tag("t"), mover},
                                                             ".\\content\\archetypes\\base.json")})
                          .dump(4));
                Write("Content/Archetypes/Base.json", SceneJson::Archetype("Base", {mover}).dump(4));
                Write(
                    "Content/Archetypes/Child.json",
                    SceneJson::Archetype("Child", {SceneJson::Tag("c")}, ".\\content\\archetypes\\base.json").dump(4));
                // A component file of its own is written without the "Embedded" and "Instance"
                // keys that the component carries inside an archetype.
                Write("Content/Components/Moving.json",
                      json{{"Type", "ScriptComponent"}, {"Data", mover["Data"]}}.dump(4));

                const fs::path damaged = content->Root() / "Content" / file.damaged;
                // Read before the damage is done, because the DoesNotParse case writes back a
                // shortened copy of it.
                const std::string text = TestSupport::ReadFile(damaged);
                switch (damage)
                {
                case Damage::WrongKind:
                    TestSupport::WriteFile(damaged, shape);
                    break;
                case Damage::DoesNotParse:
                    // Cutting from the last closing brace onward leaves the outermost object open,
                    // so the text cannot be parsed although all before it is unchanged.
                    TestSupport::WriteFile(damaged, text.substr(0, text.rfind('}')));
                    break;
                case Damage::Missing:
                    fs::remove(damaged);
                    break;
                case Damage::Unreadable:
                    fs::permissions(damaged, fs::perms::none);
                    break;
                case Damage::AFolder:
                    fs::remove(damaged);
                    // The file is replaced by a folder of the same name, for example a folder
                    // called Mover.json. The path still exists but cannot be read as a document.
                    TestSupport::WriteFile(damaged / "inside.txt", "x");
                    break;
                }
                // Taken after the damage and before anything is loaded. The damaged file itself is
                // left out: it may be gone or unreadable, and the checks concern only the
                // documents around it.
                std::map<std::string, std::string> before;
                for (const char* document :
                     {"Scenes/Level.json", "Archetypes/Base.json", "Archetypes/Child.json", "Components/Moving.json"})
                    if (document != std::string(file.damaged))
                        before[document] = Read(std::string("Content/") + document);

                const TestSupport::OrdinaryFileAccess ordinary; // root reads a file whatever its mode
                ASSERT_TRUE(ordinary.Holds());
                // Opened before Start(), so that messages from the first scan and load are counted
                // along with those of the refresh.
                TestSupport::LogCapture log;
                Start();
                ScriptReload::RefreshScriptAssetsAtStartup();
                for (const auto& [document, was] : before)
                {
                    // When the script is damaged, Level, Base and Moving must stay as they were.
                    // When Base.json is damaged, Level and Child must stay, while Moving.json
                    // reads whole and has to be rewritten with the new fields.
                    const bool names = std::find(file.naming.begin(), file.naming.end(), document) != file.naming.end();
                    // Child.json holds no script of its own: the refresh changes nothing of it, and it
                    // keeps its bytes whatever it names.
                    EXPECT_EQ(Read("Content/" + document) == was, names || document == "Archetypes/Child.json")
                        << document;
                    const std::string key = Platform::ToLowerAscii(".\\content\\" + document);
                    std::string keyForm = key;
                    // "Scenes/Level.json" becomes ".\content\scenes\level.json", the form in which
                    // the log names a document.
                    std::replace(keyForm.begin(), keyForm.end(), '/', '\\');
                    // The colon and space pick the document a message is about. A file that is
                    // merely referred to is followed by " (" in these messages, so Base.json named
                    // in the warning on Child.json is not counted here.
                    const std::vector<std::string> told = log.ProblemsHolding(keyForm + ": ");
                    // This has to stop the test on a mismatch, since told[0] below would otherwise
                    // be read from an empty list.
                    ASSERT_EQ(told.size(), names ? 1u : 0u) << document << ::testing::PrintToString(log.Texts());
                    if (names)
                    {
                        EXPECT_NE(told[0].find(std::string(file.reference) + " ("), std::string::npos) << told[0];
                        EXPECT_NE(told[0].find("; the file is left as it was"), std::string::npos) << told[0];
                    }
                }
            }
    }

    TEST_F(ScriptRefreshTest, AssetsWhoseLoadSkippedSomethingOfTheFileAreLeftAlone)
    {
        WriteMover();
        const json mover = ScriptComponentJson("mover.json", SavedMover());
        json stringNumber = SceneJson::Transform(12.5f, -362.0f);
        // A number written as text is refused even though its digits could be converted.
        stringNumber["Data"]["position"]["Data"]["y"]["Data"] = "-362";
        json misspelt = SceneJson::Transform(1.0f, 2.0f);
        // The correct "position" stays beside the misspelt copy, so the transform itself reads
        // properly and the unknown key is the one thing that marks the file.
        misspelt["Data"]["positon"] = misspelt["Data"]["position"];
        json numberName = SceneJson::Archetype("Player", {SceneJson::Tag("p"), mover});
        // As the name cannot be read, the expected warning calls the entity by its type,
        // entities[0] (Archetype), where the other cases show the quoted name.
        numberName["Data"]["name"]["Data"] = 42;
        // Non-finite numbers read as 0 with a warning: the file is not rewritten with the zeros.
        json minusInfinity = SceneJson::Transform(1.0f, 2.0f);
        // JSON has no literal for infinity or NaN, so they are stored as text. Unlike "-362"
        // above, these texts are taken as numbers and then reported as not finite.
        minusInfinity["Data"]["position"]["Data"]["x"]["Data"] = "-Infinity";
        json notANumber = SceneJson::Transform(1.0f, 2.0f);
        notANumber["Data"]["rotation"] = {{"Type", "float"}, {"Data", "NaN"}};
        // Every scene also holds a script component with outdated data, so each file would be
        // rewritten if its load were not held against it. Sound.json proves that: it has the same
        // component and no problem.
        const struct
        {
            const char* file;
            json scene;
            std::string why; // what the one warning says; empty: the file loads whole and is refreshed
        } cases[] = {
            {"StringNumber.json", SceneJson::Scene({SceneJson::Archetype("P", {stringNumber, mover})}),
             "entities[0] (\"P\").components[0] (Transform).position.y: a float cannot be read from the text \"-362\""},
            {"Misspelt.json", SceneJson::Scene({SceneJson::Archetype("P", {misspelt, mover})}),
             "entities[0] (\"P\").components[0] (Transform).positon: a Transform has no member of that name"},
            {"NumberName.json", SceneJson::Scene({numberName}),
             "entities[0] (Archetype).name: a text cannot be read from 42"},
            {"MinusInfinity.json", SceneJson::Scene({SceneJson::Archetype("P", {minusInfinity, mover})}),
             "the Transform of entity 0 \"P\" holds numbers that are not finite (position x)"},
            {"NotANumber.json",
             SceneJson::Scene({SceneJson::Archetype("A", {SceneJson::Transform(1, 2), mover}),
                               SceneJson::Archetype("B", {notANumber, mover})}),
             "the Transform of entity 1 \"B\" holds numbers that are not finite (rotation)"},
            {"Sound.json", SceneJson::Scene({SceneJson::Archetype("P", {SceneJson::Transform(1, 2), mover})}), ""},
        };
        for (const auto& c : cases)
            Write(std::string("Content/Scenes/") + c.file, c.scene.dump(4));
        Start();
        TestSupport::LogCapture log;
        ScriptReload::RefreshScriptAssetsAtStartup();
        for (const auto& c : cases)
        {
            const std::string key = ".\\content\\scenes\\" + Platform::ToLowerAscii(c.file);
            // The two sides must agree: the bytes are the same exactly when a warning is expected.
            // For Sound.json the comparison has to be false, because its script data is brought up
            // to date.
            EXPECT_EQ(Read(std::string("Content/Scenes/") + c.file) == c.scene.dump(4), !c.why.empty()) << c.file;
            // One warning naming the file and what in it was not taken, from its load.
            const std::vector<std::string> problems = log.ProblemsHolding(key);
            ASSERT_EQ(problems.size(), c.why.empty() ? 0u : 1u) << ::testing::PrintToString(log.Texts());
            if (!c.why.empty())
            {
                // The reason must follow the file name directly, so a message that mentions the
                // right fault in some other place does not pass.
                EXPECT_EQ(problems[0].rfind("[Warning]: " + key + ": " + c.why, 0), 0u) << problems[0];
            }
        }
    }

    // A file as its author keeps it, with keys of the author's own that no loader reads (beside "Type" and
    // "Data", in an envelope, in a saved value) and indented with two spaces: the refresh of each kind of
    // document it writes leaves it byte for byte and names each key once; a file whose script data
    // changes is written in its own indentation, and one whose data does not is not written.
    TEST_F(ScriptRefreshTest, AuthorsKeysAndIndentationOutliveTheRefreshOfEveryKind)
    {
        WriteMover();
        const json mover = ScriptComponentJson(".\\content\\scripts\\mover.json", SavedMover());
        // The same component as it should look after a refresh. It is the expected result for
        // files that are written, and the starting content of the "AsTheScript" files, which then
        // need no change.
        json refreshedMover = mover;
        refreshedMover["Data"]["Data"]["Data"] = {{"speed", Value("int", 9)},
                                                  {"added", Value(SceneJson::NameOf<std::string>(), "new")}};
        const auto scene = [](const json& component)
        { return SceneJson::Scene({SceneJson::Archetype("Thing", {SceneJson::Tag("t"), component})}); };
        const auto archetype = [](const json& component)
        { return SceneJson::Archetype("Thing", {SceneJson::Tag("t"), component}); };
        const auto component = [](const json& component)
        { return json{{"Type", "ScriptComponent"}, {"Data", component["Data"]}}; };
        // The paths are JSON pointers into the document each function builds. Index 1 is the
        // script component behind the tag. A component file has no envelope around the component
        // itself, so its "instance" member serves as the envelope there.
        const struct
        {
            const char* folder;
            std::function<json(const json&)> document;
            const char* envelope; // the script component's envelope, or its member's
        } kinds[] = {
            {"Scenes", scene, "/Data/entities/Data/0/Data/components/Data/1"},
            {"Archetypes", archetype, "/Data/components/Data/1"},
            {"Components", component, "/Data/instance"},
        };
        // Three kinds of document and five variants make fifteen files, all loaded in one start.
        // Among them only the "Indented" variant is expected to be written.
        const struct
        {
            const char* name;
            const char* where; // the author's key: "" none, "/" the top, "envelope", or "value"
            bool refreshed;    // the file's script data is the current script's already
        } variants[] = {
            {"Top", "/", false}, {"InEnvelope", "envelope", false}, {"InValue", "value", false},
            {"Indented", "", false}, {"AsTheScript", "", true},
        };
        std::map<std::string, std::string> written;
        for (const auto& kind : kinds)
            for (const auto& variant : variants)
            {
                json document = kind.document(variant.refreshed ? refreshedMover : mover);
                const std::string envelope = kind.envelope;
                // For a scene the saved speed lies under the envelope path plus
                // /Data/Data/Data/speed. For a component file the envelope is a sibling of the
                // data, so the path starts at the top instead.
                const std::string value =
                    envelope.ends_with("instance") ? "/Data/Data/Data/speed" : envelope + "/Data/Data/Data/speed";
                const std::string where = variant.where;
                // The pointer to the whole document is the empty text; "/" would address a member
                // whose name is empty, so it is translated first. An empty "where" adds no key at
                // all.
                if (!where.empty())
                    document[json::json_pointer(where == "/" ? "" : where == "envelope" ? envelope : value)]["Notes"] =
                        "the author's own";
                const std::string file = std::string("Content/") + kind.folder + "/" + variant.name + ".json";
                // Two spaces and a closing newline differ from the four spaces without newline
                // used by the other tests, so a writer with one fixed layout would be noticed.
                written[file] = document.dump(2) + "\n";
                Write(file, written[file]);
            }
        Start();
        TestSupport::LogCapture log;
        ScriptReload::RefreshScriptAssetsAtStartup();
        for (const auto& kind : kinds)
            for (const auto& variant : variants)
            {
                const std::string file = std::string("Content/") + kind.folder + "/" + variant.name + ".json";
                SCOPED_TRACE(file);
                const std::string now = Read(file);
                const bool noted = std::string(variant.where).size() > 0;
                // Unchanged bytes are due for two separate reasons: an unread key holds the file
                // back, or the data is already current and there is nothing to write.
                EXPECT_EQ(now == written[file], noted || variant.refreshed);
                // Written, in its own layout, with the data of the script as it is now.
                EXPECT_EQ(now, json::parse(now).dump(2) + "\n");
                const std::string key = Platform::ToLowerAscii(".\\content\\" + std::string(kind.folder) + "\\" +
                                                               variant.name + ".json");
                const std::vector<std::string> told = log.ProblemsHolding(key + ": ");
                ASSERT_EQ(told.size(), noted ? 1u : 0u) << ::testing::PrintToString(log.Texts());
                if (noted)
                {
                    EXPECT_NE(told[0].find("Notes: nothing reads this key, so it is ignored; the file keeps it"),
                              std::string::npos)
                        << told[0];
                }
                else
                {
                    // Same path rule as for the saved speed above, but ending at the table that
                    // holds all the fields.
                    const std::string fields = std::string(kind.envelope).ends_with("instance")
                                                   ? "/Data/Data/Data"
                                                   : std::string(kind.envelope) + "/Data/Data/Data";
                    EXPECT_EQ(json::parse(now)[json::json_pointer(fields)], refreshedMover["Data"]["Data"]["Data"]);
                }
            }
    }

    TEST_F(ScriptRefreshTest, TheInspectorsRefreshSavesWhatIsInMemoryAndReloadsIt)
    {
        WriteMover();
        WriteScene("Level.json", ScriptComponentJson("mover.json", SavedMover()));
        Start();
        auto* scene = static_cast<ECS::ScenePreset*>(AssetManager::Get().GetAsset("level.json"));
        ASSERT_NE(scene, nullptr);
        auto* component = scene->entities[0].GetComponent<ECS::ScriptComponent>();
        ASSERT_NE(component, nullptr);
        // Changed in memory only: the file still says 9 and the script's default is 7, so a 12 on
        // disk can only have come from the loaded component.
        component->Data.table.Set("speed", luabridge::LuaRef::From(ScriptingSystem::luaState, 12));
        ScriptReload::RefreshScriptAssets();
        EXPECT_EQ(SavedData("Level.json")["speed"], Value("int", 12));
        // Reloaded from the written file, in the same storage.
        EXPECT_EQ(AssetManager::Get().GetAsset("level.json"), scene);
        // The component is fetched again and the earlier pointer is not reused, because the reload
        // may have rebuilt the scene's entities.
        EXPECT_EQ(scene->entities[0].GetComponent<ECS::ScriptComponent>()->Data.table["speed"].ToInteger(), 12);
    }

    TEST_F(ScriptRefreshTest, TheInspectorsRefreshLeavesAnAssetWithAFailedReferenceAlone)
    {
        WriteMover();
        WriteScene("Missing.json", ScriptComponentJson("nosuchscript.json", SavedMover()));
        Start();
        // The scene's component also holds data in memory, so this refresh, which saves what is
        // loaded, must not write the emptied reference over the name in the file.
        const std::string before = Read("Content/Scenes/Missing.json");
        TestSupport::LogCapture log;
        ScriptReload::RefreshScriptAssets();
        EXPECT_EQ(Read("Content/Scenes/Missing.json"), before);
        EXPECT_TRUE(log.Contains(MissingScriptWarning)) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(log.ProblemsHolding(".\\content\\scenes\\missing.json").size(), 1u)
            << ::testing::PrintToString(log.Texts());
    }

    // A script file that does not run is told of once, naming the script, not by every file using it.
    TEST_F(ScriptRefreshTest, AScriptThatDoesNotRunIsNamedOnceNotByEachFileThatUsesIt)
    {
        // The length is given because the sixth byte is zero, and a std::string built from the
        // bare literal would end there after five characters.
        const std::string header("\x1bLuaT\x00\x19\x93\r\n\x1a\n\x04\x08\x08xV", 17);
        WriteScript("Compiled", header + std::string(40, '\0'));
        // The table is never closed, so this script fails as ordinary source text.
        WriteScript("Broken", "---@class Broken : Script\nBroken = {\n    ---@serialize\n    speed = 7,\n");
        for (const char* script : {"compiled.json", "broken.json"})
        {
            const json component = ScriptComponentJson(script, SavedMover());
            // Each script is used by five components in three files: two in each of the two scenes
            // and one in the archetype. Reporting per use or per file would therefore give more
            // than the one message expected.
            const json twice = SceneJson::Scene({SceneJson::Archetype("A", {SceneJson::Tag("a"), component}),
                                                 SceneJson::Archetype("B", {SceneJson::Tag("b"), component})});
            Write(std::string("Content/Scenes/One_") + script, twice.dump(4));
            Write(std::string("Content/Scenes/Two_") + script, twice.dump(4));
            Write(std::string("Content/Archetypes/Uses_") + script, SceneJson::Archetype("Uses", {component}).dump(4));
        }
        TestSupport::LogCapture log;
        Start();
        ScriptReload::RefreshScriptAssetsAtStartup();
        EXPECT_EQ(log.ProblemsHolding("Scripts/Compiled.lua").size(), 1u) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(log.ProblemsHolding("Scripts/Broken.lua").size(), 1u) << ::testing::PrintToString(log.Texts());
        // An empty search text is contained in every message, so this counts all problems: one for
        // each script and none from the six files that use them.
        EXPECT_EQ(log.ProblemsHolding("").size(), 2u) << ::testing::PrintToString(log.Texts());
    }

    TEST_F(ScriptRefreshTest, ScriptTimesAreFileTimeTicks)
    {
        WriteMover();
        const auto ticks = ScriptReload::FileWriteTime(".\\content\\scripts\\mover.lua");
        ASSERT_TRUE(ticks.has_value());
        // The clock is read after the file time, but the comparison takes the absolute difference,
        // so a slight disagreement between file system and clock in either direction is accepted.
        const auto now = ScriptReload::Now();
        // Written just now: within a minute of the clock, in 100 ns units after 1601.
        EXPECT_LT(std::llabs(now - *ticks), 600000000LL);
        // The first number is the distance from 1601 to 1970 in 100 ns units. The second is 1.6
        // billion seconds in the same units, which leads to September 2020. A time counted from
        // 1970 would fall far short of the sum.
        EXPECT_GT(*ticks, 116444736000000000LL + 16000000000000000LL); // after 2020
        TestSupport::LogCapture log;
        // A file that is not there gives no value instead of a zero time, and leaves exactly one
        // line in the log.
        EXPECT_FALSE(ScriptReload::FileWriteTime(".\\content\\scripts\\nothing.lua").has_value());
        EXPECT_EQ(log.Texts().size(), 1u);
    }
}
