#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/Save.h"
#include "engine/platform/Platform.h"
#include "support/TestSupport.h"
#include "unit/scripting/LuaTestRunner.h"

// The namespace Save from Lua: typed values in the two save documents.
namespace SaveAPITestsLocal
{
    class SaveAPITest : public LuaTest::ScriptingTest
    {
    protected:
        void SetUp() override
        {
            ScriptingTest::SetUp();
            Save::ResetForTests();
        }
        void TearDown() override
        {
            Save::ResetForTests();
            ScriptingTest::TearDown();
        }

        static nlohmann::json SavedDocument(Platform::Folder folder)
        {
            const auto path = *Platform::UserFolder(folder) / "save.json";
            return nlohmann::json::parse(TestSupport::ReadFile(path)); // throws when not valid JSON
        }
    };
} // namespace
using namespace SaveAPITestsLocal;

TEST_F(SaveAPITest, TypedGettersAndSettersInEitherDocument)
{
    Cases({
        {"assert(Save.GetInt('visits', 7, false) == 7 and Save.GetInt('visits', 8, true) == 8)"},
        {"Save.SetInt('visits', 3, true)\n"
         "assert(Save.GetInt('visits', 0, true) == 3 and Save.GetInt('visits', 0, false) == 0)"},
        // The flag may be left out: the local document.
        {"Save.SetInt('lives', 2); assert(Save.GetInt('lives', 0, false) == 2 and Save.GetInt('lives', 0, true) == 0)"},
        {"Save.SetString('name', 'Ada', true)\n"
         "assert(Save.GetString('name', 'none', true) == 'Ada' and Save.GetString('name', 'none', false) == 'none')"},
        {"assert(Save.GetString('nothing') == '')"},
        {"Save.SetFloat('volume', 0.5, false); assert(Save.GetFloat('volume', 1, false) == 0.5)\n"
         "assert(Save.GetInt('volume', 9, false) == 0)"},
        {"Save.SetInt('big', math.maxinteger); assert(Save.GetInt('big', 0) == math.maxinteger)"},
        // A value of another kind reads as the default.
        {"Save.SetString('word', 'x'); assert(Save.GetInt('word', 4) == 4 and Save.GetFloat('word', 2) == 2)"},
        {"Save.SetInt('number', 1); assert(Save.GetString('number', 'd') == 'd')"},
        {"Save.GetInt('missing')", "number expected"},
        {"Save.GetFloat('missing')", "number expected"},
        {"Save.SetInt('fraction', 1.5)", "number has no integer representation"},
    });
}

// Whatever a script writes, both files stay valid JSON, and what can be kept reads back.
TEST_F(SaveAPITest, FilesStayValidJsonWhateverScriptsWrite)
{
    Cases({{"Save.SetString('quotes', 'say \"hi\"\\n\\t\\0end', true)\n"
            "Save.SetString('bytes', '\\255\\254 ok', true)\n"
            "Save.SetFloat('huge', 1e300, false)\n"
            "Save.SetFloat('nan', 0/0, false)\n"
            "Save.SetInt('min', math.mininteger, false)"}});
    Save::SaveFiles();
    const nlohmann::json global = SavedDocument(Platform::Folder::Roaming);
    const nlohmann::json local = SavedDocument(Platform::Folder::Local);
    EXPECT_EQ(global["quotes"].get<std::string>(), std::string("say \"hi\"\n\t\0end", 14));
    EXPECT_TRUE(global["bytes"].get<std::string>().ends_with(" ok"));
    EXPECT_TRUE(local.contains("huge") && local.contains("nan"));
    EXPECT_EQ(local["min"].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());

    // What was written reads back at the next start: NaN and the infinities too (1e300 is no float).
    Save::ResetForTests();
    Save::LoadFiles();
    Cases({{"local nan = Save.GetFloat('nan', 0); assert(nan ~= nan)\n"
            "assert(Save.GetFloat('huge', 0) == math.huge)"}});

    // A stored floating-point number out of the integer range reads as the default, not clamped.
    Cases({{"Save.SetFloat('huge', -1e30); assert(Save.GetInt('huge', 3) == 3)"}});
}

// The player's script counts its visits in either document whatever the file holds: a value of the
// wrong kind or range reads as the script's default (told once), a document that is no object is
// kept aside, and the count goes on from there without wrapping.
TEST_F(SaveAPITest, AScriptCountsOnOverAnyStoredValue)
{
    const struct
    {
        const char* file;
        const char* logged;
    } cases[] = {
        {R"({"visits":"abc","name":"Ada"})", "\"visits\" holds \"abc\""},
        {R"({"visits":1e308,"name":"Ada"})", "\"visits\" holds 1e+308"},
        {R"({"visits":-1e308,"name":"Ada"})", "\"visits\" holds -1e+308"},
        {R"({"visits":[1],"name":"Ada"})", "\"visits\" holds [1]"},
        {R"({"visits":null,"name":"Ada"})", "\"visits\" holds null"},
        {R"("hello")", "save.json.bad"},
        {"[1, 2, 3]", "save.json.bad"},
    };
    for (const bool global : {false, true})
    {
        const Platform::Folder folder = global ? Platform::Folder::Roaming : Platform::Folder::Local;
        const auto path = *Platform::UserFolder(folder) / "save.json";
        for (const auto& c : cases)
        {
            Save::ResetForTests();
            std::filesystem::remove(path.string() + ".bad");
            TestSupport::WriteFile(path, c.file);
            TestSupport::LogCapture log;
            Save::LoadFiles();
            const std::string flag = global ? "true" : "false";
            const std::string count = "local visits = Save.GetInt('visits', 0, " + flag +
                                      ") + 1\n"
                                      "Save.SetInt('visits', visits, " +
                                      flag +
                                      ")\n"
                                      "Save.SetFloat('volume', 0.5, " +
                                      flag +
                                      ")\n"
                                      "Save.SetString('greeted', 'yes', " +
                                      flag +
                                      ")\n"
                                      "assert(visits == 1, visits)";
            Cases({{count.c_str()}});
            // One warning, naming the file and what it holds.
            EXPECT_EQ(log.ProblemsHolding("").size(), 1u) << c.file << ::testing::PrintToString(log.Texts());
            EXPECT_EQ(log.ProblemsHolding(path.string()).size(), 1u) << c.file;
            EXPECT_EQ(log.ProblemsHolding(c.logged).size(), 1u) << c.file << ::testing::PrintToString(log.Texts());
            Save::SaveFiles();
            const nlohmann::json saved = SavedDocument(folder);
            EXPECT_EQ(saved["visits"], 1) << c.file;
            EXPECT_EQ(saved["greeted"], "yes") << c.file;
            EXPECT_EQ(saved.value("name", "Ada"), "Ada") << c.file;
        }
    }
}
