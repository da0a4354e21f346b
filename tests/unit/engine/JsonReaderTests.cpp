/*
 * Checks that JsonReader::Parse accepts nesting up to JsonReader::MaxDepth, refuses anything
 * deeper, and reports malformed text with nlohmann's own parse_error.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/JsonReader.h"

namespace
{
    std::string Arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
}

TEST(JsonReader, DocumentsNestedPastTheLimitAreRefusedBeforeTheyAreBuilt)
{
    // Each level dumps as one opening and one closing bracket, so the length shows that no level
    // was lost.
    EXPECT_EQ(JsonReader::Parse(Arrays(JsonReader::MaxDepth)).dump().size(), 2 * JsonReader::MaxDepth);
    // The object is a level itself, which leaves MaxDepth - 1 for the arrays.
    EXPECT_EQ(JsonReader::Parse(R"({"a":)" + Arrays(JsonReader::MaxDepth - 1) + "}").size(), 1u);
    for (std::size_t depth : {JsonReader::MaxDepth + 1, std::size_t{300000}})
        EXPECT_THROW(JsonReader::Parse(Arrays(depth)), std::runtime_error) << depth;
    // Deep but unfinished text is refused for its depth first, whatever follows.
    EXPECT_THROW(JsonReader::Parse(std::string(100000, '{')), std::exception);
}

TEST(JsonReader, TextThatIsNotJsonThrowsTheLibrarysError)
{
    EXPECT_THROW(JsonReader::Parse("{\"a\": "), nlohmann::json::parse_error);
    EXPECT_THROW(JsonReader::Parse(""), nlohmann::json::parse_error);
    EXPECT_THROW(JsonReader::Parse("[1] tail"), nlohmann::json::parse_error);
    // With true as the second argument, text after the first value is ignored.
    EXPECT_EQ(JsonReader::Parse("[1] tail", true), nlohmann::json::array({1}));
    EXPECT_TRUE(JsonReader::Parse("null").is_null());
}
