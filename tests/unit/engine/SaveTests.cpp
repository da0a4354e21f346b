#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <unistd.h>
#include <vector>

#include "engine/Save.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

class SaveTest : public ::testing::Test
{
protected:
    void SetUp() override { Save::ResetForTests(); }
    void TearDown() override { Save::ResetForTests(); }
    TestSupport::ScopedUserFolders folders;
};

TEST_F(SaveTest, FirstRunCreatesBothFoldersAndWritesCompactDocuments)
{
    Save::LoadFiles();
    EXPECT_TRUE(fs::is_directory(folders.Local()));
    EXPECT_TRUE(fs::is_directory(folders.Roaming()));
    EXPECT_EQ(Save::GetFloat("musicVolume", 1.0f, false), 1.0f);

    Save::SetFloat("musicVolume", 1.0f, false);
    Save::SetFloat("sfxVolume", 0.3f, false);
    Save::SaveFiles();
    EXPECT_EQ(ReadFile(folders.Local() / "save.json"), R"({"musicVolume":1.0,"sfxVolume":0.3})");
    EXPECT_EQ(ReadFile(folders.Roaming() / "save.json"), "null");
}

TEST_F(SaveTest, ReadsNumbersBooleansAndTrailingText)
{
    WriteFile(folders.Local() / "save.json", R"({"musicVolume":0.5,"sfxVolume":true,"n":3} trailing)");
    WriteFile(folders.Roaming() / "save.json", R"({"name":"x","off":false})");
    Save::LoadFiles();
    EXPECT_EQ(Save::GetFloat("musicVolume", 0.0f, false), 0.5f);
    EXPECT_EQ(Save::GetFloat("sfxVolume", 0.0f, false), 1.0f);
    EXPECT_EQ(Save::GetFloat("n", 0.0f, false), 3.0f);
    EXPECT_EQ(Save::GetFloat("off", 7.0f, true), 0.0f);
    EXPECT_EQ(Save::GetFloat("missing", 7.0f, true), 7.0f);
    EXPECT_EQ(Save::GetFloat("musicVolume", 7.0f, true), 7.0f); // documents are separate
    // A value of another kind reads as the default.
    EXPECT_EQ(Save::GetFloat("name", 9.0f, true), 9.0f);
}

TEST_F(SaveTest, TornTemporariesOfEndedSavesGoAtStartAndOthersStay)
{
    const std::string ended = ".tmp" + std::to_string(TestSupport::EndedProcess());
    const std::string running = ".tmp" + std::to_string(::getppid());
    const struct
    {
        fs::path file;
        bool kept;
    } cases[] = {
        {folders.Local() / ("save.json" + ended), false},
        {folders.Roaming() / ("save.json" + ended), false},
        {folders.Local() / ("save.json" + running), true}, // a save still being written
        {folders.Roaming() / ("notes" + ended), true},     // no file of ours
        {folders.Roaming() / ("Database.json" + ended), true}, // the asset database's own
    };
    for (const auto& c : cases)
        WriteFile(c.file, R"({"musicVol)");
    TestSupport::LogCapture log;
    Save::LoadFiles();
    for (const auto& c : cases)
    {
        EXPECT_EQ(fs::exists(c.file), c.kept) << c.file;
        EXPECT_EQ(log.Contains("[Warning]: Removed " + c.file.string() + ", left by a save that did not finish"),
                  !c.kept)
            << c.file;
    }
}

TEST_F(SaveTest, DamagedFileIsKeptAsideNotOverwritten)
{
    const std::string damaged = R"({"musicVolume":0.5,)";
    WriteFile(folders.Local() / "save.json", damaged);
    TestSupport::LogCapture log;
    Save::LoadFiles();

    EXPECT_EQ(Save::GetFloat("musicVolume", 0.25f, false), 0.25f);
    EXPECT_EQ(ReadFile(folders.Local() / "save.json.bad"), damaged);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_NE(log.Texts()[0].find("[Warning]: "), std::string::npos);
    EXPECT_NE(log.Texts()[0].find("save.json.bad"), std::string::npos);

    Save::SetFloat("musicVolume", 0.5f, false);
    Save::SaveFiles();
    EXPECT_EQ(ReadFile(folders.Local() / "save.json"), R"({"musicVolume":0.5})");
    EXPECT_EQ(ReadFile(folders.Local() / "save.json.bad"), damaged);

    // Damaged again, twice: each copy is kept under a name with its time, none over another.
    const std::string later[] = {R"({"musicVolume":0.7,)", R"({"musicVolume":0.9,)"};
    for (const std::string& text : later)
    {
        Save::ResetForTests();
        WriteFile(folders.Local() / "save.json", text);
        Save::LoadFiles();
    }
    std::vector<std::string> kept;
    const std::regex stamped(R"(save\.json\.[0-9]{8}-[0-9]{6}(-[0-9]+)?\.bad)");
    for (const auto& entry : fs::directory_iterator(folders.Local()))
        if (entry.path().extension() == ".bad")
        {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "save.json.bad" || std::regex_match(name, stamped)) << name;
            kept.push_back(ReadFile(entry.path()));
        }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{damaged, later[0], later[1]}));
    EXPECT_EQ(ReadFile(folders.Local() / "save.json.bad"), damaged);
}

// Another program (the game that the editor's Play started) writes the file while this one runs:
// what this run did not change is never written back over it, whether or not there was a file when
// the run started. A value read as its default and stored back as it was (the volumes the audio
// system reads at start and stores at its end) is no change.
TEST_F(SaveTest, OnlyTheValuesThisRunChangedAreWrittenOverWhatAnotherProgramWroteSince)
{
    const auto volumesReadAndStoredBack = []
    {
        const float music = Save::GetFloat("musicVolume", 1.0f, false);
        const float effects = Save::GetFloat("sfxVolume", 1.0f, false);
        Save::SetFloat("musicVolume", music, false);
        Save::SetFloat("sfxVolume", effects, false);
    };
    const struct
    {
        const char* name;
        const char* atStart; // nullptr: no file when the run starts
        std::function<void()> run;
        const char* expected;
    } cases[] = {
        {"nothing set", R"({"musicVolume":1.0})", [] {}, R"({"musicVolume":0.5,"visits":1})"},
        {"a value set as it was", R"({"musicVolume":1.0})", [] { Save::SetFloat("musicVolume", 1.0f, false); },
         R"({"musicVolume":0.5,"visits":1})"},
        {"another value changed", R"({"musicVolume":1.0})", [] { Save::SetFloat("sfxVolume", 0.5f, false); },
         R"({"musicVolume":0.5,"sfxVolume":0.5,"visits":1})"},
        {"the other's value changed too", R"({"musicVolume":1.0})", [] { Save::SetInt("visits", 7, false); },
         R"({"musicVolume":0.5,"visits":7})"},
        {"no file at the start, a value set unread", nullptr, [] { Save::SetFloat("musicVolume", 1.0f, false); },
         R"({"musicVolume":1.0,"visits":1})"},
        {"no file at the start, the volumes read as their defaults and stored back", nullptr, volumesReadAndStoredBack,
         R"({"musicVolume":0.5,"visits":1})"},
        {"a file without them, the volumes read as their defaults and stored back", R"({"visits":0})",
         volumesReadAndStoredBack, R"({"musicVolume":0.5,"visits":1})"},
        {"no file at the start, a default read and then changed", nullptr,
         []
         {
             Save::GetFloat("musicVolume", 1.0f, false);
             Save::SetFloat("musicVolume", 0.25f, false);
         },
         R"({"musicVolume":0.25,"visits":1})"},
        {"no file at the start, every kind read as its default and stored back", nullptr,
         []
         {
             Save::SetInt("visits", Save::GetInt("visits", 0, false), false);
             Save::SetString("name", Save::GetString("name", "Ada", false), false);
             Save::SetFloat("musicVolume", Save::GetFloat("musicVolume", 1.0f, false), false);
         },
         R"({"musicVolume":0.5,"visits":1})"},
    };
    const fs::path file = folders.Local() / "save.json";
    for (const auto& c : cases)
    {
        Save::ResetForTests();
        fs::remove(file);
        if (c.atStart != nullptr)
            WriteFile(file, c.atStart);
        Save::LoadFiles();
        WriteFile(file, R"({"musicVolume":0.5,"visits":1})"); // the other program's shutdown
        c.run();
        Save::SaveFiles();
        EXPECT_EQ(ReadFile(file), c.expected) << c.name;
        // Once written, nothing is changed since: a second save (the frozen game's, then the one at
        // the end) leaves what another program wrote in between.
        WriteFile(file, R"({"later":true})");
        Save::SaveFiles();
        EXPECT_EQ(ReadFile(file), R"({"later":true})") << c.name;
    }
}

TEST_F(SaveTest, AFailedWriteNamesTheFileAndTheReason)
{
    WriteFile(folders.Local() / "save.json", R"({"kept":1.0})");
    // The write goes through a temporary beside the file; a folder in its place stops it.
    fs::path temporary = folders.Local() / "save.json";
    temporary += ".tmp" + std::to_string(::getpid());
    fs::create_directories(temporary);
    Save::LoadFiles();
    TestSupport::LogCapture log;
    Save::SetFloat("kept", 2.0f, false);
    Save::SaveFiles();
    EXPECT_TRUE(log.Contains("[Warning]: Could not write " + (folders.Local() / "save.json").string() +
                             ": Is a directory (the temporary " + temporary.string() + ")"))
        << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(ReadFile(folders.Local() / "save.json"), R"({"kept":1.0})");
    fs::remove(temporary);
}

TEST_F(SaveTest, SetFloatOnADocumentThatWasNoObjectStores)
{
    WriteFile(folders.Roaming() / "save.json", "[1,2]");
    Save::LoadFiles();
    EXPECT_EQ(Save::GetFloat("k", 2.0f, true), 2.0f);
    EXPECT_NO_THROW(Save::SetFloat("k", 1.0f, true));
    EXPECT_EQ(Save::GetFloat("k", 2.0f, true), 1.0f);
}

TEST_F(SaveTest, DocumentsNestedPastTheLimitAreDamagedFiles)
{
    // Depth counts every object and array, the outer object included.
    const auto nested = [](std::size_t depth) {
        return R"({"k":1,"deep":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    const struct
    {
        std::size_t depth;
        bool kept;
    } cases[] = {{512, true}, {513, false}, {300000, false}};
    for (const auto& c : cases)
    {
        Save::ResetForTests();
        fs::remove(folders.Local() / "save.json.bad");
        WriteFile(folders.Local() / "save.json", nested(c.depth));
        Save::LoadFiles();
        EXPECT_EQ(Save::GetFloat("k", 0.0f, false), c.kept ? 1.0f : 0.0f) << c.depth;
        EXPECT_EQ(fs::exists(folders.Local() / "save.json.bad"), !c.kept) << c.depth;
        // The write at exit goes through whatever was kept.
        Save::SetFloat("written", 1.0f, false);
        Save::SaveFiles();
        EXPECT_EQ(ReadFile(folders.Local() / "save.json").substr(0, 6), c.kept ? R"({"deep)" : R"({"writ)") << c.depth;
    }
}

TEST_F(SaveTest, NonFiniteNumbersAreWrittenAsTextsThatReadBackAsThemselves)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    Save::SetFloat("nan", std::numeric_limits<float>::quiet_NaN(), false);
    Save::SetFloat("up", infinity, false);
    Save::SetFloat("down", -infinity, false);
    Save::SetString("word", "Infinite", false);
    Save::SaveFiles();
    EXPECT_EQ(ReadFile(folders.Local() / "save.json"),
              R"({"down":"-Infinity","nan":"NaN","up":"Infinity","word":"Infinite"})");

    Save::ResetForTests();
    Save::LoadFiles();
    EXPECT_TRUE(std::isnan(Save::GetFloat("nan", 0.0f, false)));
    EXPECT_EQ(Save::GetFloat("up", 0.0f, false), infinity);
    EXPECT_EQ(Save::GetFloat("down", 0.0f, false), -infinity);
    // No integer holds them: as integers they read as the default.
    EXPECT_EQ(Save::GetInt("nan", 5, false), 5);
    EXPECT_EQ(Save::GetInt("down", 5, false), 5);
    // Any other text is still no number.
    EXPECT_EQ(Save::GetFloat("word", 6.0f, false), 6.0f);
    EXPECT_EQ(Save::GetString("up", "", false), "Infinity");
}

// A stored value that a getter cannot hand out in its kind (another JSON kind, or past the range of
// its kind) reads as the caller's default, told once with the file and the key, in either
// document; nothing throws and the file is not written over when nothing was stored.
TEST_F(SaveTest, AValueOfTheWrongKindOrRangeReadsAsTheDefaultWithOneWarning)
{
    using Getter = std::function<bool()>; // reads the key "k" twice; true when both gave the default
    const auto asInt = [](bool global) -> Getter
    { return [global] { return Save::GetInt("k", 42, global) == 42 && Save::GetInt("k", 42, global) == 42; }; };
    const auto asFloat = [](bool global) -> Getter {
        return [global]
        { return Save::GetFloat("k", 0.5f, global) == 0.5f && Save::GetFloat("k", 0.5f, global) == 0.5f; };
    };
    const auto asString = [](bool global) -> Getter
    {
        return [global]
        { return Save::GetString("k", "dflt", global) == "dflt" && Save::GetString("k", "dflt", global) == "dflt"; };
    };
    const struct
    {
        const char* stored;
        std::function<Getter(bool)> getter;
    } cases[] = {
        {R"("abc")", asInt},
        {"[1,2]", asInt},
        {R"({"a":1})", asInt},
        {"null", asInt},
        {"1e308", asInt},
        {"-1e308", asInt},
        {"9223372036854775808", asInt},
        {"18446744073709551615", asInt},
        {"9.3e18", asInt},
        {R"("NaN")", asInt},
        {R"("Infinity")", asInt},
        {R"("-Infinity")", asInt},
        {R"("abc")", asFloat},
        {"[]", asFloat},
        {"{}", asFloat},
        {"null", asFloat},
        {"1e308", asFloat},
        {"-3.5e38", asFloat},
        {R"("nan")", asFloat},
        {"5", asString},
        {"1.5", asString},
        {"true", asString},
        {"[]", asString},
        {"{}", asString},
        {"null", asString},
    };
    for (const bool global : {false, true})
    {
        const fs::path file = (global ? folders.Roaming() : folders.Local()) / "save.json";
        for (const auto& c : cases)
        {
            Save::ResetForTests();
            const std::string text = std::string(R"({"k":)") + c.stored + R"(,"other":1})";
            WriteFile(file, text);
            Save::LoadFiles();
            TestSupport::LogCapture log;
            EXPECT_TRUE(c.getter(global)()) << c.stored << " global " << global;
            ASSERT_EQ(log.Texts().size(), 1u) << c.stored << ::testing::PrintToString(log.Texts());
            EXPECT_EQ(log.Texts()[0].rfind("[Warning]: " + file.string() + ": \"k\" holds ", 0), 0u) << log.Texts()[0];
            // The other values still read, and nothing is written back when nothing was stored.
            EXPECT_EQ(Save::GetInt("other", 0, global), 1);
            Save::SaveFiles();
            EXPECT_EQ(ReadFile(file), text) << c.stored;
        }
    }
}

// A getter that could not use a stored value (of another kind, or outside the range it reads)
// answered a default; the run stores that default back before each write (the audio system's
// volumes), and the file keeps the user's value through every write. Only a value the run really
// changed replaces it.
TEST_F(SaveTest, ADefaultReadInPlaceOfAStoredValueAndStoredBackLeavesItThroughEveryWrite)
{
    // Each reads the value once, at the run's start, and gives what stores it back.
    using StoreBack = std::function<void()>;
    const auto volume = []
    {
        const float read = Save::GetFloat("k", 1.0f, false);
        return StoreBack([read] { Save::SetFloat("k", read, false); });
    };
    const auto between = []
    {
        const float read = Save::GetFloatBetween("k", 1.0f, 0.0f, 1.0f, false);
        return StoreBack([read] { Save::SetFloat("k", read, false); });
    };
    const auto count = []
    {
        const std::int64_t read = Save::GetInt("k", 0, false);
        return StoreBack([read] { Save::SetInt("k", read, false); });
    };
    const struct
    {
        const char* stored;
        std::function<StoreBack()> read;
        const char* kind; // as the warning names what reads it
    } cases[] = {
        {R"("loud")", volume, "number"},
        {R"("loud")", between, "number from 0 to 1"},
        {"-0.5", between, "number from 0 to 1"},
        {"1.5", between, "number from 0 to 1"},
        {"1e+30", between, "number from 0 to 1"},
        {R"("Infinity")", between, "number from 0 to 1"},
        {R"("NaN")", between, "number from 0 to 1"},
        {R"("abc")", count, "integer"},
    };
    const fs::path file = folders.Local() / "save.json";
    for (const auto& c : cases)
    {
        Save::ResetForTests();
        const std::string stored = std::string(R"({"k":)") + c.stored;
        WriteFile(file, stored + R"(,"visits":3})");
        Save::LoadFiles();
        TestSupport::LogCapture log;
        const StoreBack storeBack = c.read();
        Save::SetInt("visits", Save::GetInt("visits", 0, false) + 1, false);
        storeBack();
        Save::SaveFiles();
        EXPECT_EQ(ReadFile(file), stored + R"(,"visits":4})") << c.stored;
        // Stored again after that write, as the audio system's shutdown stores its volumes.
        storeBack();
        Save::SaveFiles();
        EXPECT_EQ(ReadFile(file), stored + R"(,"visits":4})") << c.stored;
        ASSERT_EQ(log.Texts().size(), 1u) << c.stored << ::testing::PrintToString(log.Texts());
        EXPECT_NE(log.Texts()[0].find(file.string() + ": \"k\" holds "), std::string::npos) << log.Texts()[0];
        EXPECT_NE(log.Texts()[0].find(std::string("which is no ") + c.kind + " this program"), std::string::npos)
            << log.Texts()[0];

        Save::SetFloat("k", 0.5f, false);
        Save::SaveFiles();
        EXPECT_EQ(ReadFile(file), R"({"k":0.5,"visits":4})") << c.stored;
    }
}

// The values each getter does read, at the edges of its range.
TEST_F(SaveTest, ValuesInRangeReadInTheGettersKind)
{
    WriteFile(folders.Local() / "save.json",
              R"({"max":9223372036854775807,"min":-9223372036854775808,"low":-9.223372036854775808e18,)"
              R"("fraction":-2.9,"yes":true,"edge":3.4028234663852886e38,"whole":3,"text":"x"})");
    Save::LoadFiles();
    TestSupport::LogCapture log;
    EXPECT_EQ(Save::GetInt("max", 0, false), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Save::GetInt("min", 0, false), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Save::GetInt("low", 0, false), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Save::GetInt("fraction", 0, false), -2);
    EXPECT_EQ(Save::GetInt("yes", 0, false), 1);
    EXPECT_EQ(Save::GetFloat("edge", 0.0f, false), std::numeric_limits<float>::max());
    EXPECT_EQ(Save::GetFloat("whole", 0.0f, false), 3.0f);
    EXPECT_EQ(Save::GetString("text", "", false), "x");
    EXPECT_TRUE(log.Texts().empty()) << ::testing::PrintToString(log.Texts());
}

// A document that holds no named values is kept aside as an unreadable one is; the run starts with
// an empty document, which every setter stores into.
TEST_F(SaveTest, ADocumentThatIsNoObjectIsMovedAsideAndTheRunStartsEmpty)
{
    const char* const documents[] = {R"("hello")", "[1, 2, 3]", "5", "true", "[]"};
    for (const bool global : {false, true})
    {
        const fs::path folder = global ? folders.Roaming() : folders.Local();
        for (const char* text : documents)
        {
            Save::ResetForTests();
            fs::remove(folder / "save.json.bad");
            WriteFile(folder / "save.json", text);
            TestSupport::LogCapture log;
            Save::LoadFiles();
            ASSERT_EQ(log.Texts().size(), 1u) << text << ::testing::PrintToString(log.Texts());
            EXPECT_EQ(log.Texts()[0].rfind("[Warning]: " + (folder / "save.json").string() + " could not be read", 0),
                      0u)
                << log.Texts()[0];
            EXPECT_NE(log.Texts()[0].find("save.json.bad"), std::string::npos) << log.Texts()[0];
            EXPECT_EQ(ReadFile(folder / "save.json.bad"), text);

            EXPECT_EQ(Save::GetInt("visits", 4, global), 4);
            EXPECT_NO_THROW(Save::SetInt("visits", 5, global));
            EXPECT_NO_THROW(Save::SetFloat("musicVolume", 0.5f, global));
            EXPECT_NO_THROW(Save::SetString("name", "Ada", global));
            Save::SaveFiles();
            EXPECT_EQ(ReadFile(folder / "save.json"), R"({"musicVolume":0.5,"name":"Ada","visits":5})") << text;
            EXPECT_EQ(ReadFile(folder / "save.json.bad"), text);
        }
    }
}

// The editor reads the player's volumes at its start and stores them back at its end, after a game
// started by Play wrote others: a value stored as it was read, compared in the kind it was read as,
// is no change and is not written over the newer file.
TEST_F(SaveTest, AValueStoredBackAsItWasReadInItsKindIsNoChange)
{
    const struct
    {
        const char* name;
        const char* atStart;
        std::function<void()> run;
        const char* expected; // the other program's file, unless the run changed something
    } cases[] = {
        {"floats read and stored back", R"({"musicVolume":0.7,"sfxVolume":0.6})",
         []
         {
             Save::SetFloat("musicVolume", Save::GetFloat("musicVolume", 1.0f, false), false);
             Save::SetFloat("sfxVolume", Save::GetFloat("sfxVolume", 1.0f, false), false);
         },
         nullptr},
        {"a float stored unread as the float the file's number is", R"({"musicVolume":0.7})",
         [] { Save::SetFloat("musicVolume", 0.7f, false); }, nullptr},
        {"a float changed and changed back", R"({"musicVolume":0.1})",
         []
         {
             Save::SetFloat("musicVolume", 0.9f, false);
             Save::SetFloat("musicVolume", 0.1f, false);
         },
         nullptr},
        {"an integer read from a fraction and stored back", R"({"visits":3.7})",
         [] { Save::SetInt("visits", Save::GetInt("visits", 0, false), false); }, nullptr},
        {"a truth value read as a number and stored back", R"({"musicVolume":true})",
         [] { Save::SetFloat("musicVolume", Save::GetFloat("musicVolume", 0.5f, false), false); }, nullptr},
        {"a text read and stored back", R"({"name":"Ada"})",
         [] { Save::SetString("name", Save::GetString("name", "", false), false); }, nullptr},
        {"the default read for a value of the wrong kind and stored back", R"({"visits":"abc"})",
         [] { Save::SetInt("visits", Save::GetInt("visits", 0, false), false); }, nullptr},
        {"a float that is another", R"({"musicVolume":0.7})", [] { Save::SetFloat("musicVolume", 0.75f, false); },
         R"({"musicVolume":0.75,"sfxVolume":0.2,"visits":9})"},
        {"an integer read from a fraction and counted on", R"({"visits":3.7})",
         [] { Save::SetInt("visits", Save::GetInt("visits", 0, false) + 1, false); },
         R"({"musicVolume":0.3,"sfxVolume":0.2,"visits":4})"},
    };
    const fs::path file = folders.Local() / "save.json";
    const std::string other = R"({"musicVolume":0.3,"sfxVolume":0.2,"visits":9})";
    for (const auto& c : cases)
    {
        Save::ResetForTests();
        WriteFile(file, c.atStart);
        Save::LoadFiles();
        c.run();
        WriteFile(file, other); // the game started by Play ends first
        Save::SaveFiles();
        EXPECT_EQ(ReadFile(file), c.expected ? c.expected : other) << c.name;
    }
}
