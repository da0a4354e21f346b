#pragma once
#include <string>
#include <utility>

#include "scripting/bind/Namespace.h"

namespace luabridge
{
    namespace detail
    {
        template <class P> struct MemberOf;
        template <class C, class M> struct MemberOf<M C::*>
        {
            using Type = M;
        };

        struct ClassTables
        {
            LuaRef metatable; // of the instances: methods, metamethods, hidden property tables
            LuaRef statics;   // the class table scripts see: static functions, __call
        };
        // Creates the class (registered under `key`) in the namespace, or reopens it.
        ClassTables OpenClass(const LuaRef& ns, const void* key, const char* name);
        // Stores the holder on top (popped) in the class's getter or setter table.
        void AddClassAccessor(const LuaRef& metatable, const char* name, bool setter);
        // Stores the function on top (popped) as __call of the static table.
        void SetConstructor(const LuaRef& statics);
    } // namespace detail

    // Registration of class T: instances are userdata whose metatable holds the methods and
    // metamethods; the global class table holds static functions and the `__call` constructor.
    // A class can be reopened by later steps: each adds members. Every member is recorded in the
    // API catalogue when one is recording (ApiCatalogue.h).
    template <class T> class Class
    {
    public:
        Class(Namespace ns, detail::ClassTables tables, std::string path)
            : ns(std::move(ns)), tables(std::move(tables)), path(std::move(path))
        {
        }

        Namespace EndClass() const { return ns; }

        // `T(args...)` as `__call` (the class table itself is not passed on), built in place.
        template <class... A> const Class& AddConstructor() const
        {
            return AddConstructorFunction(
                [](lua_State* L, A... args)
                {
                    detail::PushNewValue<T>(L, ClassKey<T>(), std::forward<A>(args)...);
                    return detail::Pushed{};
                });
        }

        // `__call` through a factory that returns a T (or pushes its result and returns Pushed).
        template <class F> const Class& AddConstructorFunction(F factory) const
        {
            if (detail::Recording())
            {
                detail::CallableKinds kinds = detail::DescribeCallable<F>(false);
                detail::Recording()->AddMember(detail::Member(path, "__call", MemberKind::Constructor,
                                                              std::move(kinds.arguments),
                                                              {ValueKind::Class, ClassKey<T>()}));
            }
            lua_State* L = State();
            detail::PushFunction<2>(L, std::move(factory));
            detail::SetConstructor(tables.statics);
            return *this;
        }

        // A method: a member function, or a callable whose first parameter is the instance.
        // Names starting with "__" that Lua knows are metamethods.
        template <class F> const Class& AddFunction(const char* name, F function) const
        {
            detail::RecordCallable<F>(path, name, MemberKind::Method);
            Put(tables.metatable, name, std::move(function));
            return *this;
        }

        template <class F> const Class& AddStaticFunction(const char* name, F function) const
        {
            detail::RecordCallable<F>(path, name, MemberKind::StaticFunction);
            Put(tables.statics, name, std::move(function));
            return *this;
        }

        // The same two for raw Lua functions, with the forms they are called in (Describe.h).
        template <class F, class... Form>
        const Class& AddFunction(const char* name, F function, Forms<Form...> forms) const
        {
            detail::RecordForms<F>(path, name, MemberKind::Method, forms);
            Put(tables.metatable, name, std::move(function));
            return *this;
        }

        template <class F, class... Form>
        const Class& AddStaticFunction(const char* name, F function, Forms<Form...> forms) const
        {
            detail::RecordForms<F>(path, name, MemberKind::StaticFunction, forms);
            Put(tables.statics, name, std::move(function));
            return *this;
        }

        // One function reachable as a method and as a static function (`v:f()` and `Class.f(v)`).
        template <class F> const Class& AddFunctionAndStatic(const char* name, F function) const
        {
            detail::RecordCallable<F>(path, name, MemberKind::MethodAndStatic);
            Put(tables.metatable, name, function);
            Put(tables.statics, name, std::move(function));
            return *this;
        }

        // A data member; class-typed members read as references into the owner.
        template <class P> const Class& AddData(const char* name, P member, bool writable = true) const
        {
            static_assert(std::is_member_object_pointer_v<P>, "AddData takes a pointer to a data member");
            using M = typename detail::MemberOf<P>::Type;
            detail::RecordValue(path, name, MemberKind::Data, detail::KindOf<M>(), writable);
            lua_State* L = State();
            detail::PushHolder<detail::DataGetHolder<T, M>>(L, member);
            detail::AddClassAccessor(tables.metatable, name, false);
            if (writable)
            {
                detail::PushHolder<detail::DataSetHolder<T, M>>(L, member);
                detail::AddClassAccessor(tables.metatable, name, true);
            }
            return *this;
        }

        // A data member read as above but written through `setter` (the instance and the value),
        // which may check or convert what is assigned.
        template <class P, class S> const Class& AddData(const char* name, P member, S setter) const
        {
            AddData(name, member, false);
            using M = typename detail::MemberOf<P>::Type;
            detail::RecordValue(path, name, MemberKind::Data, detail::KindOf<M>(), true);
            detail::PushAccessor<1>(State(), std::move(setter));
            detail::AddClassAccessor(tables.metatable, name, true);
            return *this;
        }

        // A property: the getter takes the instance (a const member function or a callable);
        // the setter takes the instance and the value.
        template <class G> const Class& AddProperty(const char* name, G getter) const
        {
            detail::RecordGetter<G>(path, name, false);
            lua_State* L = State();
            detail::PushAccessor<1>(L, std::move(getter));
            detail::AddClassAccessor(tables.metatable, name, false);
            return *this;
        }

        template <class G, class S> const Class& AddProperty(const char* name, G getter, S setter) const
        {
            AddProperty(name, std::move(getter));
            detail::RecordGetter<G>(path, name, true);
            lua_State* L = State();
            detail::PushAccessor<1>(L, std::move(setter));
            detail::AddClassAccessor(tables.metatable, name, true);
            return *this;
        }

        // Checks every later access through a reference to an engine-owned T (see ReferenceGuard).
        const Class& SetReferenceGuard(const ReferenceGuard* guard) const
        {
            detail::GuardHolder<T>::guard = guard;
            return *this;
        }

        const LuaRef& Metatable() const { return tables.metatable; }
        // Dotted from the global table: the class's name in the catalogue.
        const std::string& Path() const { return path; }
        const LuaRef& Statics() const { return tables.statics; }

    private:
        lua_State* State() const { return tables.metatable.State(); }

        template <class F> void Put(const LuaRef& table, const char* name, F function) const
        {
            detail::PushFunction<1>(State(), std::move(function));
            detail::RawSetField(State(), table, name);
        }

        Namespace ns;
        detail::ClassTables tables;
        std::string path;
    };

    template <class T> Class<T> Namespace::BeginClass(const char* name) const
    {
        std::string classPath = detail::ScopePath(path, name);
        detail::RecordScope(classPath, true, ClassKey<T>());
        return Class<T>(*this, detail::OpenClass(table, ClassKey<T>(), name), std::move(classPath));
    }
} // namespace luabridge
