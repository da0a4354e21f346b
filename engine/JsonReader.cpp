#include "engine/JsonReader.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace
{
    // The library's own document builder, stopped as soon as an object or array opens past the limit.
    class DepthLimitedBuilder
    {
    public:
        explicit DepthLimitedBuilder(json& result) : builder(result, true) {}

        bool null() { return builder.null(); }
        bool boolean(bool value) { return builder.boolean(value); }
        bool number_integer(json::number_integer_t value) { return builder.number_integer(value); }
        bool number_unsigned(json::number_unsigned_t value) { return builder.number_unsigned(value); }
        bool number_float(json::number_float_t value, const json::string_t& text)
        {
            return builder.number_float(value, text);
        }
        bool string(json::string_t& value) { return builder.string(value); }
        bool binary(json::binary_t& value) { return builder.binary(value); }
        bool key(json::string_t& value) { return builder.key(value); }
        bool start_object(std::size_t count) { return Open() && builder.start_object(count); }
        bool end_object()
        {
            --depth;
            return builder.end_object();
        }
        bool start_array(std::size_t count) { return Open() && builder.start_array(count); }
        bool end_array()
        {
            --depth;
            return builder.end_array();
        }
        template <class Exception>
        bool parse_error(std::size_t position, const std::string& token, const Exception& error)
        {
            return builder.parse_error(position, token, error);
        }

        bool tooDeep = false;

    private:
        bool Open()
        {
            if (++depth <= JsonReader::MaxDepth)
                return true;
            tooDeep = true;
            return false;
        }

        nlohmann::detail::json_sax_dom_parser<json> builder;
        std::size_t depth = 0;
    };
}

namespace JsonReader
{
    json Parse(std::string_view text, bool ignoreTrailingText)
    {
        json result;
        DepthLimitedBuilder builder(result);
        json::sax_parse(text, &builder, json::input_format_t::json, !ignoreTrailingText);
        if (builder.tooDeep)
            throw std::runtime_error("the document is nested deeper than " + std::to_string(MaxDepth) + " levels");
        return result;
    }
}
