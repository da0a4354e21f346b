#include <cmath>
#include <cstddef>
#include <optional>
#include <sstream>

#include <glm/glm.hpp>

#include "engine/LogSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/api/ClassConventions.h"
#include "scripting/bind/Binder.h"

// vec2, vec3 and vec4: Lua-owned vector values. The operations never raise for a nil vector: they
// log and return a zero result so that a script with a missing value keeps running.
namespace
{
    template <int N> using Vec = glm::vec<N, float, glm::defaultp>;

    template <int N> const char* ClassName()
    {
        static const char* const names[] = {"vec2", "vec3", "vec4"};
        return names[N - 2];
    }

    template <int N> Vec<N> Zero()
    {
        return Vec<N>(0.0f);
    }

    template <int N> Vec<N> Add(const Vec<N>* a, const Vec<N>* b)
    {
        if (!a || !b)
        {
            LogError("Cannot add nil vectors.");
            return Zero<N>();
        }
        return *a + *b;
    }

    template <int N> Vec<N> Subtract(const Vec<N>* a, const Vec<N>* b)
    {
        if (!a || !b)
        {
            LogError("Cannot subtract nil vectors.");
            return Zero<N>();
        }
        return *a - *b;
    }

    // vec2 and vec3 flip each sign (-0 from 0); vec4 computes 0 - c (+0 from 0).
    template <int N> Vec<N> Negate(const Vec<N>* a)
    {
        if (!a)
        {
            LogError("Cannot negate a nil vector.");
            return Zero<N>();
        }
        Vec<N> result;
        for (int i = 0; i < N; ++i)
            result[i] = N == 4 ? 0.0f - (*a)[i] : -(*a)[i];
        return result;
    }

    // The vector comes first; the second operand may be a number, a vector of the class or nil.
    template <int N> int Multiply(lua_State* L)
    {
        const Vec<N>* a = luabridge::Stack<const Vec<N>*>::Get(L, 1);
        Vec<N> result = Zero<N>();
        if (!a || lua_isnoneornil(L, 2))
        {
            LogWarning("Cannot multiply a vector with nil.");
            int line = 0;
            std::string text;
            ScriptingSystem::GetCurrentLuaLine(line, text, L);
            LogWarning("     | line %i: %s", line, text.c_str());
        }
        else if (lua_type(L, 2) == LUA_TNUMBER)
            result = *a * static_cast<float>(lua_tonumber(L, 2));
        else if (luabridge::detail::IsInstance(L, 2, luabridge::ClassKey<Vec<N>>()))
            result = *a * *luabridge::Stack<const Vec<N>*>::Get(L, 2);
        else
            LogWarning("Cannot multiply a vector with a non-vector or number");
        luabridge::Push(L, result);
        return 1;
    }

    // Called explicitly, nil equals nil and differs from any vector.
    template <int N> bool Equal(const Vec<N>* a, const Vec<N>* b)
    {
        if (!a || !b)
            return !a && !b;
        for (int i = 0; i < N; ++i)
            if (!((*a)[i] == (*b)[i]))
                return false;
        return true;
    }

    template <int N> float Length(const Vec<N>* a)
    {
        if (!a)
        {
            LogError("Cannot find the length of a nil vector.");
            return 0.0f;
        }
        return glm::length(*a);
    }

    template <int N> std::string ToString(const Vec<N>* a)
    {
        if (!a)
        {
            LogError("Cannot stringize a nil vector.");
            return std::string();
        }
        std::ostringstream out;
        out << "(";
        for (int i = 0; i < N; ++i)
            out << (i ? ", " : "") << (*a)[i];
        out << ")";
        return out.str();
    }

    // The zero vector gives NaN components, without a message.
    template <int N> Vec<N> Normalize(const Vec<N>* a)
    {
        if (!a)
        {
            LogError("Cannot normalize a nil vector.");
            return Zero<N>();
        }
        return *a * (1.0f / glm::length(*a));
    }

    template <int N> float Dot(const Vec<N>* a, const Vec<N>* b)
    {
        if (!a || !b)
        {
            LogError("Cannot find the dot product of a nil vector.");
            return 0.0f;
        }
        return glm::dot(*a, *b);
    }

    Vec<3> Cross(const Vec<3>* a, const Vec<3>* b)
    {
        if (!a || !b)
        {
            LogError("Cannot find the cross product of a nil vector.");
            return Zero<3>();
        }
        return glm::cross(*a, *b);
    }

    // The cosine is clamped so that rounding past 1 does not give NaN; a zero vector still does.
    template <int N> float AngleBetween(const Vec<N>* a, const Vec<N>* b)
    {
        if (!a || !b)
        {
            LogError("Cannot find the angle between a nil vector.");
            return 0.0f;
        }
        const float cosine = glm::dot(*a, *b) / (glm::length(*b) * glm::length(*a));
        return std::acos(std::isnan(cosine) ? cosine : glm::clamp(cosine, -1.0f, 1.0f));
    }

    template <int N> Vec<N> Lerp(const Vec<N>* a, const Vec<N>* b, float t, float e)
    {
        if (!a || !b)
        {
            LogError("Cannot lerp nil vectors.");
            return Zero<N>();
        }
        const float p = std::pow(t, e);
        return *a + (*b - *a) * p;
    }

    template <int N> float Distance(const Vec<N>* a, const Vec<N>* b)
    {
        if (!a || !b)
        {
            LogError("Cannot find distance between nil vectors.");
            return 0.0f;
        }
        return glm::length(*b - *a);
    }

    // nil or absent is 0; a number (or numeric string); anything else is a bad argument.
    float NumberOr0(lua_State* L, int index)
    {
        return lua_isnoneornil(L, index) ? 0.0f : static_cast<float>(luaL_checknumber(L, index));
    }

    template <int M> const Vec<M>* VectorArgument(lua_State* L, int index)
    {
        if (!luabridge::detail::IsInstance(L, index, luabridge::ClassKey<Vec<M>>()))
            return nullptr;
        return luabridge::Stack<const Vec<M>*>::Get(L, index);
    }

    // `new` decides by its first argument: a vector of this size is copied; a vector of another
    // size gives its leading components and the rest come from the arguments at their own
    // positions (vec3.new(v2, z) takes z from the second argument); otherwise numbers.
    template <int N> int New(lua_State* L)
    {
        Vec<N> result = Zero<N>();
        if (const auto* same = VectorArgument<N>(L, 1))
            result = *same;
        else if (const auto* v4 = N != 4 ? VectorArgument<4>(L, 1) : nullptr)
            for (int i = 0; i < N; ++i)
                result[i] = (*v4)[i];
        else if (const auto* v3 = N != 3 ? VectorArgument<3>(L, 1) : nullptr)
        {
            for (int i = 0; i < std::min(N, 3); ++i)
                result[i] = (*v3)[i];
            if (N == 4)
                result[3] = NumberOr0(L, 4);
        }
        else if (const auto* v2 = N != 2 ? VectorArgument<2>(L, 1) : nullptr)
        {
            result[0] = (*v2)[0];
            result[1] = (*v2)[1];
            if (N == 3)
                result[2] = NumberOr0(L, 2);
            if (N == 4)
            {
                result[2] = NumberOr0(L, 3);
                result[3] = NumberOr0(L, 4);
            }
        }
        else
            for (int i = 0; i < N; ++i)
                result[i] = NumberOr0(L, i + 1);
        luabridge::Push(L, result);
        return 1;
    }

    // The forms of `new` for the catalogue: numbers (nil or absent is 0), a vector of this size, or
    // one of another size with the rest at their own argument positions (pass nil where one is
    // not read).
    template <int N> auto NewForms()
    {
        using Number = std::optional<float>;
        using V = Vec<N>;
        if constexpr (N == 2)
            return luabridge::Forms<V(Number, Number), V(const V&), V(const Vec<3>&), V(const Vec<4>&)>();
        else if constexpr (N == 3)
            return luabridge::Forms<V(Number, Number, Number), V(const V&), V(const Vec<2>&, Number),
                                    V(const Vec<4>&)>();
        else
            return luabridge::Forms<V(Number, Number, Number, Number), V(const V&),
                                    V(const Vec<3>&, std::nullptr_t, std::nullptr_t, Number),
                                    V(const Vec<2>&, std::nullptr_t, Number, Number)>();
    }

    template <int N> void RegisterVector()
    {
        using V = Vec<N>;
        const auto vector = luabridge::GetGlobalNamespace(ScriptingSystem::luaState).BeginClass<V>(ClassName<N>());
        ScriptAPI::AddTypeMembers(vector, ClassName<N>());
        if constexpr (N == 2)
            vector.template AddConstructor<float, float>();
        else if constexpr (N == 3)
            vector.template AddConstructor<float, float, float>();
        else
            vector.template AddConstructor<float, float, float, float>();
        vector.AddStaticFunction("new", &New<N>, NewForms<N>());

        vector.AddData("x", &V::x).AddData("y", &V::y);
        if constexpr (N >= 3)
            vector.AddData("z", &V::z);
        if constexpr (N == 4)
            vector.AddData("w", &V::w);

        vector.AddFunction("__add", &Add<N>)
            .AddFunction("__sub", &Subtract<N>)
            .AddFunction("__mul", &Multiply<N>, luabridge::Forms<V(float), V(const V&)>())
            .AddFunction("__unm", &Negate<N>)
            .AddFunction("__eq", &Equal<N>)
            .AddFunction("__len", &Length<N>)
            .AddFunction("__tostring", &ToString<N>)
            .AddFunctionAndStatic("length", &Length<N>)
            .AddFunctionAndStatic("normalize", &Normalize<N>)
            .AddFunctionAndStatic("dot", &Dot<N>)
            .AddFunctionAndStatic("angleBetween", &AngleBetween<N>)
            .AddFunctionAndStatic("lerp", &Lerp<N>)
            .AddFunctionAndStatic("distance", &Distance<N>);
        if constexpr (N == 3)
            vector.AddFunctionAndStatic("cross", &Cross);
    }
} // namespace

void ScriptingSystem::InitAPI_Vec2()
{
    RegisterVector<2>();
}

void ScriptingSystem::InitAPI_Vec3()
{
    RegisterVector<3>();
}

void ScriptingSystem::InitAPI_Vec4()
{
    RegisterVector<4>();
}
