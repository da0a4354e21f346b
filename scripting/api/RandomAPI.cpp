#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

#include <glm/glm.hpp>

#include "engine/Random.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `Random`: uniform draws of integers, floats, vectors, characters and booleans.
// Reversed bounds are swapped (integers included, so a draw never wraps around the 32-bit range).
namespace
{
    // Integer bounds are 32-bit numbers: a Lua integer beyond that is refused rather than cut.
    int Bound(std::int64_t value, const char* function)
    {
        luabridge::Require(value >= std::numeric_limits<std::int32_t>::min() &&
                               value <= std::numeric_limits<std::int32_t>::max(),
                           function, std::to_string(value) + " is outside the 32-bit integer range");
        return static_cast<int>(value);
    }

    int RangeInt(std::int64_t min, std::int64_t max)
    {
        return Random::RangeInt(Bound(min, "Random.RangeInt"), Bound(max, "Random.RangeInt"));
    }

    // centre + an integer in [spread / -2, spread / 2] (division towards zero), in 64 bits so the
    // sum cannot overflow.
    std::int64_t RangeAvgInt(std::int64_t centre, std::int64_t spread)
    {
        const int half = Bound(spread, "Random.RangeAvgInt") / 2;
        return Bound(centre, "Random.RangeAvgInt") + static_cast<std::int64_t>(Random::RangeInt(-half, half));
    }

    template <int N> using Vec = glm::vec<N, float, glm::defaultp>;

    template <int N> Vec<N> RangeVec(const Vec<N>& min, const Vec<N>& max)
    {
        Vec<N> result;
        for (int i = 0; i < N; ++i)
            result[i] = Random::RangeFloat(min[i], max[i]);
        return result;
    }

    template <int N> Vec<N> RangeAvgVec(const Vec<N>& centre, const Vec<N>& spread)
    {
        Vec<N> result;
        for (int i = 0; i < N; ++i)
            result[i] = Random::RangeAvgFloat(centre[i], spread[i]);
        return result;
    }

    // Always positive: from the smallest normal to the largest finite float.
    float ValFloat()
    {
        return Random::RangeFloat(FLT_MIN, FLT_MAX);
    }

    template <int N> Vec<N> ValVec()
    {
        Vec<N> result;
        for (int i = 0; i < N; ++i)
            result[i] = ValFloat();
        return result;
    }

    // The first characters taken as signed bytes.
    char RangeChar(char a, char b)
    {
        return static_cast<char>(Random::RangeInt(static_cast<signed char>(a), static_cast<signed char>(b)));
    }
} // namespace

void ScriptingSystem::InitAPI_Random()
{
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Random")
        .AddFunction("RangeInt", &RangeInt)
        .AddFunction("RangeFloat", &Random::RangeFloat)
        .AddFunction("RangeVec2", &RangeVec<2>)
        .AddFunction("RangeVec3", &RangeVec<3>)
        .AddFunction("RangeVec4", &RangeVec<4>)
        .AddFunction("RangeChar", &RangeChar)
        .AddFunction("RangeAvgInt", &RangeAvgInt)
        .AddFunction("RangeAvgFloat", &Random::RangeAvgFloat)
        .AddFunction("RangeAvgVec2", &RangeAvgVec<2>)
        .AddFunction("RangeAvgVec3", &RangeAvgVec<3>)
        .AddFunction("RangeAvgVec4", &RangeAvgVec<4>)
        .AddFunction("ValInt", [] { return Random::RangeInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()); })
        .AddFunction("ValFloat", &ValFloat)
        .AddFunction("ValVec2", &ValVec<2>)
        .AddFunction("ValVec3", &ValVec<3>)
        .AddFunction("ValVec4", &ValVec<4>)
        .AddFunction("ValBool", [] { return Random::RangeInt(0, 1) != 0; })
        .AddFunction("ValChar", [] { return static_cast<char>(Random::RangeInt(-128, 127)); })
        .EndNamespace();
}
