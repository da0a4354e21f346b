#pragma once
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // As Parse, also naming each key that an object of the text gives more than once (the document
    // holds the last one's value): its member, keys joined by dots and indices in brackets
    // ("Data.entities.Data[3].Data.name").
    nlohmann::json Parse(std::string_view text, std::vector<std::string>& repeatedKeys);

    // A value as a message shows it: short values whole, long ones by their kind and size
    // ("the text \"abc\"", "a text of 90 characters", "an array of 3", "an empty object", "null", "5").
    std::string ValueText(const nlohmann::json& value);

    // The text at `path` below the document ({"Data", "scriptFile", "Data"}), for a reader that
    // cannot go on without it; nothing when a member on the way is missing or of another kind,
    // with `problem` naming that member as the other readers do ("Data.scriptFile: it is missing",
    // "Data: 5 stands where an object belongs").
    std::optional<std::string> TextAt(const nlohmann::json& document, std::initializer_list<const char*> path,
                                      std::string& problem);
}
