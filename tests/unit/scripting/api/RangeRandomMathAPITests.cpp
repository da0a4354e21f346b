/*
 * Exercises the range types, the random draws and the extra math functions from Lua. Most cases
 * are self-contained chunks that assert on their own results. Some name the Lua error or the
 * logged message they expect instead, as the second and third string of a case. Random results are
 * not fixed in advance: loops of 100 to 600 draws check that values stay inside their bounds, and
 * a few also check that the possible outcomes really occur.
 */
#include <gtest/gtest.h>

#include "unit/scripting/LuaTestRunner.h"

// The range classes, the namespace Random and the additions to math, from Lua. Random draws are
// checked over many draws against their bounds.
namespace
{
    using RangeRandomMathAPITest = LuaTest::ScriptingTest;
}

TEST_F(RangeRandomMathAPITest, RangesAreConstructedCopiedAndCompared)
{
    // Two ways of construction differ in strictness. Calling the type, as in RangeNumber(1),
    // raises an error on missing or wrong arguments. The function new accepts fewer: none gives
    // zeros, one value fills both ends, a range is copied, and a wrong type logs an error. In the
    // cases that look at the result after a wrong type, both ends are zero, even when the other
    // argument was valid. GetRandom takes the ends in either order, for each component separately,
    // so (4, 2) draws from 2 to 4.
    Cases({
        {"local r = RangeNumber(1, 2); assert(r.min == 1 and r.max == 2)"},
        {"assert(RangeNumber(1, 2) == RangeNumber(1, 2) and RangeNumber(1, 2) ~= RangeNumber(1, 3))"},
        {"local r = RangeVec2(vec2(1, 2), vec2(3, 4)); r.min.x = 9; assert(r.min.x == 9 and r.max.y == 4)"},
        // A member read twice is the same reference, and it still follows the range.
        {"local r = RangeVec2(vec2(1, 2), vec2(3, 4)); local m = r.min\n"
         "assert(rawequal(m, r.min) and not rawequal(r.min, r.max))\n"
         "r.min = vec2(7, 7); assert(m.x == 7)"},
        {"assert(RangeVec4(vec4(1, 2, 3, 4), vec4(0, 0, 0, 0)) == RangeVec4.new(vec4(1, 2, 3, 4), vec4(0, 0, 0, 0)))"},
        {"local r = RangeNumber.new(2); assert(r.min == 2 and r.max == 2)"},
        {"local r = RangeNumber.new(); assert(r.min == 0 and r.max == 0)"},
        {"local a = RangeVec3(vec3(1, 1, 1), vec3(2, 2, 2)); local b = RangeVec3.new(a); b.min = vec3(0, 0, 0)\n"
         "assert(a.min.x == 1 and b.min.x == 0)"},
        {"local r = RangeNumber.new('x'); assert(r.min == 0 and r.max == 0)", "",
         "[Error]: Cannot create float Range from non - float type"},
        {"assert(RangeNumber.new(1, vec2(0, 0)) == RangeNumber(0, 0))", "",
         "[Error]: Cannot create float Range from non - float type"},
        {"assert(RangeVec2.new(vec2(1, 1), 5) == RangeVec2(vec2(0, 0), vec2(0, 0)))", "",
         "[Error]: Cannot create vec2 Range from non - vec2 type"},
        {"RangeVec3.new(vec2(1, 1))", "", "[Error]: Cannot create vec3 Range from non - vec3 type"},
        {"RangeNumber(1)", "number expected"},
        {"RangeVec2(vec2(0, 0), nil)", "nil passed to reference"},
        {"RangeVec2(vec2(0, 0), vec3(0, 0, 0))", "vec2 expected, got vec3"},
        {"assert(RangeNumber.__type() == 'RangeNumber' and RangeVec4.__type() == 'RangeVec4')\n"
         "assert(RangeNumber.__ctype() == 'Range_float' and RangeVec2.__defaultCtor() == RangeVec2.new())"},
        {"for i = 1, 200 do local v = RangeNumber(4, 2):GetRandom(); assert(v >= 2 and v <= 4) end"},
        {"for i = 1, 200 do local v = RangeVec2(vec2(0, 5), vec2(1, -5)):GetRandom()\n"
         "  assert(v.x >= 0 and v.x <= 1 and v.y >= -5 and v.y <= 5) end"},
    });
}

TEST_F(RangeRandomMathAPITest, RandomDrawsStayWithinTheirBounds)
{
    // The RangeAvg functions take a centre and a full width. Half the width is applied to each
    // side, and for integers it is cut to a whole number: width 5 around 10 gives 8 to 12, and
    // width 1 gives exactly 10. A negative width acts like a positive one. Around -2147483648 with
    // width 8, the lower bound allowed is -2147483652, below the 32-bit range, so a result there
    // must not wrap to a large positive number. Arguments are stricter: 1 << 40 is refused.
    Cases({
        {"for i = 1, 100 do assert(Random.RangeInt(3, 3) == 3) end"},
        {"local seen = {} for i = 1, 600 do local v = Random.RangeInt(1, 6); assert(v >= 1 and v <= 6)\n"
         "  assert(math.type(v) == 'integer'); seen[v] = true end\n"
         "for v = 1, 6 do assert(seen[v], v) end"},
        // Reversed bounds are swapped: no wrap through the whole 32-bit range.
        {"for i = 1, 300 do local v = Random.RangeInt(5, 1); assert(v >= 1 and v <= 5) end"},
        {"for i = 1, 300 do local v = Random.RangeFloat(5, 1); assert(v >= 1 and v <= 5) end"},
        {"for i = 1, 300 do local v = Random.RangeAvgInt(10, 5); assert(v >= 8 and v <= 12) end"},
        {"for i = 1, 100 do assert(Random.RangeAvgInt(10, 1) == 10) end"},
        {"for i = 1, 300 do local v = Random.RangeAvgInt(10, -5); assert(v >= 8 and v <= 12) end"},
        {"for i = 1, 300 do local v = Random.RangeAvgFloat(10, 4); assert(v >= 8 and v <= 12) end"},
        {"for i = 1, 300 do local v = Random.RangeAvgInt(-2147483648, 8)\n"
         "  assert(v >= -2147483652 and v <= -2147483644) end"},
        {"for i = 1, 300 do local v = Random.RangeVec3(vec3(0, 2, -1), vec3(1, 1, -1))\n"
         "  assert(v.x >= 0 and v.x <= 1 and v.y >= 1 and v.y <= 2 and v.z == -1) end"},
        {"for i = 1, 300 do local v = Random.RangeAvgVec2(vec2(0, 10), vec2(2, 4))\n"
         "  assert(v.x >= -1 and v.x <= 1 and v.y >= 8 and v.y <= 12) end"},
        {"for i = 1, 300 do local c = Random.RangeChar('a', 'z'); assert(#c == 1 and c >= 'a' and c <= 'z') end"},
        {"for i = 1, 300 do local c = Random.RangeChar('z', 'a'); assert(#c == 1 and c >= 'a' and c <= 'z') end"},
        {"for i = 1, 300 do assert(#Random.ValChar() == 1) end"},
        {"for i = 1, 300 do assert(Random.ValFloat() > 0) local v = Random.ValVec4(); assert(v.w > 0) end"},
        {"for i = 1, 300 do local v = Random.ValInt()\n"
         "  assert(math.type(v) == 'integer' and v >= -2147483648 and v <= 2147483647) end"},
        {"local t, f = 0, 0 for i = 1, 300 do if Random.ValBool() then t = t + 1 else f = f + 1 end end\n"
         "assert(t > 0 and f > 0)"},
        {"Random.RangeInt(1, 1 << 40)", "Random.RangeInt: 1099511627776 is outside the 32-bit integer range"},
        {"Random.RangeInt(1.5, 2)", "number has no integer representation"},
        {"Random.RangeChar(1, 'a')", "string expected"},
        {"Random.RangeVec2(nil, vec2(0, 0))", "nil passed to reference"},
    });
}

TEST_F(RangeRandomMathAPITest, MathHelpersAtTheirEdges)
{
    // With equal edges smoothstep divides by zero: at the edge itself 0/0 gives NaN, the one value
    // that differs from itself, while above and below it the result is 1 and 0. The function
    // lerp_angle goes the short way round: from 0.1 to 6.2 it heads for 6.2 - 2 pi, about -0.0832,
    // and returns that without wrapping it to a positive angle. The fourth argument of lerp is
    // required; going from 1 to 2 lowers the result here from 5 to 2.5.
    Cases({
        {"assert(math.lerp(0, 10, 0.5, 1) == 5 and math.lerp(0, 10, 0.5, 2) == 2.5)"},
        {"math.lerp(0, 10, 0.5)", "number expected"},
        {"assert(math.smoothstep(0, 1, 0.5) == 0.5 and math.smoothstep(0, 1, 2) == 1 and math.smoothstep(0, 1, -1) == 0)"},
        {"local v = math.smoothstep(1, 1, 1); assert(v ~= v)"},
        {"assert(math.smoothstep(1, 1, 2) == 1 and math.smoothstep(1, 1, 0) == 0)"},
        {"assert(math.lerp_angle(0, 3, 0.5) == 1.5)"},
        {"assert(math.abs(math.lerp_angle(0.1, 6.2, 1) - (-0.0832)) < 1e-4)"},
        {"math.lerp_angle(0, 1)", "number expected"},
        // The standard table stays an ordinary table.
        {"math.custom = 1; assert(math.custom == 1 and math.floor(1.5) == 1)"},
    });
}
