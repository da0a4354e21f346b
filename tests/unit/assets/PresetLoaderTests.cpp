/*
 * Checks the preset loader and the asset manager by building preset JSON in memory, loading it
 * into reflected sample objects, and comparing fields, log lines and saved files with what is
 * expected. Small builders make the input and the expected output, so most cases are one envelope
 * around one value. Some tests call LoadValue and SaveValue directly on a local Sample, with a
 * file name that serves for messages; others write a content tree, start the manager and go
 * through GetAsset, ReloadAsset and SaveAsset. In those, the types must be registered and the
 * files written before the assets start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "ContentFixture.h"
#include "PresetTypes.h"
#include "SceneJson.h"
#include "assets/AssetManager.h"
#include "assets/PresetLoader.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"

using json = nlohmann::json;
using PresetTests::Sample;
using TestSupport::LogCapture;

namespace
{
    using SceneJson::Env;
    using SceneJson::NameOf;

    // Builds the envelope of a pointer member. With Embedded false the Data is the name of an
    // asset, and Instance asks for a separate object made from that asset; with Embedded true the
    // Data holds the members of the object itself.
    json Pointer(const std::string& type, bool embedded, bool instance, json data)
    {
        return json{{"Type", type}, {"Embedded", embedded}, {"Instance", instance}, {"Data", std::move(data)}};
    }

    // Adds the "Name" that a saved member carries. The envelope is taken by value, so the one
    // passed in stays as it was. Elements of a list are saved without a name, so the expected
    // output below leaves them unwrapped.
    json Named(json envelope, const std::string& name)
    {
        envelope["Name"] = name;
        return envelope;
    }

    // The type name of std::string is asked for once and reused, because the loader compares a
    // file's "Type" with the member's own and a different spelling would be skipped.
    const std::string String = NameOf<std::string>();

    // Leaf members as a hand-written file gives them, without names. A null label leaves the key
    // out altogether, which suits the leaf types that are saved with a value alone and lets a
    // SpecialLeaf keep its default label.
    json LeafData(int value, const char* label)
    {
        json data = {{"value", Env("int", value)}};
        if (label)
            data["label"] = Env(String, label);
        return data;
    }

    // A content tree with two leaf assets and the sample that points at them.
    class PresetFixture : public AssetTests::ContentFixture
    {
    public:
        // Registers the types first, then writes two leaves that the samples refer to by name. The
        // assets are not started here, so a test can still add its own files before it calls
        // StartAssets.
        PresetFixture()
        {
            PresetTests::RegisterTypes();
            Write("Content/Leaves/Named.json", Env("SpecialLeaf", LeafData(11, "named")).dump());
            Write("Content/Leaves/Always.json", Env("AlwaysLeaf", LeafData(21, nullptr)).dump());
        }
    };

    // An input that is loose on purpose. Asset names come as a full path in mixed case and as bare
    // file names, one empty list is [] and the other null, and no member has a "Name". SampleSaved
    // holds the same content in the one form a save writes. The two big numbers lie just past 32
    // bits: 4294967301 is 2^32 + 5, so a load that cut it to 32 bits would give 5.
    json SampleInput()
    {
        return Env("Sample",
                   {
                       {"f", Env("float", 0.1)},
                       {"d", Env("double", 0.1)},
                       {"b", Env("bool", true)},
                       {"i", Env("int", -7)},
                       {"big", Env("unsigned __int64", 4294967301ull)},
                       {"signedBig", Env("__int64", -4294967301ll)},
                       {"small", Env("unsigned short", 4464)},
                       {"c", Env("char", 65)},
                       {"text", Env(String, "hello")},
                       {"colour", Env("Colour", "Blue")},
                       {"numbers", Env(NameOf<std::vector<int>>(), json::array({Env("int", 1), Env("int", 2)}))},
                       {"words", Env(NameOf<std::vector<std::string>>(), json::array())},
                       {"inner", Env("SpecialLeaf", LeafData(3, "inner"))},
                       {"leaves", Env(NameOf<std::vector<PresetTests::SpecialLeaf>>(), nullptr)},
                       {"named", Pointer("SpecialLeaf", false, false, ".\\Content\\Leaves\\Named.json")},
                       {"instance", Pointer("SpecialLeaf", false, true, "named.json")},
                       {"embedded", Pointer("SpecialLeaf", true, false, LeafData(5, "own"))},
                       {"always", Pointer("AlwaysLeaf", false, false, "always.json")},
                       {"pointers", Env(NameOf<std::vector<PresetTests::Leaf*>>(),
                                        json::array({Pointer("Leaf", false, false, "named.json"),
                                                     Pointer("Leaf", true, false, LeafData(9, nullptr))}))},
                   });
    }

    // The saved counterpart of LeafData: the same members, each with its "Name".
    json FullLeafData(int value, const char* label)
    {
        json data = {{"value", Named(Env("int", value), "value")}};
        if (label)
            data["label"] = Named(Env(String, label), "label");
        return data;
    }

    // What SampleInput must become after a load and a save. Asset names turn into full lower-case
    // paths, the empty words list turns from [] into null, and "always" is now marked as an
    // instance although the input did not ask for one. The first of the pointers was declared as a
    // Leaf but is written with the type of the object it points at, SpecialLeaf. The float is
    // expected as 0.1, not as its widened value 0.10000000149011612.
    json SampleSaved()
    {
        const std::string named = ".\\content\\leaves\\named.json";
        return Env("Sample", {
            {"f", Named(Env("float", 0.1), "f")},
            {"d", Named(Env("double", 0.1), "d")},
            {"b", Named(Env("bool", true), "b")},
            {"i", Named(Env("int", -7), "i")},
            {"big", Named(Env("unsigned __int64", 4294967301ull), "big")},
            {"signedBig", Named(Env("__int64", -4294967301ll), "signedBig")},
            {"small", Named(Env("unsigned short", 4464), "small")},
            {"c", Named(Env("char", 65), "c")},
            {"text", Named(Env(String, "hello"), "text")},
            {"colour", Named(Env("Colour", "Blue"), "colour")},
            {"numbers", Named(Env(NameOf<std::vector<int>>(), json::array({Env("int", 1), Env("int", 2)})), "numbers")},
            {"words", Named(Env(NameOf<std::vector<std::string>>(), nullptr), "words")},
            {"inner", Named(Env("SpecialLeaf", FullLeafData(3, "inner")), "inner")},
            {"leaves", Named(Env(NameOf<std::vector<PresetTests::SpecialLeaf>>(), nullptr), "leaves")},
            {"named", Named(Pointer("SpecialLeaf", false, false, named), "named")},
            {"instance", Named(Pointer("SpecialLeaf", false, true, named), "instance")},
            {"embedded", Named(Pointer("SpecialLeaf", true, false, FullLeafData(5, "own")), "embedded")},
            {"always", Named(Pointer("AlwaysLeaf", false, true, ".\\content\\leaves\\always.json"), "always")},
            {"pointers", Named(Env(NameOf<std::vector<PresetTests::Leaf*>>(),
                                   json::array({Pointer("SpecialLeaf", false, false, named),
                                                Pointer("Leaf", true, false, FullLeafData(9, nullptr))})),
                               "pointers")},
        });
    }
}

// Takes one file through load, save, reload and second save. The second save must give the bytes
// of the first, which shows that the saved form is stable and that the reload lost nothing a save
// would write.
TEST(PresetLoader, LoadsEveryKindOfMemberAndSavesTheFullForm)
{
    PresetFixture fixture;
    fixture.Write("Content/Samples/Sample.json", SampleInput().dump());
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();

    // The cast is unchecked: it is right only because the file states "Sample" as its type.
    auto* sample = static_cast<Sample*>(assets.GetAsset("sample.json"));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->f, 0.1f);
    EXPECT_EQ(sample->d, 0.1);
    EXPECT_TRUE(sample->b);
    EXPECT_EQ(sample->big, 4294967301ull);
    EXPECT_EQ(sample->signedBig, -4294967301ll);
    EXPECT_EQ(sample->small, 4464);
    EXPECT_EQ(sample->c, 'A');
    EXPECT_EQ(sample->colour, PresetTests::Blue);
    EXPECT_EQ(sample->numbers, (std::vector<int>{1, 2}));
    EXPECT_EQ(sample->inner.label, "inner");
    EXPECT_EQ(sample->inner.value, 3);

    // Named pointers share the asset; instances are objects of their own.
    EXPECT_EQ(sample->named, assets.GetAsset(".\\CONTENT\\leaves\\named.json"));
    ASSERT_NE(sample->instance, nullptr);
    EXPECT_NE(sample->instance, sample->named);
    EXPECT_EQ(sample->instance->value, 11);
    // An instance is named after its source: a prefix, the full path of the asset and a counter
    // behind the question mark. The counter is 0 here, for the first instance of this asset.
    EXPECT_EQ(assets.GetAssetName(sample->instance), "instance_.\\content\\leaves\\named.json?0");
    // The input marks this pointer as neither embedded nor an instance, yet the object it gets
    // must be an instance, as the name prefix below shows. The leaf type decides this, not the
    // flag in the file.
    ASSERT_NE(sample->always, nullptr);
    EXPECT_EQ(sample->always->value, 21);
    // Calling rfind with position 0 can match only at the very start, so a result of 0 means
    // "begins with". The same prefix test is used on names and log lines throughout.
    EXPECT_EQ(assets.GetAssetName(sample->always).rfind("instance_", 0), 0u);
    // The member points to a base type, so the dynamic cast is what proves that the type named in
    // the file was built.
    auto* embedded = dynamic_cast<PresetTests::SpecialLeaf*>(sample->embedded);
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->label, "own");
    EXPECT_EQ(assets.GetAssetName(embedded).rfind("Embedded_.\\content\\samples\\sample.json?", 0), 0u);
    ASSERT_EQ(sample->pointers.size(), 2u);
    // The short name and the full path in mixed case must lead to one shared object, also when the
    // file declares the pointer as the base type Leaf.
    EXPECT_EQ(sample->pointers[0], sample->named);
    EXPECT_EQ(sample->pointers[1]->value, 9);

    const std::string file = (fixture.Root() / "Content/Samples/Sample.json").string();
    // Saving goes to the file the asset was loaded from, found by its short name. The text is
    // compared as parsed JSON first, so that a difference in content is told apart from one in
    // layout. The byte comparison works because this JSON type keeps object keys sorted, whatever
    // order the builders list them in.
    assets.SaveAsset("Sample", "sample.json", sample);
    const std::string saved = TestSupport::ReadFile(file);
    EXPECT_EQ(json::parse(saved), SampleSaved()) << saved;
    // In the file's own layout: it was written on one line.
    EXPECT_EQ(saved, SampleSaved().dump());

    // Reading the saved form gives the same object back, in the same storage, and saves the same bytes.
    assets.ReloadAsset("sample.json");
    EXPECT_EQ(assets.GetAsset("sample.json"), sample);
    // The reload fills the existing object, so the pointer from before it can still be read here.
    // Anything else that points at the asset relies on that too.
    EXPECT_EQ(sample->f, 0.1f);
    EXPECT_EQ(sample->big, 4294967301ull);
    EXPECT_NE(sample->embedded, nullptr);
    assets.SaveAsset("Sample", "sample.json", sample);
    EXPECT_EQ(TestSupport::ReadFile(file), saved);
}

// Loads one member at a time into a fresh Sample and checks both the resulting value and whether a
// warning was given. A refused value normally leaves the default, which is why checks such as i ==
// -3 or f == 0.5f stand beside the cases that warn.
TEST(PresetLoader, LeafConversionsAndEnumerations)
{
    PresetTests::RegisterTypes();
    const Reflection::TypeInfo& type = Reflection::Database::GetTypeByName("Sample");
    // The numbers sit on the edges of the types. -9007199254740993 is -(2^53 + 1), which a double
    // cannot hold, so it rounds to -9007199254740992 without a warning. 1e19 still fits an
    // unsigned 64-bit integer, while 1.8446744073709552e19 is 2^64, one past the largest, and is
    // refused. For the enumeration, an unknown name gives Red but a number leaves Green.
    const struct
    {
        const char* member;
        std::string type;
        json data;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        bool (*check)(const Sample&);
        bool warns;
    } cases[] = {
        {"b", "bool", 1, [](const Sample& s) { return s.b == false; }, true},
        // An integer where a floating number belongs is that number, and a whole floating
        // number an integer's; a value the member cannot hold as it is keeps the default.
        {"f", "float", 2, [](const Sample& s) { return s.f == 2.0f; }, false},
        {"d", "double", -9007199254740993, [](const Sample& s) { return s.d == -9007199254740992.0; }, false},
        {"i", "int", 7.0, [](const Sample& s) { return s.i == 7; }, false},
        {"i", "int", 2.9, [](const Sample& s) { return s.i == -3; }, true},
        {"i", "int", -2.9, [](const Sample& s) { return s.i == -3; }, true},
        {"i", "int", 1e300, [](const Sample& s) { return s.i == -3; }, true},
        {"i", "int", 2147483647, [](const Sample& s) { return s.i == 2147483647; }, false},
        {"i", "int", -2147483648ll, [](const Sample& s) { return s.i == std::numeric_limits<int>::min(); }, false},
        {"i", "int", 2147483648ll, [](const Sample& s) { return s.i == -3; }, true},
        {"i", "int", -2147483649ll, [](const Sample& s) { return s.i == -3; }, true},
        {"big", "unsigned __int64", 18446744073709551615ull, [](const Sample& s) { return s.big == ~0ull; }, false},
        {"big", "unsigned __int64", 1e19, [](const Sample& s) { return s.big == 10000000000000000000ull; }, false},
        {"big", "unsigned __int64", -1, [](const Sample& s) { return s.big == 0; }, true},
        {"big", "unsigned __int64", 1.8446744073709552e19, [](const Sample& s) { return s.big == 0; }, true},
        {"signedBig", "__int64", 9223372036854775808ull, [](const Sample& s) { return s.signedBig == 0; }, true},
        {"signedBig", "__int64", -9223372036854775807ll - 1,
         [](const Sample& s) { return s.signedBig == std::numeric_limits<std::int64_t>::min(); }, false},
        {"small", "unsigned short", 65535, [](const Sample& s) { return s.small == 65535; }, false},
        {"small", "unsigned short", 65536, [](const Sample& s) { return s.small == 0; }, true},
        {"c", "char", 200, [](const Sample& s) { return s.c == 'a'; }, true},
        {"colour", "Colour", "Purple", [](const Sample& s) { return s.colour == PresetTests::Red; }, true},
        {"colour", "Colour", 5, [](const Sample& s) { return s.colour == PresetTests::Green; }, true},
        {"text", String, 12, [](const Sample& s) { return s.text == "default"; }, true},
        {"f", "float", "-362", [](const Sample& s) { return s.f == 0.5f; }, true},
        // Non-finite numbers are kept as texts; a number past the float range, or one a float
        // would hold as 0, keeps the default.
        {"f", "float", 1e40, [](const Sample& s) { return s.f == 0.5f; }, true},
        {"f", "float", -3.4028234663852886e38,
         [](const Sample& s) { return s.f == std::numeric_limits<float>::lowest(); }, false},
        {"f", "float", 1e-50, [](const Sample& s) { return s.f == 0.5f; }, true},
        {"d", "double", 1e300, [](const Sample& s) { return s.d == 1e300; }, false},
        {"f", "float", "-Infinity", [](const Sample& s) { return s.f == -std::numeric_limits<float>::infinity(); },
         false},
        {"d", "double", "NaN", [](const Sample& s) { return std::isnan(s.d); }, false},
        {"d", "double", "nan", [](const Sample& s) { return s.d == 0.25; }, true},
        {"numbers", NameOf<std::vector<int>>(), nullptr, [](const Sample& s) { return s.numbers.empty(); }, false},
        {"numbers", NameOf<std::vector<int>>(), 99999999, [](const Sample& s) { return s.numbers == std::vector{4}; },
         true},
        {"inner", "SpecialLeaf", nullptr, [](const Sample& s) { return s.inner.value == 0; }, true},
        // The file's "Type" must be the member's own: anything else is skipped.
        {"f", "double", 3.0, [](const Sample& s) { return s.f == 0.5f; }, true},
        {"f", "NoSuchType", 3.0, [](const Sample& s) { return s.f == 0.5f; }, true},
    };
    for (const auto& c : cases)
    {
        Sample sample;
        // A list that is not empty tells two outcomes apart: null is a valid empty list and must
        // clear it, while a wrong kind of data must leave the 4 in place.
        sample.numbers = {4};
        LogCapture log;
        // No file is read here; the name only has to turn up in the warnings. The members missing
        // from the envelope must keep their defaults silently, or the count of log lines below
        // would be off.
        PresetLoader::LoadValue("test.json", Env("Sample", {{c.member, Env(c.type, c.data)}}), &sample, type);
        EXPECT_TRUE(c.check(sample)) << c.member << " " << c.data;
        // One warning, naming the file and the member.
        ASSERT_EQ(log.Texts().size(), c.warns ? 1u : 0u)
            << c.member << " " << c.data << ::testing::PrintToString(log.Texts());
        // The assertion above has stopped the test unless there is exactly one line, so index 0
        // exists.
        if (c.warns)
        {
            EXPECT_EQ(log.Texts()[0].rfind(std::string("[Warning]: test.json: ") + c.member + ": ", 0), 0u)
                << log.Texts()[0];
        }
    }

    // A member that is no {"Type", "Data"} object at all is skipped the same way, wherever it is.
    const std::pair<json, std::string> bare[] = {
        {{{"f", 3}}, "f"},
        {{{"inner", Env("SpecialLeaf", {{"value", "7"}})}}, "inner.value"},
        {{{"leaves", Env(NameOf<std::vector<PresetTests::SpecialLeaf>>(),
                         json::array({Env("SpecialLeaf", LeafData(1, nullptr)), 5}))}},
         "leaves[1]"},
        {{{"embedded", Pointer("SpecialLeaf", true, false, {{"value", nullptr}})}}, "embedded.value"},
        {{{"pointers", Env(NameOf<std::vector<PresetTests::Leaf*>>(), json::array({"leaf.json"}))}}, "pointers[0]"},
    };
    // The expected path leads to the innermost value that failed: a dot goes into an object and an
    // index into a list, as in "leaves[1]" for the second element. The good first element of that
    // list must not add a warning.
    for (const auto& [data, member] : bare)
    {
        Sample sample;
        LogCapture log;
        PresetLoader::LoadValue("test.json", Env("Sample", data), &sample, type);
        ASSERT_EQ(log.Texts().size(), 1u) << data << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(log.Texts()[0].rfind("[Warning]: test.json: " + member + ": ", 0), 0u) << log.Texts()[0];
        EXPECT_EQ(sample.f, 0.5f);
    }

    // A value without an enumerator is written as "Invalid"; a whole float keeps its fraction.
    Sample sample;
    // The number 3 belongs to no enumerator, so there is no name to write for it.
    sample.colour = static_cast<PresetTests::Colour>(3);
    sample.f = 2.0f;
    // SaveValue fills in "Data" on an envelope that already states its type.
    json saved = {{"Type", "Sample"}};
    PresetLoader::SaveValue("test.json", saved, &sample, type);
    EXPECT_EQ(saved["Data"]["colour"]["Data"], "Invalid");
    EXPECT_EQ(saved["Data"]["f"]["Data"].dump(), "2.0");
    EXPECT_TRUE(saved["Data"]["numbers"]["Data"].is_null());
    EXPECT_EQ(saved["Data"]["embedded"]["Data"], "");
}

// JSON has no infinity or NaN, and this library would write such numbers as null, so they are
// saved as texts. The test saves each value, turns the result into text and back, and loads it
// into a second object.
TEST(PresetLoader, NonFiniteNumbersReadBackAsThemselves)
{
    PresetTests::RegisterTypes();
    const Reflection::TypeInfo& type = Reflection::Database::GetTypeByName("Sample");
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        float f;
        double d;
        // These hold either a text or a number, because the last case expects ordinary numbers.
        json fText, dText;
    } cases[] = {
        {static_cast<float>(inf), -inf, "Infinity", "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
        {-0.0f, 1e300, -0.0, 1e300},
    };
    for (const auto& c : cases)
    {
        Sample sample;
        sample.f = c.f;
        sample.d = c.d;
        json saved = {{"Type", "Sample"}};
        PresetLoader::SaveValue("test.json", saved, &sample, type);
        // For the last case this comparison cannot see the sign, as -0.0 equals 0.0. The byte
        // comparison after the load is what catches a lost minus sign.
        EXPECT_EQ(saved["Data"]["f"]["Data"], c.fText);
        EXPECT_EQ(saved["Data"]["d"]["Data"], c.dText);

        Sample back;
        LogCapture log;
        // Going through dump and parse matters: without it the value would never pass through JSON
        // text, and a number that the text cannot carry would go unnoticed.
        PresetLoader::LoadValue("test.json", json::parse(saved.dump()), &back, type);
        EXPECT_TRUE(log.Texts().empty()) << saved.dump();
        // Comparing bytes tells -0.0 from 0.0. NaN gets its own branch, since it never equals
        // itself and its bits may change on the way through the text.
        EXPECT_EQ(std::memcmp(&back.f, &c.f, sizeof c.f) == 0 || (std::isnan(back.f) && std::isnan(c.f)), true);
        EXPECT_EQ(std::memcmp(&back.d, &c.d, sizeof c.d) == 0 || (std::isnan(back.d) && std::isnan(c.d)), true);
    }
}

// The manager keeps the reason a load left something out and returns it from GetLoadLoss until a
// clean load or a save replaces it. Each case rewrites the same file and reloads it, so a loss
// left over from the case before would show up as a wrong text.
TEST(PresetLoader, AnAssetRemembersWhatItsLoadSkipped)
{
    PresetFixture fixture;
    json input = Env("Sample", {{"i", Env("int", 8)}});
    const struct
    {
        json data;
        const char* loss; // empty: the whole file was taken
    } cases[] = {
        {{{"i", Env("int", 8)}}, ""},
        {{{"i", Env("int", "8")}}, "i: an int cannot be read from the text \"8\", so it keeps its default value"},
        {{{"i", Env("int", 8)}, {"j", Env("int", 9)}}, "j: a Sample has no member of that name, so it is ignored"},
        {{{"inner", Env("SpecialLeaf", {{"value", Env("int", 1)}, {"lable", Env(String, "x")}})}},
         "inner.lable: a SpecialLeaf has no member of that name, so it is ignored"},
        {{{"embedded", Pointer("SpecialLeaf", true, false, {{"value", Env("int", 1)}, {"Value", Env("int", 2)}})}},
         "embedded.Value: a SpecialLeaf has no member of that name, so it is ignored"},
        {{{"named", Pointer("Leaf", false, false, 7)}}, "named: a named Leaf is not a name but 7, so it is skipped"},
    };
    // The file has to exist when the assets start, so that the manager knows the name the loop
    // reloads. The first case serves as its content.
    fixture.Write("Content/Samples/Sample.json", Env("Sample", cases[0].data).dump());
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();
    for (const auto& c : cases)
    {
        fixture.Write("Content/Samples/Sample.json", Env("Sample", c.data).dump());
        LogCapture log;
        assets.ReloadAsset("sample.json");
        ASSERT_NE(assets.GetAsset("sample.json"), nullptr) << c.data;
        // The text is the warning without the log prefix and the file name: the member's path,
        // then the reason.
        EXPECT_EQ(assets.GetLoadLoss("sample.json"), c.loss) << c.data;
        // Each reload logs one line of its own, and a loss adds one warning, hence one or two.
        EXPECT_EQ(log.Texts().size(), std::string(c.loss).empty() ? 1u : 2u) << ::testing::PrintToString(log.Texts());
    }

    // A save asked for writes what is shown, and says once what of the file it leaves out.
    fixture.Write("Content/Samples/Sample.json", Env("Sample", cases[1].data).dump());
    // The loop ended on another case, so the file is put back to the one with the unreadable int
    // before saving.
    assets.ReloadAsset("sample.json");
    LogCapture log;
    ASSERT_TRUE(assets.SaveAsset("Sample", "sample.json", assets.GetAsset("sample.json")));
    // The second save must stay silent. The first has written the object as it is, so the file no
    // longer holds anything that the load could not read.
    ASSERT_TRUE(assets.SaveAsset("Sample", "sample.json", assets.GetAsset("sample.json")));
    const std::vector<std::string> problems = log.ProblemsHolding("");
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(problems[0],
              std::string("[Warning]: .\\content\\samples\\sample.json: written as shown, without what its "
                          "load could not read (") +
                  cases[1].loss + ")");
    EXPECT_TRUE(assets.GetLoadLoss("sample.json").empty());
}

// Covers a pointer to an object that was never loaded as an asset. There is no name to write for
// it, so its members are written in place, and loading that gives a new object owned by neither
// local variable.
TEST(PresetLoader, PointersToObjectsTheManagerDoesNotHoldAreWrittenEmbedded)
{
    PresetFixture fixture;
    fixture.StartAssets();
    PresetTests::SpecialLeaf loose;
    loose.value = 4;
    loose.label = "loose";
    Sample sample;
    // Points at a local object, which the manager has never seen.
    sample.named = &loose;
    json saved = {{"Type", "Sample"}};
    PresetLoader::SaveValue("x.json", saved, &sample, Reflection::Database::GetTypeByName("Sample"));
    EXPECT_EQ(saved["Data"]["named"], Named(Pointer("SpecialLeaf", true, false, FullLeafData(4, "loose")), "named"));

    Sample back;
    PresetLoader::LoadValue("x.json", saved, &back, Reflection::Database::GetTypeByName("Sample"));
    auto* leaf = dynamic_cast<PresetTests::SpecialLeaf*>(back.named);
    ASSERT_NE(leaf, nullptr);
    // The load must build a copy; getting the old address back would mean that the saved data was
    // not used.
    EXPECT_NE(leaf, &loose);
    EXPECT_EQ(leaf->label, "loose");
    // The new object is known to the manager under a name made from the file name passed to
    // LoadValue.
    EXPECT_EQ(AssetManager::Get().GetAssetName(leaf).rfind("Embedded_x.json?", 0), 0u);
}

// Puts several faulty files beside one good one and loads each by name. A fault in the file as a
// whole gives no object, while a fault in a single member still gives one. In both cases the
// problem must be logged with the file's name and the file must stay byte for byte the same.
TEST(PresetLoader, BadInputIsLoggedWithTheFileAndChangesNothingOnDisk)
{
    PresetFixture fixture;
    const std::string wrongKind = Env("Sample", {{"numbers", Env(NameOf<std::vector<int>>(), "one")}}).dump();
    // Names an existing asset of the wrong type: sample.json holds a Sample where a Leaf is
    // wanted. The int beside it shows that the other members are still read.
    const std::string wrongPointer =
        Env("Sample", {{"named", Pointer("Leaf", false, false, "sample.json")}, {"i", Env("int", 8)}}).dump();
    const struct
    {
        const char* file;
        std::string text;
        const char* logged; // part of the error or warning
        bool loads;
    } cases[] = {
        {"Content/Bad/Malformed.json", R"({"Type": "Sample", "Data": {)", "malformed.json", false},
        {"Content/Bad/Unknown.json", R"({"Type": "NoSuchType", "Data": {}})", "unknown.json", false},
        {"Content/Bad/Abstract.json", R"({"Type": "Abstract", "Data": {}})", "abstract.json", false},
        {"Content/Bad/NotAnArray.json", wrongKind, "notanarray.json", true},
        {"Content/Bad/Deep.json",
         R"({"Type": "Sample", "Data": )" + std::string(600, '[') + std::string(600, ']') + "}", "deep.json", false},
        {"Content/Bad/WrongPointer.json", wrongPointer, "wrongpointer.json", true},
        {"Content/Samples/Sample.json", SampleInput().dump(), nullptr, true},
    };
    // All files are written before the start, because one of them refers to another and the scan
    // must find both.
    for (const auto& c : cases)
        fixture.Write(c.file, c.text);
    LogCapture log; // the scan already reads each file's "Type"
    fixture.StartAssets();

    for (const auto& c : cases)
    {
        // The good sample is there only as the target of the wrong pointer and has no problem to
        // look for.
        if (c.logged == nullptr)
            continue;
        const std::string shortName = std::string(c.file).substr(std::string(c.file).rfind('/') + 1);
        void* loaded = AssetManager::Get().GetAsset(shortName);
        EXPECT_EQ(loaded != nullptr, c.loads) << c.file;
        bool mentioned = false;
        for (const std::string& line : log.Texts())
            mentioned |= Platform::ToLowerAscii(line).find(c.logged) != std::string::npos && line.rfind("[Message]", 0) != 0;
        EXPECT_TRUE(mentioned) << c.file;
        EXPECT_EQ(TestSupport::ReadFile(fixture.Root() / c.file), c.text) << c.file;
    }
    // The pointer to an asset of another type stays null; the rest of the file still loads.
    auto* partial = static_cast<Sample*>(AssetManager::Get().GetAsset("wrongpointer.json"));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->named, nullptr);
    EXPECT_EQ(partial->i, 8);
}

// An object member whose "Data" is an array, an empty object or null holds none of the object's
// members: like any other wrong kind it is told once with the file and the member and noted, so
// nothing writes the file back without it. An embedded object (a component in an entity's list) is
// still built, with its defaults: a save asked for keeps it, with its "Type", instead of dropping it.
TEST(PresetLoader, AnObjectGivenAnArrayAnEmptyObjectOrNullIsALoss)
{
    PresetFixture fixture;
    fixture.Write("Content/Samples/Sample.json", SampleInput().dump());
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();
    // The three values are applied to every case below, which makes fifteen loads.
    const json empties[] = {json::array(), json::object(), nullptr};
    const struct
    {
        // An object in a list is named by its index and its type, as in "leaves[0] (SpecialLeaf)".
        const char* member; // as the warning names it
        std::function<json(const json&)> data;
        // The outcome depends on how the object is held. An embedded pointer and a list element
        // are still created with default values, a pointer by name stays null because the data is
        // not a name, and a member held by value keeps its defaults.
        bool (*check)(const Sample&); // what the load built
    } cases[] = {
        {"embedded",
         [](const json& e) {
             return json{{"embedded", Pointer("SpecialLeaf", true, false, e)}};
         },
         [](const Sample& s)
         {
             const auto* leaf = dynamic_cast<const PresetTests::SpecialLeaf*>(s.embedded);
             return leaf != nullptr && leaf->value == 0 && leaf->label == "plain";
         }},
        {"pointers[0] (SpecialLeaf)",
         [](const json& e)
         {
             return json{{"pointers", Env(NameOf<std::vector<PresetTests::Leaf*>>(),
                                          json::array({Pointer("SpecialLeaf", true, false, e)}))}};
         },
         [](const Sample& s)
         { return s.pointers.size() == 1 && dynamic_cast<const PresetTests::SpecialLeaf*>(s.pointers[0]) != nullptr; }},
        {"named",
         [](const json& e) {
             return json{{"named", Pointer("SpecialLeaf", false, false, e)}};
         },
         [](const Sample& s) { return s.named == nullptr; }},
        {"inner",
         [](const json& e) {
             return json{{"inner", Env("SpecialLeaf", e)}};
         },
         [](const Sample& s) { return s.inner.value == 0 && s.inner.label == "plain"; }},
        {"leaves[0] (SpecialLeaf)",
         [](const json& e)
         {
             return json{{"leaves",
                          Env(NameOf<std::vector<PresetTests::SpecialLeaf>>(), json::array({Env("SpecialLeaf", e)}))}};
         },
         [](const Sample& s) { return s.leaves.size() == 1 && s.leaves[0].label == "plain"; }},
    };
    for (const auto& c : cases)
        for (const json& empty : empties)
        {
            const json data = c.data(empty);
            fixture.Write("Content/Samples/Sample.json", Env("Sample", data).dump());
            LogCapture log;
            assets.ReloadAsset("sample.json");
            const auto* sample = static_cast<const Sample*>(assets.GetAsset("sample.json"));
            ASSERT_NE(sample, nullptr) << data;
            EXPECT_TRUE(c.check(*sample)) << data;
            const std::vector<std::string> problems = log.ProblemsHolding("");
            // The limit of one problem also guards against the same loss being told twice, once
            // for the object and once for the members it lacks.
            ASSERT_EQ(problems.size(), 1u) << data << ::testing::PrintToString(log.Texts());
            EXPECT_EQ(
                problems[0].rfind(std::string("[Warning]: .\\content\\samples\\sample.json: ") + c.member + ": ", 0),
                0u)
                << problems[0];
            EXPECT_FALSE(assets.GetLoadLoss("sample.json").empty()) << data;

            // A save asked for (the editor's) writes the embedded object with its own "Type".
            if (std::string(c.member) != "embedded")
                continue;
            // This overwrites the file, which does no harm to the next round, as each round writes
            // its own content first.
            ASSERT_TRUE(assets.SaveAsset("Sample", "sample.json", assets.GetAsset("sample.json")));
            const json written = json::parse(TestSupport::ReadFile(fixture.Root() / "Content/Samples/Sample.json"));
            EXPECT_EQ(written["Data"]["embedded"]["Type"], "SpecialLeaf") << data << written.dump();
            EXPECT_EQ(written["Data"]["embedded"]["Embedded"], true) << data;
        }

    // A list is written as null when empty, so null and [] are lists; {} is none.
    const struct
    {
        json data;
        bool loss;
    } lists[] = {{nullptr, false}, {json::array(), false}, {json::object(), true}};
    for (const auto& l : lists)
    {
        fixture.Write("Content/Samples/Sample.json",
                      Env("Sample", {{"numbers", Env(NameOf<std::vector<int>>(), l.data)}}).dump());
        assets.ReloadAsset("sample.json");
        // Only {} is recorded as a loss. The two other forms must leave it empty, or every sample
        // with an empty list would seem damaged.
        EXPECT_EQ(assets.GetLoadLoss("sample.json").empty(), !l.loss) << l.data;
    }
}
