#pragma once
#include <cstddef>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// Every JSON text that comes from outside the program is read here: a document nested deeper
// than MaxDepth is refused before it is built, since writing, copying or walking it would
// exhaust the stack.
namespace JsonReader
{
    inline constexpr std::size_t MaxDepth = 512;

    // Throws the library's parse error for text that is not JSON, and std::runtime_error for a
    // document nested deeper than MaxDepth. Text after the document is an error unless ignored.
    nlohmann::json Parse(std::string_view text, bool ignoreTrailingText = false);
}
