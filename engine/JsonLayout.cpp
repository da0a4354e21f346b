#include "engine/JsonLayout.h"

#include <nlohmann/json.hpp>

namespace JsonLayout
{
    namespace
    {
        constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    }

    Layout Of(std::string_view text)
    {
        Layout layout;
        if (text.starts_with(ByteOrderMark))
        {
            layout.mark = ByteOrderMark;
            text.remove_prefix(ByteOrderMark.size());
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        {
            layout.finalNewline = layout.finalNewline || text.back() == '\n';
            text.remove_suffix(1);
        }
        const std::size_t lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos)
        {
            // One line: a document written compact. One with nothing in it ("{}", a placeholder) has no
            // layout of its own.
            if ((text.starts_with('{') || text.starts_with('[')) && text.find_first_of(":,") != std::string_view::npos)
                layout.indent = -1;
            return layout;
        }
        // The first indented line holds one level: the members of the outermost object or list.
        const std::string_view line = text.substr(lineEnd + 1);
        const std::size_t width = line.find_first_not_of(line.empty() ? ' ' : line.front());
        if (line.empty() || (line.front() != ' ' && line.front() != '\t') || width == std::string_view::npos)
            return layout;
        const std::size_t other = line.find_first_not_of(" \t");
        if (other != width)
            return layout; // spaces and tabs mixed
        layout.indent = static_cast<int>(width);
        layout.indentChar = line.front();
        return layout;
    }

    std::string Write(const nlohmann::json& document, const Layout& layout)
    {
        std::string text = layout.mark;
        text += document.dump(layout.indent, layout.indentChar, false, nlohmann::json::error_handler_t::replace);
        if (layout.finalNewline)
            text += '\n';
        return text;
    }
}
