/*
 * Registers four Lua classes from one set of templates, one for each element type a range can
 * have. Element<T> supplies what differs between them: the type's name for messages, a test of a
 * Lua argument and the way to read it. New and RegisterRange are written once on top of that. The
 * vector classes have to be registered earlier, as InitAPI_Math does, because the vector ranges
 * take and return their values.
 */
#include <string>

#include <glm/glm.hpp>

#include "engine/math/MathTypes.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ClassConventions.h"
#include "scripting/bind/Binder.h"

// RangeNumber, RangeVec2, RangeVec3 and RangeVec4: Lua-owned MFMath ranges. Nothing requires
// min <= max; a random draw reorders each component by itself.
namespace
{
    // Declared but not defined, so a range of an element type without a specialisation fails to
    // compile.
    template <class T> struct Element;
    template <> struct Element<float>
    {
        static constexpr const char* name = "float";
        // Compares the exact Lua type, so a numeric string such as "5" is refused, although
        // lua_tonumber would convert it.
        static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
        static float Get(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
    };
    template <int N> struct VectorElement
    {
        using V = glm::vec<N, float, glm::defaultp>;
        static bool Is(lua_State* L, int index) { return luabridge::detail::IsInstance(L, index, luabridge::ClassKey<V>()); }
        static V Get(lua_State* L, int index) { return luabridge::Stack<V>::Get(L, index); }
    };
    template <> struct Element<glm::vec2> : VectorElement<2>
    {
        static constexpr const char* name = "vec2";
    };
    template <> struct Element<glm::vec3> : VectorElement<3>
    {
        static constexpr const char* name = "vec3";
    };
    template <> struct Element<glm::vec4> : VectorElement<4>
    {
        static constexpr const char* name = "vec4";
    };

    // new(a, b): a copy of a range, {0, 0} for nothing, {a, a} for one element, {a, b} for two;
    // other arguments are logged and give the zero range.
    template <class T> MFMath::Range<T> New(lua_State* L)
    {
        using E = Element<T>;
        // Tested first, because a range is not an element and would otherwise end in the error
        // below. A second argument is ignored here.
        if (luabridge::detail::IsInstance(L, 1, luabridge::ClassKey<MFMath::Range<T>>()))
            return luabridge::Stack<MFMath::Range<T>>::Get(L, 1);
        // A missing first argument decides the result alone: new(nil, 5) gives the zero range too.
        if (lua_isnoneornil(L, 1))
            return {};
        const bool secondOk = lua_isnoneornil(L, 2) || E::Is(L, 2);
        if (!luabridge::Expect(E::Is(L, 1) && secondOk, std::string("Cannot create ") + E::name +
                                                            " Range from non - " + E::name + " type"))
            return {};
        const T min = E::Get(L, 1);
        // For numbers, new(3) gives {3, 3} and new(1, 5) gives {1, 5}; new(5, 1) stays {5, 1}.
        return {min, lua_isnoneornil(L, 2) ? min : E::Get(L, 2)};
    }

    template <class T> bool Equal(const MFMath::Range<T>& a, const MFMath::Range<T>& b)
    {
        // Compares exactly and in order, so {1, 5} and {5, 1} differ although they span the same
        // values.
        return a.min == b.min && a.max == b.max;
    }

    template <class T> void RegisterRange(lua_State* L, const char* luaName)
    {
        using R = MFMath::Range<T>;
        const auto range = luabridge::GetGlobalNamespace(L).BeginClass<R>(luaName);
        ScriptAPI::AddTypeMembers(range, luaName);
        // The word template is required because the type of range depends on T; without it the <
        // would be parsed as less-than.
        range.template AddConstructor<const T&, const T&>()
            .AddStaticFunction("new", &New<T>)
            .AddFunction("__eq", &Equal<T>)
            .AddData("min", &R::min)
            .AddData("max", &R::max)
            .AddFunction("GetRandom", &R::GetRandom);
    }
} // namespace

void ScriptingSystem::InitAPI_Range()
{
    RegisterRange<float>(luaState, "RangeNumber");
    RegisterRange<glm::vec2>(luaState, "RangeVec2");
    RegisterRange<glm::vec3>(luaState, "RangeVec3");
    RegisterRange<glm::vec4>(luaState, "RangeVec4");
}
