#pragma once
#include <memory>
#include <utility>

#include <string>

#include "scripting/bind/Describe.h"
#include "scripting/bind/Invoke.h"
#include "scripting/bind/LuaException.h"
#include "scripting/bind/LuaRef.h"

namespace luabridge
{
    template <class T> class Class;

    namespace detail
    {
        // Sets table[name] = the value on top (popped) without metamethods.
        void RawSetField(lua_State* L, const LuaRef& table, const char* name);
        // Opens the table `name` inside `parent`, creating it (with the namespace metatable) when absent.
        LuaRef OpenNamespace(const LuaRef& parent, const char* name);
        // Stores a property's holders (popped): the getter, and the setter above it when hasSetter.
        void AddNamespaceProperty(const LuaRef& table, const char* name, bool hasSetter);
        // The text of a key for error messages.
        const char* KeyText(lua_State* L, int index);
    } // namespace detail

    // Registration into a namespace table. Functions and constants become plain fields; properties
    // go through getters and optional setters. A table that already exists (such as `math`) is
    // reused as it is. Every operation leaves the Lua stack as it found it, and is recorded in the
    // API catalogue when one is recording (ApiCatalogue.h).
    class Namespace
    {
    public:
        Namespace(LuaRef table, std::shared_ptr<const Namespace> parent, std::string path = {})
            : table(std::move(table)), parent(std::move(parent)), path(std::move(path))
        {
        }

        Namespace BeginNamespace(const char* name) const
        {
            std::string inner = detail::ScopePath(path, name);
            detail::RecordScope(inner, false);
            return Namespace(detail::OpenNamespace(table, name), std::make_shared<const Namespace>(*this),
                             std::move(inner));
        }
        Namespace EndNamespace() const { return parent ? *parent : *this; }

        template <class T> Class<T> BeginClass(const char* name) const;

        template <class F> const Namespace& AddFunction(const char* name, F function) const
        {
            detail::RecordCallable<F>(path, name, MemberKind::Function);
            return Put(name, std::move(function));
        }

        // A raw Lua function with the forms it is called in, for the catalogue (Describe.h).
        template <class F, class... Form>
        const Namespace& AddFunction(const char* name, F function, Forms<Form...> forms) const
        {
            detail::RecordForms<F>(path, name, MemberKind::Function, forms);
            return Put(name, std::move(function));
        }

        // A plain field holding a number, string or boolean (scripts may overwrite it).
        template <class V> const Namespace& AddConstant(const char* name, const V& value) const
        {
            lua_State* L = table.State();
            detail::RecordConstant(path, name, value);
            Push(L, value);
            detail::RawSetField(L, table, name);
            return *this;
        }

        // A property read through `getter` (no arguments); assigning it raises "'%s' is read-only".
        template <class G> const Namespace& AddProperty(const char* name, G getter) const
        {
            lua_State* L = table.State();
            detail::RecordGetter<G>(path, name, false);
            detail::PushAccessor<1>(L, std::move(getter));
            detail::AddNamespaceProperty(table, name, false);
            return *this;
        }

        // A property with a setter taking the assigned value.
        template <class G, class S> const Namespace& AddProperty(const char* name, G getter, S setter) const
        {
            lua_State* L = table.State();
            detail::RecordGetter<G>(path, name, true);
            detail::PushAccessor<1>(L, std::move(getter));
            detail::PushAccessor<1>(L, std::move(setter));
            detail::AddNamespaceProperty(table, name, true);
            return *this;
        }

        const LuaRef& Table() const { return table; }
        // Dotted from the global table, which is "".
        const std::string& Path() const { return path; }

    private:
        template <class F> const Namespace& Put(const char* name, F function) const
        {
            lua_State* L = table.State();
            detail::PushFunction<1>(L, std::move(function));
            detail::RawSetField(L, table, name);
            return *this;
        }

        LuaRef table;
        std::shared_ptr<const Namespace> parent;
        std::string path;
    };

    // The global namespace (_G, a plain table). Installs the panic handler first.
    Namespace GetGlobalNamespace(lua_State* L);
} // namespace luabridge

#include "scripting/bind/Class.h"
