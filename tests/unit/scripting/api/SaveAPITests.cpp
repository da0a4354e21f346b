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
        {"Save.SetString('word', 'x'); Save.GetInt('word', 0)", "type must be number, but is string"},
        {"Save.SetInt('number', 1); Save.GetString('number', '')", "type must be string, but is number"},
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

    // A stored floating-point number out of the integer range reads clamped, not undefined.
    Cases({{"Save.SetFloat('huge', -1e30); assert(Save.GetInt('huge', 0) == math.mininteger)"}});
}
