/*
 * Collects names of Lua globals and library fields from a Lua state or from a document, and builds
 * Lua code that tells which of them a chunk cannot see. Names are dotted strings in sorted sets,
 * so sets from either source can be compared or handed to MissingNamesProbe. The probe's answer is
 * a string, which NamesIn splits back into a set and Outermost can shorten.
 */
#include "support/LuaLibraries.h"

#include <filesystem>
#include <sstream>

#include <lua.hpp>

#include "support/TestSupport.h"

namespace TestSupport
{
    std::set<std::string> StockLuaNames()
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        std::set<std::string> names;
        lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
        // An absolute index, which stays right while the loops below push and pop.
        const int loaded = lua_gettop(L);
        lua_pushglobaltable(L);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0)
        {
            const std::string global = lua_tostring(L, -2);
            names.insert(global);
            // A library's table (package.loaded holds it under its name); _G is the globals again.
            lua_getfield(L, loaded, global.c_str());
            // The stack holds the key, its value and the field of package.loaded. For "string" the
            // last two are the same table; for "print" the field is nil, so no fields are listed.
            const bool library = global != "_G" && lua_rawequal(L, -1, -2);
            lua_pop(L, 1);
            if (library)
            {
                lua_pushnil(L);
                while (lua_next(L, -2) != 0)
                {
                    // Drops the value but keeps the key, which lua_next needs. The type is checked
                    // first because lua_tostring would turn a number key into a string in place
                    // and upset the traversal.
                    lua_pop(L, 1);
                    if (lua_type(L, -1) == LUA_TSTRING)
                        names.insert(global + "." + lua_tostring(L, -1));
                }
            }
            lua_pop(L, 1);
        }
        lua_close(L);
        return names;
    }

    // For "math.pi" the code steps from _ENV to math to pi, and a step into something that is not
    // a table counts as missing. The names go in unescaped, so they must hold no quote or
    // backslash. The chunk itself needs ipairs, table.concat and Globals.
    std::string MissingNamesProbe(const std::set<std::string>& names, const std::string& global)
    {
        std::string list;
        for (const std::string& name : names)
            list += "'" + name + "',";
        return "local missing = {} "
               "for _, name in ipairs({" +
               list +
               "}) do "
               "  local value = _ENV "
               "  for part in name:gmatch('[^.]+') do "
               "    if type(value) ~= 'table' then value = nil break end "
               "    value = value[part] "
               "  end "
               "  if value == nil then missing[#missing + 1] = name end "
               "end "
               "Globals." +
               global + " = table.concat(missing, ' ')";
    }

    std::set<std::string> DocumentedNames(const std::string& document, const std::string& marker)
    {
        const std::string text = ReadFile(std::filesystem::path(MARROWFEN_SOURCE_DIR) / document);
        std::set<std::string> names;
        const auto from = text.find(marker);
        // An absent marker gives an empty set, not an error.
        if (from == std::string::npos)
            return names;
        const auto to = text.find("\n\n", from);
        const std::string paragraph = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
        // Takes backquotes in pairs: in "`io` and `os`" the first pair is at 0 and 3, giving "io",
        // and the search goes on from 4. An unpaired last one is ignored.
        for (auto open = paragraph.find('`'); open != std::string::npos; open = paragraph.find('`', open))
        {
            const auto close = paragraph.find('`', open + 1);
            if (close == std::string::npos)
                break;
            names.insert(paragraph.substr(open + 1, close - open - 1));
            open = close + 1;
        }
        return names;
    }

    std::set<std::string> NamesIn(const std::string& text)
    {
        std::set<std::string> words;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            words.insert(word);
        return words;
    }

    std::set<std::string> Outermost(const std::set<std::string>& names)
    {
        std::set<std::string> outermost;
        // Looks at the part before the first dot: "io.open" stays when "io" itself is not in the
        // set.
        for (const std::string& name : names)
            if (const auto dot = name.find('.'); dot == std::string::npos || names.count(name.substr(0, dot)) == 0)
                outermost.insert(name);
        return outermost;
    }
} // namespace TestSupport
