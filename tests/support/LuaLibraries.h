#pragma once
#include <set>
#include <string>

// What the documents say of the standard libraries, held against what Lua code really sees.
namespace TestSupport
{
    // Every name stock Lua's standard libraries give a chunk ("print", "string.format", "math.pi"),
    // read from a fresh state with every library open: a global, or a field of a library's table.
    std::set<std::string> StockLuaNames();

    // A Lua statement that sets Globals.<global> to the names of `names` that the chunk running it
    // does not see (through its _ENV), in order, separated by spaces.
    std::string MissingNamesProbe(const std::set<std::string>& names, const std::string& global);

    // The names in backquotes in the paragraph of a document under the source folder that begins
    // with `marker` (it ends at a blank line).
    std::set<std::string> DocumentedNames(const std::string& document, const std::string& marker);

    // The names of a probe's answer (separated by spaces).
    std::set<std::string> NamesIn(const std::string& text);

    // The names without those whose table is among them ("io.open" goes where "io" is).
    std::set<std::string> Outermost(const std::set<std::string>& names);
} // namespace TestSupport
