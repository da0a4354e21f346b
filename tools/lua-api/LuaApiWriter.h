#pragma once
#include <string>
#include <vector>

#include "scripting/bind/ApiCatalogue.h"

// Writes what the binder recorded of the Lua API as text: the reference (docs/lua-api.md) and the
// definition file that Lua language servers read (docs/lua-api.lua). Both list every namespace
// and class, and in each the members in a fixed order, so the same API gives the same bytes.
namespace LuaApiWriter
{
    std::string Reference(const luabridge::ApiCatalogue& catalogue);
    std::string Definitions(const luabridge::ApiCatalogue& catalogue);
    // The functions ("Scope.name") whose arguments and results the catalogue does not know: raw
    // Lua functions registered without their forms. The reference must not be written with them.
    std::vector<std::string> Undescribed(const luabridge::ApiCatalogue& catalogue);
} // namespace LuaApiWriter
