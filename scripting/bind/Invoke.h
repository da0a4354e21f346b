#pragma once
#include <array>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "scripting/bind/Stack.h"

// Calling C++ from Lua: argument conversion, the result push and the exception boundary.
// Every bound callable lives in a userdata (a "holder"); functions are C closures over it, and
// properties keep holders in their class's getter and setter tables.
namespace luabridge::detail
{
    template <class... A> struct TypeList
    {
    };

    template <class F> struct Signature : Signature<decltype(&F::operator())>
    {
    };
    template <class R, class... A> struct Signature<R (*)(A...)>
    {
        using Result = R;
        using Args = TypeList<A...>;
    };
    template <class R, class... A> struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)>
    {
    };
    template <class R, class C, class... A> struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)>
    {
    };
    template <class R, class C, class... A> struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)>
    {
    };
    template <class R, class C, class... A> struct Signature<R (C::*)(A...) noexcept> : Signature<R (*)(A...)>
    {
    };
    template <class R, class C, class... A> struct Signature<R (C::*)(A...) const noexcept> : Signature<R (*)(A...)>
    {
    };

    // A member function called with its object as the first argument.
    template <class M> struct MemberCall;
    template <class R, class C, class... A> struct MemberCall<R (C::*)(A...)>
    {
        R (C::*function)(A...);
        R operator()(C& self, A... args) const { return (self.*function)(std::forward<A>(args)...); }
    };
    template <class R, class C, class... A> struct MemberCall<R (C::*)(A...) const>
    {
        R (C::*function)(A...) const;
        R operator()(const C& self, A... args) const { return (self.*function)(std::forward<A>(args)...); }
    };
    template <class R, class C, class... A> struct MemberCall<R (C::*)(A...) noexcept> : MemberCall<R (C::*)(A...)>
    {
    };
    template <class R, class C, class... A>
    struct MemberCall<R (C::*)(A...) const noexcept> : MemberCall<R (C::*)(A...) const>
    {
    };

    template <class F> auto Adapt(F f)
    {
        if constexpr (std::is_member_function_pointer_v<F>)
            return MemberCall<F>{f};
        else
            return f;
    }

    // One argument: lua_State* takes no Lua value and receives the state itself.
    template <class A> struct Arg
    {
        using Plain = std::remove_cvref_t<A>;
        static constexpr bool takesValue = !std::is_same_v<Plain, lua_State*>;
        static decltype(auto) Get(lua_State* L, int index)
        {
            if constexpr (!takesValue)
                return L;
            else
                return Stack<Plain>::Get(L, index);
        }
    };

    template <class... A> constexpr std::array<int, sizeof...(A)> ArgumentOffsets()
    {
        std::array<int, sizeof...(A)> offsets{};
        [[maybe_unused]] int next = 0;
        [[maybe_unused]] std::size_t i = 0;
        ((offsets[i++] = next, next += Arg<A>::takesValue ? 1 : 0), ...);
        return offsets;
    }

    template <class R, class V> void PushResult(lua_State* L, V&& value)
    {
        using Plain = std::remove_cvref_t<R>;
        if constexpr (std::is_lvalue_reference_v<R> && IsBoundClass<Plain>)
            Stack<Plain*>::Push(L, const_cast<Plain*>(&value));
        else
            Push(L, std::forward<V>(value));
    }

    // Returned by callables that pushed their one result themselves.
    struct Pushed
    {
    };

    // A callable of signature int(lua_State*) is a raw Lua function: it returns its result count.
    template <class R, class... A>
    inline constexpr bool IsRaw = std::is_same_v<R, int>&& std::is_same_v<TypeList<A...>, TypeList<lua_State*>>;

    template <class F, class R, class... A, std::size_t... I>
    int CallUnpacked(lua_State* L, F& f, [[maybe_unused]] int start, TypeList<A...>, std::index_sequence<I...>)
    {
        [[maybe_unused]] static constexpr auto offsets = ArgumentOffsets<A...>();
        // Braced initialisation converts the arguments left to right.
        std::tuple<decltype(Arg<A>::Get(L, 0))...> args{Arg<A>::Get(L, start + offsets[I])...};
        if constexpr (IsRaw<R, A...>)
            return std::apply(f, std::move(args));
        else if constexpr (std::is_void_v<R>)
        {
            std::apply(f, std::move(args));
            return 0;
        }
        else if constexpr (std::is_same_v<R, Pushed>)
        {
            std::apply(f, std::move(args));
            return 1;
        }
        else
        {
            PushResult<R>(L, std::apply(f, std::move(args)));
            return 1;
        }
    }

    // Converts the arguments starting at `start`, calls f and pushes its result.
    template <class F> int Call(lua_State* L, F& f, int start)
    {
        using S = Signature<F>;
        return [&]<class... A>(TypeList<A...> list) {
            return CallUnpacked<F, typename S::Result>(L, f, start, list, std::index_sequence_for<A...>{});
        }(typename S::Args{});
    }

    // The exception boundary: a standard exception becomes a Lua error with its text. Lua's own
    // errors are not standard exceptions and pass through.
    template <class Body> int Protected(lua_State* L, Body&& body)
    {
        try
        {
            return body();
        }
        catch (const std::exception& e)
        {
            lua_pushstring(L, e.what());
        }
        return lua_error(L);
    }

    struct Callable
    {
        int (*invoke)(lua_State* L, Callable* self);
    };

    template <class F, int Start> struct FunctionHolder : Callable
    {
        explicit FunctionHolder(F function) : Callable{&Invoke}, f(std::move(function)) {}
        static int Invoke(lua_State* L, Callable* self)
        {
            auto& f = static_cast<FunctionHolder*>(self)->f;
            return Protected(L, [&] { return Call(L, f, Start); });
        }
        F f;
    };

    // Data member read: class-typed members are references into the owner.
    template <class T, class M> struct DataGetHolder : Callable
    {
        explicit DataGetHolder(M T::*member) : Callable{&Invoke}, member(member) {}
        static int Invoke(lua_State* L, Callable* self)
        {
            auto member = static_cast<DataGetHolder*>(self)->member;
            return Protected(L,
                             [&]
                             {
                                 T* object = static_cast<T*>(GetInstance(L, 1, ClassKey<T>(), false)->object);
                                 if constexpr (IsBoundClass<M>)
                                     PushMemberReference(L, &(object->*member), ClassKey<M>(), 1);
                                 else
                                     Stack<M>::Push(L, object->*member);
                                 return 1;
                             });
        }
        M T::*member;
    };

    // Data member write (stack: object, value): class-typed values are copied in.
    template <class T, class M> struct DataSetHolder : Callable
    {
        explicit DataSetHolder(M T::*member) : Callable{&Invoke}, member(member) {}
        static int Invoke(lua_State* L, Callable* self)
        {
            auto member = static_cast<DataSetHolder*>(self)->member;
            return Protected(L,
                             [&]
                             {
                                 T* object = static_cast<T*>(GetInstance(L, 1, ClassKey<T>(), false)->object);
                                 object->*member = Stack<M>::Get(L, 2);
                                 return 0;
                             });
        }
        M T::*member;
    };

    template <class H> int HolderGc(lua_State* L)
    {
        static_cast<H*>(lua_touserdata(L, 1))->~H();
        return 0;
    }

    template <class H> struct HolderGcKey
    {
        static inline const char key = 0;
    };

    // Pushes a holder userdata; holders that own resources are destroyed with it.
    template <class H, class... A> H* PushHolder(lua_State* L, A&&... args)
    {
        static_assert(alignof(H) <= alignof(std::max_align_t));
        auto* holder = new (lua_newuserdatauv(L, sizeof(H), 0)) H(std::forward<A>(args)...);
        if constexpr (!std::is_trivially_destructible_v<H>)
        {
            if (lua_rawgetp(L, LUA_REGISTRYINDEX, &HolderGcKey<H>::key) != LUA_TTABLE)
            {
                lua_pop(L, 1);
                lua_createtable(L, 0, 2);
                lua_pushcfunction(L, &HolderGc<H>);
                lua_setfield(L, -2, "__gc");
                lua_pushboolean(L, 0);
                lua_setfield(L, -2, "__metatable"); // scripts cannot reach the finalizer
                lua_pushvalue(L, -1);
                lua_rawsetp(L, LUA_REGISTRYINDEX, &HolderGcKey<H>::key);
            }
            lua_setmetatable(L, -2);
        }
        return holder;
    }

    template <class H> int CallHolder(lua_State* L)
    {
        return H::Invoke(L, static_cast<H*>(lua_touserdata(L, lua_upvalueindex(1))));
    }

    // Pushes a Lua function calling f with the Lua arguments from `Start` on.
    template <int Start, class F> void PushFunction(lua_State* L, F f)
    {
        auto adapted = Adapt(std::move(f));
        using H = FunctionHolder<decltype(adapted), Start>;
        PushHolder<H>(L, std::move(adapted));
        lua_pushcclosure(L, &CallHolder<H>, 1);
    }

    // Pushes a holder for a property table (called directly by __index / __newindex).
    template <int Start, class F> void PushAccessor(lua_State* L, F f)
    {
        auto adapted = Adapt(std::move(f));
        PushHolder<FunctionHolder<decltype(adapted), Start>>(L, std::move(adapted));
    }
} // namespace luabridge::detail
