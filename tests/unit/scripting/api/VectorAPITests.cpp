/*
 * Checks the Lua vector types by evaluating short expressions and comparing their printed form,
 * the error raised or the lines logged. The fixture starts the scripting system for each test and
 * shuts it down afterwards, so Lua globals do not carry over between tests. Expressions leave
 * their text in the Lua global result, from where C++ reads it. The tests separate two kinds of
 * bad input: a nil operand is logged and gives a zero result, while an operand of the wrong type
 * raises an error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/LogSystem.h"
#include "scripting/ScriptingSystem.h"
#include "unit/scripting/LuaTestRunner.h"

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace VectorAPITestsLocal
{
    // The scripting system's state with the registered API.
    class VectorAPITest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE(ScriptingSystem::Get().Startup()); }
        void TearDown() override { ScriptingSystem::Get().Shutdown(); }

        static lua_State* L() { return ScriptingSystem::luaState; }

        static std::string Run(const std::string& code) { return LuaTest::Run(L(), code); }

        // tostring of an expression's value.
        static std::string Text(const std::string& expression)
        {
            // The statement is a chunk of its own, so its value has to be passed on through a
            // global.
            const std::string error = Run("result = tostring(" + expression + ")");
            // The error becomes the returned text, so a failing expression shows up as a readable
            // mismatch in the comparison.
            if (!error.empty())
                return "error: " + error;
            lua_getglobal(L(), "result");
            // The characters belong to the Lua value, so they are copied before the stack is
            // cleared.
            std::string text = lua_tostring(L(), -1);
            lua_settop(L(), 0);
            return text;
        }

        // The log entries made while running the code, as "text xcount".
        static std::vector<std::string> Logged(const std::string& code, std::string* error = nullptr)
        {
            LogMessage("-- case --"); // a fresh newest entry, so repeats of earlier texts are counted
            // Taken after the marker entry, so start is the index of the first entry the code
            // itself adds.
            const std::size_t start = LogSystem::Get().impl->EntryCount();
            const std::string result = Run(code);
            // A caller that passes no error pointer expects the code to succeed.
            if (error)
                *error = result;
            else
                EXPECT_EQ(result, "") << code;
            std::vector<std::string> texts;
            const auto entries = LogSystem::Get().impl->GetEntries();
            // Repeats are folded into one entry with a count, so the count is part of the text and
            // an unexpected repeat fails the comparison.
            for (std::size_t i = start; i < entries.size(); ++i)
                texts.push_back(entries[i].text + " x" + std::to_string(entries[i].count));
            return texts;
        }
    };
} // namespace
using namespace VectorAPITestsLocal;

TEST_F(VectorAPITest, ConstructionAndNewFollowTheirRules)
{
    EXPECT_EQ(Text("vec2(1, 0.5)"), "(1, 0.5)");
    // Components print with six significant digits, so 1234567 becomes 1.23457e+06.
    EXPECT_EQ(Text("vec3(1234567, 0, -2)"), "(1.23457e+06, 0, -2)");
    EXPECT_EQ(Text("vec4(1, 2, 3, 4)"), "(1, 2, 3, 4)");
    EXPECT_EQ(Text("vec2.__defaultCtor()"), "(0, 0)");
    EXPECT_EQ(Text("vec4.__defaultCtor()"), "(0, 0, 0, 0)");
    // The plain constructor demands a number for each component, whereas new fills the gaps with
    // 0.
    EXPECT_THAT(Run("vec3(1, 2)"), HasSubstr("number expected, got no value"));
    EXPECT_THAT(Run("vec2(1, {})"), HasSubstr("number expected, got table"));

    // With a vector first, new takes its components and drops those that do not fit. vec4.new
    // counts argument positions, so in vec4.new(vec3(1, 2, 3), 9) the 9 sits in the place of y and
    // is ignored, and w has to be the fourth argument. vec3.new instead takes z from the argument
    // right after a vec2. A numeric string such as '3' counts as a number.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vec2.new(7)", "(7, 0)"},
        {"vec2.new()", "(0, 0)"},
        {"vec2.new('3', nil)", "(3, 0)"},
        {"vec2.new(vec4(1, 2, 3, 4), 9)", "(1, 2)"},
        {"vec2.new(vec3(1, 2, 3))", "(1, 2)"},
        {"vec3.new(vec2(1, 2), 5)", "(1, 2, 5)"},
        {"vec3.new(vec4(1, 2, 3, 4))", "(1, 2, 3)"},
        {"vec3.new(vec3(4, 5, 6), 9, 9)", "(4, 5, 6)"},
        {"vec4.new(vec3(1, 2, 3), 9)", "(1, 2, 3, 0)"},
        {"vec4.new(vec3(1, 2, 3), nil, nil, 9)", "(1, 2, 3, 9)"},
        {"vec4.new(vec2(1, 2), nil, 0.5, 1)", "(1, 2, 0.5, 1)"},
        {"vec4.new(1, 2)", "(1, 2, 0, 0)"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Text(expression), expected) << expression;
    EXPECT_THAT(Run("vec2.new({})"), HasSubstr("number expected, got table"));
    EXPECT_THAT(Run("vec3.new(vec2(1, 2), {})"), HasSubstr("number expected, got table"));

    // new copies; members store 32-bit floats.
    EXPECT_EQ(Run("a = vec2(1, 2); b = vec2.new(a); b.x = 5"), "");
    EXPECT_EQ(Text("a"), "(1, 2)");
    // 0.1 is rounded to a 32-bit float and read back as a double, which shows at the 14 digits Lua
    // prints. The function is called on the spot because Text accepts only an expression.
    EXPECT_EQ(Text("(function() local v = vec2(0, 0); v.y = 0.1; return v.y end)()"), "0.10000000149012");
}

TEST_F(VectorAPITest, OperatorsAndMethods)
{
    // lerp takes the elapsed part and the total: 0.5 of 2 is a quarter of the way, so (1, 2)
    // towards (3, 4) gives (1.5, 2.5). Comparing with 5 is plainly false because Lua consults __eq
    // only when both operands are tables or both are full userdata.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vec2(1, 2) + vec2(3, 4)", "(4, 6)"},
        {"vec3(1, 2, 3) - vec3(3, 2, 1)", "(-2, 0, 2)"},
        {"vec2(1, 2) * 2", "(2, 4)"},
        {"vec4(1, 2, 3, 4) * vec4(2, 2, 2, 2)", "(2, 4, 6, 8)"},
        {"-vec2(1, -2)", "(-1, 2)"},
        // Signed zeros: vec2 and vec3 flip the sign, vec4 subtracts from 0.
        {"-vec2(0, 0)", "(-0, -0)"},
        {"-vec3(0, 0, 0)", "(-0, -0, -0)"},
        {"-vec4(0, 0, 0, 0)", "(0, 0, 0, 0)"},
        {"#vec3(2, 3, 6)", "7.0"},
        {"vec3.length(vec3(2, 3, 6))", "7.0"},
        {"vec2(3, 4):normalize()", "(0.6, 0.8)"},
        {"vec3(1, 2, 3):dot(vec3(4, 5, 6))", "32.0"},
        {"vec3(1, 0, 0):cross(vec3(0, 1, 0))", "(0, 0, 1)"},
        {"vec3.cross(vec3(0, 1, 0), vec3(1, 0, 0))", "(0, 0, -1)"},
        {"string.format('%.7f', vec2(1, 0):angleBetween(vec2(0, 1)))", "1.5707964"},
        {"vec2(1, 1):angleBetween(vec2(1, 1))", "0.0"},
        {"vec2(1, 2):lerp(vec2(3, 4), 0.5, 1)", "(2, 3)"},
        {"vec2(1, 2):lerp(vec2(3, 4), 0.5, 2)", "(1.5, 2.5)"},
        {"vec2.distance(vec2(1, 1), vec2(4, 5))", "5.0"},
        {"vec2(1, 2) == vec2(1, 2)", "true"},
        {"vec2(0/0, 0) == vec2(0/0, 0)", "false"},
        {"vec2(0, 0) == vec2(-0.0, 0)", "true"},
        {"vec2(1, 2) == 5", "false"},
        {"vec2(1, 2):__eq(nil)", "false"},
        {"getmetatable(vec2(0, 0)).__eq(nil, nil)", "true"},
        {"vec2.__eq", "nil"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Text(expression), expected) << expression;
    // A zero vector has length 0, so the division gives NaN and nothing is raised.
    EXPECT_THAT(Text("vec2(0, 0):angleBetween(vec2(1, 0))"), HasSubstr("nan"));
    // Whether a NaN prints with a minus sign differs between platforms, so the pattern accepts
    // both.
    EXPECT_THAT(Text("vec2(0, 0):normalize()"), ::testing::MatchesRegex("\\(-?nan, -?nan\\)"));
}

TEST_F(VectorAPITest, NilOperandsLogAndGiveZeroResults)
{
    // Each entry holds the expression, its log line and its printed result, a zero of the matching
    // type. Some metamethods are fetched with getmetatable because an operator applied to nil
    // alone would never reach the vector's version. The string '2' is not converted when
    // multiplying, although new accepts numeric strings.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"vec2(1, 2) + nil", "[Error]: Cannot add nil vectors.", "(0, 0)"},
        {"nil + vec2(1, 2)", "[Error]: Cannot add nil vectors.", "(0, 0)"},
        {"vec3(1, 2, 3) - nil", "[Error]: Cannot subtract nil vectors.", "(0, 0, 0)"},
        {"getmetatable(vec3(0, 0, 0)).__unm(nil)", "[Error]: Cannot negate a nil vector.", "(0, 0, 0)"},
        {"vec3.length(nil)", "[Error]: Cannot find the length of a nil vector.", "0.0"},
        {"getmetatable(vec2(0, 0)).__len(nil)", "[Error]: Cannot find the length of a nil vector.", "0.0"},
        {"getmetatable(vec2(0, 0)).__tostring(nil)", "[Error]: Cannot stringize a nil vector.", ""},
        {"vec4.normalize(nil)", "[Error]: Cannot normalize a nil vector.", "(0, 0, 0, 0)"},
        {"vec2.dot(vec2(1, 1), nil)", "[Error]: Cannot find the dot product of a nil vector.", "0.0"},
        {"vec3.cross(nil, vec3(1, 1, 1))", "[Error]: Cannot find the cross product of a nil vector.", "(0, 0, 0)"},
        {"vec2.angleBetween(nil, nil)", "[Error]: Cannot find the angle between a nil vector.", "0.0"},
        {"vec2.lerp(vec2(1, 1), nil, 0.5, 1)", "[Error]: Cannot lerp nil vectors.", "(0, 0)"},
        {"vec2.distance(nil, vec2(1, 1))", "[Error]: Cannot find distance between nil vectors.", "0.0"},
        {"vec2(1, 2) * vec3(1, 1, 1)", "[Warning]: Cannot multiply a vector with a non-vector or number", "(0, 0)"},
        {"vec2(1, 2) * '2'", "[Warning]: Cannot multiply a vector with a non-vector or number", "(0, 0)"},
    };
    for (const auto& [expression, message, result] : cases)
    {
        // Exactly one entry with count 1 is expected, so a message logged twice fails too.
        EXPECT_THAT(Logged("result = tostring(" + expression + ")"), ElementsAre(message + " x1")) << expression;
        // The logged code has just assigned result, so its value can be read without running the
        // expression again, which would log a second time.
        lua_getglobal(L(), "result");
        EXPECT_EQ(std::string(lua_tostring(L(), -1)), result) << expression;
        lua_settop(L(), 0);
    }
}

TEST_F(VectorAPITest, MultiplyingByNilReportsTheScriptLine)
{
    // The second line is indented on purpose: the log quotes it without the leading spaces.
    const std::string code = "local v = vec2(1, 2)\n    local w = v * nil\n";
    EXPECT_THAT(Logged(code), ElementsAre("[Warning]: Cannot multiply a vector with nil. x1",
                                          "[Warning]:      | line 2: local w = v * nil x1"));
    // The extra line in the middle and nil on the left show that the reported number follows the
    // failing statement and that operand order does not matter.
    const std::string reversed = "local v = vec2(1, 2)\nlocal a = 1\nlocal w = nil * v\n";
    EXPECT_THAT(Logged(reversed), ElementsAre("[Warning]: Cannot multiply a vector with nil. x1",
                                              "[Warning]:      | line 3: local w = nil * v x1"));
}

TEST_F(VectorAPITest, WrongOperandTypesRaiseBadArgumentErrors)
{
    // A number is accepted only on the right of the multiplication; vec2(1, 2) * 2 works, but this
    // order raises.
    EXPECT_THAT(Run("local x = 2 * vec2(1, 2)"), HasSubstr("vec2 expected, got number"));
    EXPECT_THAT(Run("local x = vec2(1, 2) + 5"), HasSubstr("vec2 expected, got number"));
    // Both operands are userdata here, so __eq does run, and it rejects the other vector type
    // instead of answering false.
    EXPECT_THAT(Run("local x = vec2(1, 2) == vec3(1, 2, 0)"), HasSubstr("vec2 expected, got vec3"));
    EXPECT_THAT(Run("local x = vec2(1, 2):lerp(vec2(3, 4), 0.5)"), HasSubstr("number expected, got no value"));
    EXPECT_THAT(Run("local x = vec3.length(vec2(1, 2))"), HasSubstr("vec3 expected, got vec2"));
    // Reading an unknown member quietly gives nil, but writing one raises, so a misspelt
    // assignment is noticed.
    EXPECT_EQ(Text("vec2(0, 0).q"), "nil");
    EXPECT_THAT(Run("vec2(0, 0).q = 1"), EndsWith("No writable member 'q'"));
}

TEST_F(VectorAPITest, GlobalsExistsAfterStartup)
{
    EXPECT_EQ(Text("type(Globals)"), "table");
    // next returns nil on an empty table, so scripts begin with a Globals that holds nothing.
    EXPECT_EQ(Text("next(Globals)"), "nil");
}
