#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

// How a JSON file is laid out, so that a program that writes it again writes it as its author keeps it:
// the indentation of its lines, a byte-order mark before the text, a line end after it.
namespace JsonLayout
{
    struct Layout
    {
        std::string mark;        // the byte-order mark the text starts with, or none
        int indent = 4;          // characters per level; -1 for a text on one line
        char indentChar = ' ';   // ' ' or '\t'
        bool finalNewline = false;
    };

    // The layout of a file's text (as read, "\r\n" made "\n"). A text on one line that holds a member is
    // compact; a text whose indentation is not one run of spaces or of tabs, or that holds nothing ("{}"),
    // gets the program's own: four spaces a level.
    Layout Of(std::string_view text);

    // The document as text in that layout; text that is not UTF-8 is written with replacement characters.
    std::string Write(const nlohmann::json& document, const Layout& layout = {});
}
