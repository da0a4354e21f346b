/*
 * Parses JSON through the library's event interface and words short descriptions of values for
 * error messages. Parser events go to a wrapper that counts open objects and arrays, hands
 * accepted events to the library's own builder and, when asked, keeps a stack of frames from which
 * a repeated key's path is composed. A wrapper method returning false ends the parse, and a flag
 * then tells the caller to throw. The path lookup walks a finished document and uses the same
 * value descriptions in its messages.
 */
#include "engine/JsonReader.h"

#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace
{
    // The library's own document builder, stopped as soon as an object or array opens past the limit.
    // Asked for them, it also names the keys an object gives twice, which the library's builder
    // takes silently (the last one wins).
    class DepthLimitedBuilder
    {
    public:
        // The true makes the library's builder throw on a syntax error, so a parse that returns
        // has either finished or been stopped by the depth limit.
        DepthLimitedBuilder(json& result, std::vector<std::string>* repeatedKeys)
            : builder(result, true), repeated(repeatedKeys)
        {
        }

        bool null() { return Element() && builder.null(); }
        bool boolean(bool value) { return Element() && builder.boolean(value); }
        bool number_integer(json::number_integer_t value) { return Element() && builder.number_integer(value); }
        bool number_unsigned(json::number_unsigned_t value) { return Element() && builder.number_unsigned(value); }
        bool number_float(json::number_float_t value, const json::string_t& text)
        {
            return Element() && builder.number_float(value, text);
        }
        bool string(json::string_t& value) { return Element() && builder.string(value); }
        bool binary(json::binary_t& value) { return Element() && builder.binary(value); }
        bool key(json::string_t& value)
        {
            if (repeated != nullptr)
            {
                // Opening the object has already pushed its frame, so back() is the object this
                // key belongs to. A key given three times is listed twice, once for each repeat.
                Frame& object = frames.back();
                if (!object.keys.insert(value).second)
                    repeated->push_back(Member() + (frames.size() > 1 ? "." : "") + value);
                // Set before the value arrives, since a repeat found deeper down reads it from
                // here as part of its path.
                object.key = value;
            }
            return builder.key(value);
        }
        // Element must run before Open: it counts the new object in the array that holds it, and
        // after Open the innermost frame would be the object's own.
        bool start_object(std::size_t count) { return Element() && Open(false) && builder.start_object(count); }
        bool end_object()
        {
            Close();
            return builder.end_object();
        }
        bool start_array(std::size_t count) { return Element() && Open(true) && builder.start_array(count); }
        bool end_array()
        {
            Close();
            return builder.end_array();
        }
        template <class Exception>
        bool parse_error(std::size_t position, const std::string& token, const Exception& error)
        {
            return builder.parse_error(position, token, error);
        }

        bool tooDeep = false;

    private:
        // An object or array being read: where its reader is in it, and an object's keys so far.
        struct Frame
        {
            bool array = false;
            // Raised as each element begins, so the current index is one less.
            std::size_t elements = 0;
            std::string key;
            std::set<std::string> keys;
        };

        // A value begins: in an array, it is the next element.
        bool Element()
        {
            if (repeated != nullptr && !frames.empty() && frames.back().array)
                ++frames.back().elements;
            return true;
        }

        bool Open(bool array)
        {
            // The root is level 1, so 512 nested levels pass and the 513th is refused before the
            // library's builder hears of it.
            if (++depth > JsonReader::MaxDepth)
            {
                tooDeep = true;
                return false;
            }
            if (repeated != nullptr)
                frames.push_back(Frame{array, 0, {}, {}});
            return true;
        }

        void Close()
        {
            --depth;
            if (repeated != nullptr && !frames.empty())
                frames.pop_back();
        }

        // The member whose value is the innermost object or array being read.
        std::string Member() const
        {
            std::string text;
            // The innermost frame is left out, because its own key is not part of the path to it.
            // For {"a":[{"x":1,"x":2}]} the root gives "a" and the array, with one element begun,
            // gives "[0]"; key() then appends ".x" to make "a[0].x".
            for (std::size_t i = 0; i + 1 < frames.size(); ++i)
            {
                const Frame& frame = frames[i];
                if (frame.array)
                    text += "[" + std::to_string(frame.elements - 1) + "]";
                else
                    text += (text.empty() ? "" : ".") + frame.key;
            }
            return text;
        }

        nlohmann::detail::json_sax_dom_parser<json> builder;
        std::size_t depth = 0;
        std::vector<std::string>* repeated = nullptr;
        std::vector<Frame> frames;
    };

    json ParseWith(std::string_view text, bool ignoreTrailingText, std::vector<std::string>* repeatedKeys)
    {
        json result;
        DepthLimitedBuilder builder(result, repeatedKeys);
        json::sax_parse(text, &builder, json::input_format_t::json, !ignoreTrailingText);
        if (builder.tooDeep)
            throw std::runtime_error("the document is nested deeper than " + std::to_string(JsonReader::MaxDepth) +
                                     " levels");
        return result;
    }
}

namespace JsonReader
{
    json Parse(std::string_view text, bool ignoreTrailingText)
    {
        return ParseWith(text, ignoreTrailingText, nullptr);
    }

    json Parse(std::string_view text, std::vector<std::string>& repeatedKeys)
    {
        // Cleared first, so that after a throw the list holds nothing from an earlier text.
        repeatedKeys.clear();
        return ParseWith(text, false, &repeatedKeys);
    }

    std::string ValueText(const json& value)
    {
        if (value.is_string())
        {
            const std::string& text = value.get_ref<const std::string&>();
            // The limit of 24 counts bytes, without quotes or escapes. The replace handler keeps
            // dump from throwing on text that is not valid UTF-8.
            return text.size() <= 24 ? "the text " + value.dump(-1, ' ', false, json::error_handler_t::replace)
                                     : "a text of " + std::to_string(text.size()) + " characters";
        }
        if (value.is_object())
            return value.empty() ? "an empty object" : "an object";
        if (value.is_array())
            return "an array of " + std::to_string(value.size());
        if (value.is_null())
            return "null";
        return value.dump();
    }

    std::optional<std::string> TextAt(const json& document, std::initializer_list<const char*> path,
                                      std::string& problem)
    {
        const json* value = &document;
        std::string member;
        for (const char* key : path)
        {
            // Tested before the next key is added, so the message names the member of the wrong
            // kind: with {"Data": 5} and the path Data, scriptFile, the second round reports
            // "Data".
            if (!value->is_object())
            {
                problem = member.empty() ? "the document is " + ValueText(*value) + ", not an object"
                                         : member + ": " + ValueText(*value) + " stands where an object belongs";
                return std::nullopt;
            }
            member += (member.empty() ? "" : ".") + std::string(key);
            const auto found = value->find(key);
            if (found == value->end())
            {
                problem = member + ": it is missing";
                return std::nullopt;
            }
            value = &*found;
        }
        if (!value->is_string())
        {
            problem = member + ": " + ValueText(*value) + " stands where a text belongs";
            return std::nullopt;
        }
        problem.clear();
        return value->get<std::string>();
    }
} // namespace JsonReader
