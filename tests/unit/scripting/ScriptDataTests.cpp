/*
 * Checks how the marked fields of a script travel between Lua source, JSON and Lua tables.
 * ScriptParser reads fields and their defaults from a script file, while ScriptDataLoader saves
 * the listed fields of a table and builds a new table from the document. RoundTrip joins saving
 * and loading for one table expression. To inspect a result, tests store the table in a Lua global
 * and question it with Eval, where math.type can tell integers from floats.
 */
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "ScriptFixture.h"
#include "engine/reflection/Database.h"
#include "scripting/ScriptData.h"
#include "scripting/ScriptDataLoader.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"
#include "unit/assets/SceneJson.h"

using json = nlohmann::json;
using ::testing::ElementsAre;

namespace ScriptTests
{
    namespace
    {
        using ScriptDataTest = ScriptFixture;

        // Taken from NameOf and not spelled out, so the expected documents do not fix what the
        // string type is called.
        const std::string StringType = SceneJson::NameOf<std::string>();

        std::vector<std::string> Names(const std::vector<ScriptData::Field>& fields)
        {
            std::vector<std::string> names;
            // Joins name and order, as in speed@0, so that one list checks both.
            for (const auto& field : fields)
                names.push_back(field.name + "@" + std::to_string(field.Order));
            return names;
        }

        // Serialises a Lua table expression with the given saved fields and reads it back.
        luabridge::LuaRef RoundTrip(const std::string& expression, const std::vector<std::string>& fields, json& saved)
        {
            ScriptData data;
            data.table = ScriptingSystem::RunChunk("return " + expression);
            // Emptied first so that the names passed in are the only saved fields; other entries
            // of the table are not written.
            data.fields.clear();
            for (const std::string& name : fields)
                data.fields.push_back({name, 0});
            saved = json{{"Type", "ScriptData"}};
            ScriptDataLoader().Save("t", saved, &data);
            ScriptData loaded;
            ScriptDataLoader().Load("t", saved, &loaded);
            return loaded.table;
        }
    }

    TEST_F(ScriptDataTest, MarkedFieldsAreParsedWithTheirDefaultsTypesAndOrder)
    {
        // Covers what a mark can meet: a plain value, a comment before the field, a table, and
        // self.x, which is not valid inside a table constructor. Because of that line the file as
        // a whole would not compile, so the defaults cannot come from running it.
        WriteScript("Mover", R"(---@class Mover : Script
Mover = {
    ---@serialize
    speed = 5,
    name = "x",
    ---@serialize
    color = vec3.new(1, 0, 0),
    ---@serialize
    -- a comment between the mark and its field
    ratio = 0.5,
    ---@serialize
    list = { 1, 2 },
    label = "taken in the table's place",
    ---@serialize
    self.x = 1,
}
Mover.after = 3
)");
        TestSupport::LogCapture log;
        json out;
        ScriptParser::ParseScript(".\\content\\scripts\\mover.lua", out);
        // Order counts the fields that are written: speed 0, color 1, ratio 2. list is refused and
        // uses up no number; its mark passes on to label, which gets 3.
        const json expected = {
            {"Type", "ScriptData"},
            {"Data",
             {{"speed", {{"Type", "int"}, {"Data", 5}, {"Order", 0}}},
              {"color",
               {{"Type", "vec3"},
                {"LuaType", "vec3"},
                {"Order", 1},
                {"Data",
                 {{"x", {{"Type", "float"}, {"Data", 1.0}}},
                  {"y", {{"Type", "float"}, {"Data", 0.0}}},
                  {"z", {{"Type", "float"}, {"Data", 0.0}}}}}}},
              {"ratio", {{"Type", "double"}, {"Data", 0.5}, {"Order", 2}}},
              {"label", {{"Type", StringType}, {"Data", "taken in the table's place"}, {"Order", 3}}}}}};
        EXPECT_EQ(out, expected) << out.dump(2);
        // JSON equality treats 5 and 5.0 as equal, so the comparison above would not notice a
        // changed number kind.
        EXPECT_TRUE(out["Data"]["ratio"]["Data"].is_number_float());
        EXPECT_TRUE(out["Data"]["speed"]["Data"].is_number_integer());
        EXPECT_TRUE(log.Contains("[Warning]: ScriptData Parser: cannot serialize list. type: table"));
        EXPECT_TRUE(log.Contains("[Warning]: ScriptData Parser: cannot serialize self.x. type: nil"));

        // The loaded defaults keep the kinds and the fields their order.
        std::vector<ScriptData::Field> fields;
        const luabridge::LuaRef table = ScriptParser::LoadScriptData(".\\content\\scripts\\mover.lua", fields);
        // The fields come back sorted by name, because the JSON object keeps its keys sorted;
        // Order is what remembers their places in the script.
        EXPECT_THAT(Names(fields), ElementsAre("color@1", "label@3", "ratio@2", "speed@0"));
        lua_State* L = ScriptingSystem::luaState;
        luabridge::LuaRef::Global(L, "_G").Set("loaded", table);
        EXPECT_EQ(Eval("math.type(loaded.speed)").ToString(), "integer");
        EXPECT_EQ(Eval("math.type(loaded.ratio)").ToString(), "float");
        EXPECT_EQ(Eval("loaded.color.x").ToNumber(), 1.0);
    }

    TEST_F(ScriptDataTest, ValuesRoundTripThroughJsonWithTheirKinds)
    {
        json saved;
        // big is 2^53 + 1, which a double cannot hold: passing through one would give
        // 9007199254740992. whole has no fraction but is a float in Lua, and must come back as
        // one.
        const luabridge::LuaRef table = RoundTrip(
            "{ count = 5, whole = 5.0, big = 9007199254740993, name = 'n', flag = false, pos = vec2.new(1, 2),"
            "  unsaved = 1 }",
            {"count", "whole", "big", "name", "flag", "pos"}, saved);
        luabridge::LuaRef::Global(ScriptingSystem::luaState, "_G").Set("back", table);
        EXPECT_EQ(saved["Data"]["count"], (json{{"Type", "int"}, {"Data", 5}}));
        EXPECT_EQ(saved["Data"]["name"], (json{{"Type", StringType}, {"Data", "n"}}));
        EXPECT_EQ(saved["Data"]["pos"]["LuaType"], "vec2");
        EXPECT_FALSE(saved["Data"].contains("unsaved"));
        EXPECT_FALSE(saved["Data"]["count"].contains("Order"));
        EXPECT_EQ(Eval("math.type(back.count)").ToString(), "integer");
        EXPECT_EQ(Eval("math.type(back.whole)").ToString(), "float");
        EXPECT_TRUE(Eval("back.big == 9007199254740993").ToBool());
        EXPECT_TRUE(Eval("back.name == 'n' and back.flag == false").ToBool());
        EXPECT_TRUE(Eval("back.pos.x == 1 and back.pos.y == 2").ToBool());
        EXPECT_TRUE(Eval("back.unsaved == nil").ToBool());
    }

    TEST_F(ScriptDataTest, UnserialisableValuesAreLeftOutWithAWarning)
    {
        TestSupport::LogCapture log;
        json saved;
        RoundTrip("{ f = function() end, t = {}, keep = 1, onUpdate = function() end }", {"f", "t", "keep", "gone"},
                  saved);
        // Four names are requested and one is written: f is a function, t a table, and gone has no
        // value in the table.
        EXPECT_EQ(saved["Data"].size(), 1u);
        EXPECT_TRUE(log.Contains("[Warning]: ScriptData Parser: cannot serialize f. type: function"));
        EXPECT_TRUE(log.Contains("[Warning]: ScriptData Parser: cannot serialize t. type: table"));
        // Entries that are not saved fields are not warned about.
        EXPECT_FALSE(log.Contains("[Warning]: ScriptData Parser: cannot serialize onUpdate. type: function"));

        json parent = json::object();
        EXPECT_FALSE(ScriptParser::SerializeValue("n", Reflection::Database::GetTypeByName("int"),
                                                  luabridge::LuaRef(ScriptingSystem::luaState), parent));
        EXPECT_TRUE(log.Contains("[Warning]: Cannot serialize nil value 'n'. Type: 'int'. Did you expose it as 'n' with "
                                 "LuaBridge? If not, there may be a desync with the Reflection System."));
        // A float in an integer field cannot be written as one.
        EXPECT_FALSE(ScriptParser::SerializeValue("i", Reflection::Database::GetTypeByName("int"),
                                                  luabridge::LuaRef::From(ScriptingSystem::luaState, 1.5), parent));
        // Neither the nil nor the 1.5 left a member behind; the float is refused and not cut down
        // to 1.
        EXPECT_TRUE(parent.empty());
    }

    TEST_F(ScriptDataTest, ALuaTypeFromAFileIsOnlyAClassPath)
    {
        Run("Globals.ran = false");
        // Only x is given; a missing y does not make the value incomplete.
        const json vector2 = {{"x", {{"Type", "float"}, {"Data", 3.0}}}};
        // built tells whether the member becomes a value in the loaded table. The second row's
        // text would set Globals.ran if it were run as a chunk, which the check after the loop
        // rules out. For the null row the LuaType key is not written at all, so it tests a member
        // without one.
        const struct
        {
            json luaType;
            bool built;
        } cases[] = {
            {"vec2", true},
            {"vec2[\"__defaultCtor\"]() Globals.ran = true --", false},
            {"os.exit", false}, // a path, but no class with a default constructor
            {"no.such.class", false},
            {42, false},
            {nullptr, false},
        };
        for (const auto& c : cases)
        {
            json member = {{"Type", "vec2"}, {"Data", vector2}};
            if (!c.luaType.is_null())
                member["LuaType"] = c.luaType;
            const json document = {{"Type", "ScriptData"}, {"Data", {{"v", member}}}};
            ScriptData data;
            // A member that cannot be built does not fail the load: it stays nil in the table, and
            // incomplete is set.
            ASSERT_NE(ScriptDataLoader().Load("t", document, &data), nullptr);
            luabridge::LuaRef::Global(ScriptingSystem::luaState, "_G").Set("data", data.table);
            EXPECT_EQ(Eval("data.v ~= nil").ToBool(), c.built) << c.luaType.dump();
            EXPECT_EQ(data.incomplete, !c.built) << c.luaType.dump();
            if (c.built)
            {
                EXPECT_EQ(Eval("data.v.x").ToNumber(), 3.0);
            }
        }
        EXPECT_FALSE(Eval("Globals.ran").ToBool());
    }

    TEST_F(ScriptDataTest, EmptyDocumentsAndCopies)
    {
        ScriptData data;
        ASSERT_NE(ScriptDataLoader().Load("t", json{{"Type", "ScriptData"}, {"Data", nullptr}}, &data), nullptr);
        EXPECT_EQ(data.fields.size(), 32u);
        EXPECT_TRUE(data.table.IsTable());
        // Lua's next returns nil when the table has no entries.
        EXPECT_EQ(Eval("next").operator()(data.table).IsNil(), true);

        data.table.Set("a", luabridge::LuaRef::From(ScriptingSystem::luaState, 1));
        data.scriptClass = "X";
        const ScriptData copy(data);
        // Without a metamethod, Lua tables are equal only if they are the same object, so the copy
        // has a table of its own. The entries are carried over, the scriptClass is not.
        EXPECT_FALSE(copy.table == data.table);
        EXPECT_EQ(copy.table["a"].ToInteger(), 1);
        EXPECT_TRUE(copy.scriptClass.empty());
    }
}

namespace ScriptTests
{
    // A script's engine values hold floats: each is written as the shortest decimal that reads back
    // as it (0.3, not 0.30000001192092896), and reads back as the same float.
    TEST_F(ScriptDataTest, FloatsOfEngineValuesAreWrittenAsTheirShortestDecimal)
    {
        json saved;
        const luabridge::LuaRef table = RoundTrip("{ pos = vec2.new(0.3, -0.7), tint = vec3.new(0.1, 1.1, 12.3) }",
                                                  {"pos", "tint"}, saved);
        const struct
        {
            const char* field;
            const char* axis;
            const char* text;
        } cases[] = {{"pos", "x", "0.3"},  {"pos", "y", "-0.7"},  {"tint", "x", "0.1"},
                     {"tint", "y", "1.1"}, {"tint", "z", "12.3"}};
        luabridge::LuaRef::Global(ScriptingSystem::luaState, "_G").Set("back", table);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.field) + "." + c.axis);
            const json& number = saved["Data"][c.field]["Data"][c.axis]["Data"];
            // The text is this short only if the decimal itself was stored; the float 1.1 simply
            // widened to a double would print as 1.100000023841858.
            EXPECT_EQ(number.dump(), c.text);
            // Read back, it is the float the engine held.
            const std::string check = std::string("back.") + c.field + "." + c.axis;
            // Lua holds the float widened to a double, so it is narrowed again before comparing:
            // 0.3 as a double is not equal to 0.3 as a float.
            EXPECT_EQ(static_cast<float>(Eval(check).ToNumber()), std::stof(c.text));
        }
    }
}
