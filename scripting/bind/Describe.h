#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "scripting/bind/ApiCatalogue.h"
#include "scripting/bind/Invoke.h"

namespace luabridge
{
    // The forms in which a raw Lua function (int(lua_State*)) is called, for the catalogue, which
    // cannot read them from its signature: each a C++ function type, read by the rules below, with
    // what Lua passes (after the instance, for a method) and what it gets. Besides the types the
    // conversions know, std::optional<T> stands for "T or nil", std::vector<T> for a table of T
    // at 1, 2, ..., and std::nullptr_t for an argument that is not read (pass nil).
    template <class... Form> struct Forms
    {
    };
} // namespace luabridge

// The kinds of a bound callable's arguments and result, read from its C++ signature with the same
// rules the conversions follow (Stack.h, Invoke.h), for the catalogue.
namespace luabridge::detail
{
    template <class T> struct Described
    {
    };
    template <class T> struct Described<std::optional<T>>
    {
        using Inner = T;
        static constexpr bool orNil = true, list = false;
    };
    template <class T> struct Described<std::vector<T>>
    {
        using Inner = T;
        static constexpr bool orNil = false, list = true;
    };

    template <class A> ValueKind KindOf()
    {
        using P = std::remove_cvref_t<A>;
        if constexpr (requires { typename Described<P>::Inner; })
        {
            ValueKind kind = KindOf<typename Described<P>::Inner>();
            kind.orNil = kind.orNil || Described<P>::orNil;
            kind.list = kind.list || Described<P>::list;
            return kind;
        }
        else if constexpr (std::is_void_v<P> || std::is_null_pointer_v<P>)
            return {ValueKind::Nothing};
        else if constexpr (std::is_same_v<P, bool>)
            return {ValueKind::Boolean};
        else if constexpr (std::is_same_v<P, char> || std::is_same_v<P, std::string>)
            return {ValueKind::String};
        else if constexpr (std::is_floating_point_v<P>)
            return {ValueKind::Number};
        else if constexpr (std::is_integral_v<P>)
            return {ValueKind::Integer};
        else if constexpr (std::is_same_v<P, const char*> || std::is_same_v<P, char*>)
            return {ValueKind::String, nullptr, true};
        else if constexpr (std::is_pointer_v<P>)
            return {ValueKind::Class, ClassKey<std::remove_cv_t<std::remove_pointer_t<P>>>(), true};
        else if constexpr (IsBoundClass<P> && !std::is_same_v<P, Pushed>)
            return {ValueKind::Class, ClassKey<P>()};
        else
            return {ValueKind::Any}; // LuaRef, or a result pushed by the binding itself
    }

    struct CallableKinds
    {
        std::vector<ValueKind> arguments;
        ValueKind result;
    };

    // `skipInstance`: the first Lua argument is the instance of a method and is not listed.
    template <class F> CallableKinds DescribeCallable(bool skipInstance)
    {
        using Adapted = decltype(Adapt(std::declval<F>()));
        using S = Signature<Adapted>;
        using R = typename S::Result;
        return []<class... A>(bool skip, TypeList<A...>)
        {
            CallableKinds kinds;
            if constexpr (IsRaw<R, A...>)
            {
                kinds.arguments.push_back({ValueKind::Varargs});
                kinds.result = {ValueKind::Any};
            }
            else
            {
                ((Arg<A>::takesValue ? kinds.arguments.push_back(KindOf<A>()) : void()), ...);
                if (skip && !kinds.arguments.empty())
                    kinds.arguments.erase(kinds.arguments.begin());
                kinds.result = KindOf<R>();
            }
            return kinds;
        }(skipInstance, typename S::Args{});
    }

    inline ApiMember Member(const std::string& scope, const char* name, MemberKind kind,
                            std::vector<ValueKind> arguments, ValueKind result, bool writable = false)
    {
        ApiMember member;
        member.scope = scope;
        member.name = name;
        member.kind = kind;
        member.arguments = std::move(arguments);
        member.result = result;
        member.writable = writable;
        return member;
    }

    // Records a callable member when a catalogue is recording.
    template <class F> void RecordCallable(const std::string& scope, const char* name, MemberKind kind)
    {
        ApiCatalogue* catalogue = Recording();
        if (!catalogue)
            return;
        CallableKinds kinds = DescribeCallable<F>(kind == MemberKind::Method);
        catalogue->AddMember(Member(scope, name, kind, std::move(kinds.arguments), kinds.result));
    }

    template <class F> struct FormOf;
    template <class R, class... A> struct FormOf<R(A...)>
    {
        static ApiForm Get() { return {{KindOf<A>()...}, KindOf<R>()}; }
    };

    // Records a raw function with the forms it is called in.
    template <class F, class First, class... Rest>
    void RecordForms(const std::string& scope, const char* name, MemberKind kind, Forms<First, Rest...>)
    {
        using S = Signature<decltype(Adapt(std::declval<F>()))>;
        static_assert(
            []<class... A>(TypeList<A...>) { return IsRaw<typename S::Result, A...>; }(typename S::Args{}),
            "Forms describe raw Lua functions only: the others are read from their signatures");
        ApiCatalogue* catalogue = Recording();
        if (!catalogue)
            return;
        ApiForm first = FormOf<First>::Get();
        ApiMember member = Member(scope, name, kind, std::move(first.arguments), first.result);
        member.otherForms = {FormOf<Rest>::Get()...};
        catalogue->AddMember(std::move(member));
    }

    // Records a property or data member of kind `value`.
    inline void RecordValue(const std::string& scope, const char* name, MemberKind kind, ValueKind value, bool writable)
    {
        if (ApiCatalogue* catalogue = Recording())
            catalogue->AddMember(Member(scope, name, kind, {}, value, writable));
    }

    // Records a property read through the getter G.
    template <class G> void RecordGetter(const std::string& scope, const char* name, bool writable)
    {
        if (Recording())
            RecordValue(scope, name, MemberKind::Property, DescribeCallable<G>(false).result, writable);
    }

    template <class V> std::string ConstantText(const V& value)
    {
        using P = std::remove_cvref_t<std::decay_t<V>>;
        if constexpr (std::is_same_v<P, bool>)
            return value ? "true" : "false";
        else if constexpr (std::is_floating_point_v<P>)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%.14g", static_cast<double>(value));
            return text;
        }
        else if constexpr (std::is_integral_v<P>)
            return std::to_string(value);
        else if constexpr (IsBoundClass<P>)
            return {}; // an instance: no source text shows it
        else
        {
            std::string quoted = "\"";
            for (char c : std::string(value))
                quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
            return quoted + "\"";
        }
    }

    template <class V> void RecordConstant(const std::string& scope, const char* name, const V& value)
    {
        if (ApiCatalogue* catalogue = Recording())
        {
            ApiMember member = Member(scope, name, MemberKind::Constant, {}, KindOf<std::decay_t<V>>());
            member.result.orNil = false;
            member.value = ConstantText(value);
            catalogue->AddMember(std::move(member));
        }
    }

    inline void RecordScope(const std::string& path, bool isClass, const void* classKey = nullptr)
    {
        if (ApiCatalogue* catalogue = Recording())
            catalogue->AddScope({path, isClass, classKey});
    }
} // namespace luabridge::detail
