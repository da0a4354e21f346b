#pragma once
#include <string>

#include "engine/reflection/Database.h"
#include "scripting/bind/Binder.h"

namespace ScriptAPI
{
    // The special members every registered class carries, which the script-data serialisation
    // relies on: `__ctype` (the reflected type name) and `__type` (the Lua class name), each as
    // method and static function, and the static `__defaultCtor` (a default value instance). A
    // record that is not reflected gives its own name as `typeName`: it answers that, while script
    // data, which finds no such reflected type, still will not store it.
    template <class T>
    const luabridge::Class<T>& AddTypeMembers(const luabridge::Class<T>& c, const std::string& luaName,
                                              const std::string& typeName = {})
    {
        const std::string reflectedName = typeName.empty() ? Reflection::Database::GetType<T>().name : typeName;
        c.AddFunctionAndStatic("__ctype", [reflectedName] { return reflectedName; });
        c.AddFunctionAndStatic("__type", [luaName] { return luaName; });
        c.AddStaticFunction("__defaultCtor", [] { return T(); });
        return c;
    }
} // namespace ScriptAPI
