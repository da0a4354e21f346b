/*
 * Builds the exact spellings that type ids are hashed from, so changing one character here would
 * change ids.
 */
#include "engine/reflection/TypeName.h"

namespace Reflection::Hashing
{
    std::string DropClassKeyword(std::string_view written)
    {
        // Only one leading keyword goes; "enum " and keywords inside template arguments stay.
        for (std::string_view keyword : {std::string_view("class "), std::string_view("struct ")})
        {
            if (written.substr(0, keyword.size()) == keyword)
                return std::string(written.substr(keyword.size()));
        }
        return std::string(written);
    }

    std::string TemplateArguments(const std::vector<std::string>& arguments)
    {
        std::string text = "<";
        for (std::size_t i = 0; i < arguments.size(); ++i)
        {
            if (i > 0)
                text += ',';
            text += arguments[i];
        }
        // An int vector's last argument, "class std::allocator<int>", makes the list end in "> >".
        if (!arguments.empty() && !arguments.back().empty() && arguments.back().back() == '>')
            text += ' ';
        text += '>';
        return text;
    }
}
