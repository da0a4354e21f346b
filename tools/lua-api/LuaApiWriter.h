#pragma once
#include <string>

#include "scripting/bind/ApiCatalogue.h"

// Writes what the binder recorded of the Lua API as text: the reference (docs/lua-api.md) and the
// definition file that Lua language servers read (docs/lua-api.lua). Both list every namespace
// and class, and in each the members in a fixed order, so the same API gives the same bytes.
namespace LuaApiWriter
{
    std::string Reference(const luabridge::ApiCatalogue& catalogue);
    std::string Definitions(const luabridge::ApiCatalogue& catalogue);
} // namespace LuaApiWriter
