/*
 * Checks a blackboard that keeps its values in a Lua table and its declared names in a separate
 * list. The fixture gives the board an empty table; the tests then write through the typed
 * setters, or straight into the table when they need a value of another kind. A name has to be
 * declared with AddEntry before a setter or getter reaches the table. Unsuitable values surface as
 * Lua exceptions, which the last tests catch in C++ and in Lua.
 */
#include <gmock/gmock.h>

#include "ai/BlackBoard.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"
#include "unit/scripting/LuaTestRunner.h"

namespace BlackBoardTestsLocal
{
    class BlackBoardTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE(ScriptingSystem::Get().Startup());
            L = ScriptingSystem::luaState;
            board.EntryTable.table = luabridge::LuaRef::NewTable(L);
        }
        void TearDown() override
        {
            // The board's table is a reference into the Lua state and the member outlives
            // TearDown, so it is dropped while the state still exists.
            board = BlackBoard();
            ScriptingSystem::Get().Shutdown();
        }

        // The raw value the table holds under a name.
        luabridge::LuaRef Stored(const char* name) const { return board.EntryTable.table[name]; }

        lua_State* L = nullptr;
        BlackBoard board;
    };

    using Type = BlackBoard::EntryType;
}
using namespace BlackBoardTestsLocal;

TEST_F(BlackBoardTest, DeclaredEntriesHoldTypedValues)
{
    board.AddEntry("target", Type::Vector);
    board.AddEntry("speed", Type::Float);
    board.AddEntry("alert", Type::Bool);
    board.AddEntry("count", Type::Int);
    board.AddEntry("enemy", Type::Entity);
    board.SetVector("target", {3.5f, -2.0f});
    board.SetFloat("speed", 3.0f);
    board.SetBool("alert", true);
    board.SetInt("count", -7);
    board.SetEntity("enemy", EntityID::Make(4, 2));
    EXPECT_EQ(board.GetVector("target"), glm::vec2(3.5f, -2.0f));
    EXPECT_FLOAT_EQ(board.GetFloat("speed"), 3.0f);
    EXPECT_TRUE(board.GetBool("alert"));
    EXPECT_EQ(board.GetInt("count"), -7);
    EXPECT_EQ(board.GetEntity("enemy"), EntityID::Make(4, 2));
    EXPECT_TRUE(luabridge::IsInstance<glm::vec2>(Stored("target")));

    // Types are not enforced; integral floats read as integers; Lua truth for booleans.
    board.SetVector("count", {1.0f, 1.0f});
    EXPECT_EQ(board.GetVector("count"), glm::vec2(1.0f, 1.0f));
    board.SetFloat("speed", 2.0f);
    EXPECT_EQ(board.GetInt("speed"), 2);
    // "target" still holds a vec2, and Lua counts everything except nil and false as true.
    EXPECT_TRUE(board.GetBool("target"));
    // Written past the setter to store a string: Lua converts text that reads as a number, so
    // "4.5" gives 4.5.
    board.EntryTable.table.Set("speed", luabridge::LuaRef::From(L, "4.5"));
    EXPECT_FLOAT_EQ(board.GetFloat("speed"), 4.5f);
}

TEST_F(BlackBoardTest, UndeclaredNamesReadAsZeroAndStoreNothing)
{
    board.SetFloat("speed", 3.0f);
    // Looked up in the raw table, because the getter returns zero for an undeclared name whether
    // or not a value was stored.
    EXPECT_TRUE(Stored("speed").IsNil());
    EXPECT_FLOAT_EQ(board.GetFloat("speed"), 0.0f);
    EXPECT_EQ(board.GetVector("speed"), glm::vec2(0.0f));
    EXPECT_FALSE(board.GetBool("speed"));
    EXPECT_EQ(board.GetInt("speed"), 0);
    EXPECT_EQ(board.GetEntity("speed"), EntityID(0)); // the id 0, not the invalid id
    EXPECT_NE(board.GetEntity("speed"), EntityID::Invalid());

    board.AddEntry("speed", Type::Float);
    board.SetFloat("speed", 3.0f);
    EXPECT_FLOAT_EQ(board.GetFloat("speed"), 3.0f);

    // Nil values of declared vector and entity entries read as zero too.
    board.AddEntry("spot", Type::Vector);
    board.AddEntry("who", Type::Entity);
    EXPECT_EQ(board.GetVector("spot"), glm::vec2(0.0f));
    EXPECT_EQ(board.GetEntity("who"), EntityID(0));
    EXPECT_FALSE(board.GetBool("spot"));
}

TEST_F(BlackBoardTest, DeclaringAgainReplacesAndRemovingKeepsTheValue)
{
    board.AddEntry("spot", Type::Int);
    board.AddEntry("other", Type::Bool);
    // Declaring again drops the old entry and appends the new one: spot, other becomes other,
    // spot, still two entries.
    board.AddEntry("spot", Type::Vector);
    ASSERT_EQ(board.Entries.size(), 2u);
    EXPECT_EQ(board.Entries[1].Name, "spot");
    EXPECT_EQ(board.Entries[1].Type, Type::Vector);

    board.SetVector("spot", {1.0f, 2.0f});
    // Only the declaration goes; (1, 2) stays in the table, out of the getters' reach until the
    // name is declared again.
    board.RemoveEntry("spot");
    EXPECT_FALSE(board.HasEntry("spot"));
    EXPECT_EQ(board.GetVector("spot"), glm::vec2(0.0f));
    EXPECT_FALSE(Stored("spot").IsNil());
    board.AddEntry("spot", Type::Vector);
    EXPECT_EQ(board.GetVector("spot"), glm::vec2(1.0f, 2.0f));
}

TEST_F(BlackBoardTest, ValuesOfTheWrongTypeRaiseLuaErrors)
{
    // All four are declared as Float, yet each getter checks for its own type, so the declared
    // type plays no part in the errors.
    for (const char* name : {"f", "v", "i", "e"})
        board.AddEntry(name, Type::Float);
    board.EntryTable.table.Set("f", luabridge::LuaRef::From(L, "fast"));
    board.EntryTable.table.Set("v", luabridge::LuaRef::From(L, 5));
    board.EntryTable.table.Set("i", luabridge::LuaRef::From(L, 2.5));
    board.EntryTable.table.Set("e", luabridge::LuaRef::From(L, 5));
    const auto message = [](auto&& get) -> std::string {
        try
        {
            get();
        }
        catch (const luabridge::LuaException& e)
        {
            return e.what();
        }
        return "no error";
    };
    EXPECT_EQ(message([&] { board.GetFloat("f"); }), "bad blackboard entry 'f' (number expected, got string)");
    EXPECT_EQ(message([&] { board.GetVector("v"); }), "bad blackboard entry 'v' (vec2 expected, got number)");
    EXPECT_EQ(message([&] { board.GetInt("i"); }), "bad blackboard entry 'i' (number has no integer representation)");
    EXPECT_EQ(message([&] { board.GetEntity("e"); }), "bad blackboard entry 'e' (Entity expected, got number)");
    EXPECT_EQ(message([&] { board.GetInt("missing"); }), "no error");

    BlackBoard tableless;
    // Declared so that the calls below get past the undeclared-name case and reach the absent
    // table.
    tableless.AddEntry("f", Type::Float);
    EXPECT_EQ(message([&] { tableless.GetFloat("f"); }), "bad blackboard entry 'f' (the blackboard has no table)");
    EXPECT_EQ(message([&] { tableless.SetBool("f", true); }), "bad blackboard entry 'f' (the blackboard has no table)");
    EXPECT_EQ(message([&] { tableless.GetBool("f"); }), "bad blackboard entry 'f' (the blackboard has no table)");
}

TEST_F(BlackBoardTest, AnErrorRaisedIntoLuaStopsAtTheProtectedCall)
{
    board.AddEntry("f", Type::Float);
    board.EntryTable.table.Set("f", luabridge::LuaRef::From(L, "fast"));
    // The Lua function captures the board's address, not a copy; the fixture's member stays there
    // until after Shutdown.
    BlackBoard* target = &board;
    luabridge::GetGlobalNamespace(L).BeginNamespace("Probe").AddFunction("Get", [target](std::string name) {
        return target->GetFloat(name);
    }).EndNamespace();
    // An empty result means the chunk ran without an error. pcall receives the exception as an
    // ordinary Lua error, and the second call shows that the state still works afterwards: 0 for
    // the undeclared name, plus 1.
    EXPECT_EQ(LuaTest::Run(L, R"(
        local ok, message = pcall(Probe.Get, "f")
        assert(not ok and message:find("number expected, got string", 1, true), tostring(message))
        After = Probe.Get("missing") + 1
    )"), "");
    EXPECT_EQ(LuaTest::Eval(L, "After").ToNumber(), 1.0);
}
