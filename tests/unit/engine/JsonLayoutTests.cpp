#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/JsonLayout.h"

using json = nlohmann::json;

// A document written again in the layout of the file it came from is the file's text again, in each
// layout an author keeps; a text with no layout of its own is written in the program's.
TEST(JsonLayout, ADocumentIsWrittenAgainInItsFilesOwnLayout)
{
    const json document = {{"Type", "Tag"}, {"Data", {{"tag", {{"Data", "a"}}}, {"list", {1, 2}}}}};
    const std::string mark = "\xEF\xBB\xBF";
    const std::string ours = document.dump(4);
    const struct
    {
        const char* layout;
        std::string text;
        std::string written; // when it is not `text`
    } cases[] = {
        {"four spaces", document.dump(4), ""},
        {"two spaces and a line end", document.dump(2) + "\n", ""},
        {"tabs", document.dump(1, '\t'), ""},
        {"one line", document.dump(), ""},
        {"a byte-order mark", mark + document.dump(2), ""},
        {"spaces and tabs mixed", "{\n \t\"Data\": 1\n}", ours},
        {"nothing in it", "{}", ours},
        {"no indentation", "{\n\"Data\": 1\n}", ours},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(JsonLayout::Write(document, JsonLayout::Of(c.text)), c.written.empty() ? c.text : c.written);
    }
}
