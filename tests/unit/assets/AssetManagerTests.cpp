/*
 * Runs AssetManager against a small content tree: requests by name, reloads, instances, embedded
 * objects, creation, import and unloading. ManagerFixture registers the preset types and writes
 * one asset, Green.json; a test adds the files it needs and then calls StartAssets, so that they
 * are there to be indexed. The manager hands out untyped pointers into storage it owns, so the
 * tests cast them to Leaf on the strength of the file's "Type" and compare addresses to see
 * whether an object was shared, rebuilt in place or made anew. The captured log shows what was
 * read and why something was refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "ContentFixture.h"
#include "PresetTypes.h"
#include "assets/AssetManager.h"
#include "engine/platform/ContentPath.h"

namespace fs = std::filesystem;
using json = nlohmann::json;
using PresetTests::Leaf;
using TestSupport::LogCapture;

namespace
{
    // Values of one digit give texts of equal length, so 7 and 8 differ in content but not in size
    // while 10 makes a longer file. The test of RefreshAsset depends on that.
    std::string LeafFile(int value)
    {
        // nlohmann reads a list of pairs that begin with a text as an object. The extra braces
        // after "Data" therefore matter: they make its value an object with the single member
        // "value".
        return json{{"Type", "Leaf"}, {"Data", {{"value", {{"Type", "int"}, {"Data", value}}}}}}.dump();
    }

    class ManagerFixture : public AssetTests::ContentFixture
    {
    public:
        // Leaves StartAssets to the test, so that more files can be written before it. The
        // registration runs again for each fixture, so repeating it within one process must do no
        // harm.
        ManagerFixture()
        {
            PresetTests::RegisterTypes();
            Write("Content/Leaves/Green.json", LeafFile(7));
        }
    };
}

TEST(AssetManager, OneObjectPerAssetWhateverTheName)
{
    ManagerFixture fixture;
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();

    // Captured from after the start-up on, so the log holds nothing but what the requests below
    // cause.
    LogCapture log;
    auto* leaf = static_cast<Leaf*>(assets.GetAsset("green.json"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 7);
    EXPECT_EQ(assets.GetAsset("GREEN.json"), leaf);
    EXPECT_EQ(assets.GetAsset(".\\CONTENT\\Leaves\\Green.JSON"), leaf);
    // Three requests and one line: the file was read once, and the other spellings reached the
    // object already loaded.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Message]: Loaded: green.json"});
    EXPECT_EQ(assets.GetAssetName(leaf), ".\\content\\leaves\\green.json");
    EXPECT_EQ(assets.GetAsset(""), nullptr);

    // Reloading rebuilds the object in the same storage from the file as it is now.
    fixture.Write("Content/Leaves/Green.json", LeafFile(8));
    assets.ReloadAsset("green.json");
    // Other objects may hold this address, so a reload must not move the asset; the old pointer
    // shows the new value without being fetched again.
    EXPECT_EQ(assets.GetAsset("green.json"), leaf);
    EXPECT_EQ(leaf->value, 8);
}

TEST(AssetManager, MissingNamesAndFilesGiveNull)
{
    ManagerFixture fixture;
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();

    LogCapture log;
    EXPECT_EQ(assets.GetAsset("nothere.json"), nullptr);
    // One failed lookup, one line.
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "[Error]: Shorthand not found: nothere.json: no file of that name under Content or "
                               "EditorAssets"}));

    // Indexed, then deleted before the request; restored, it loads.
    const std::string text = TestSupport::ReadFile(fixture.Root() / "Content/Leaves/Green.json");
    fs::remove(fixture.Root() / "Content/Leaves/Green.json");
    // The index still resolves the name, so this failure comes from opening the file, not from the
    // lookup as above.
    EXPECT_EQ(assets.GetAsset("green.json"), nullptr);
    EXPECT_TRUE(log.Contains("[Error]: Failed to open file: .\\content\\leaves\\green.json: No such file or directory"));
    fixture.Write("Content/Leaves/Green.json", text);
    // The failed request must not be remembered: the same name loads once the file is back,
    // without another scan.
    auto* leaf = static_cast<Leaf*>(assets.GetAsset("green.json"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->value, 7);
}

TEST(AssetManager, InstancesAreNumberedObjectsOfTheirOwn)
{
    ManagerFixture fixture;
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();
    void* base = assets.GetAsset("green.json");

    std::vector<Leaf*> instances;
    // Eleven instances take the number to two digits, so the last name ends in ?10. Counting
    // starts at 0.
    for (int n = 0; n < 11; ++n)
        instances.push_back(static_cast<Leaf*>(assets.LoadInstance("green.json")));
    for (int n : {0, 1, 2, 10})
    {
        ASSERT_NE(instances[n], nullptr);
        EXPECT_NE(instances[n], base);
        EXPECT_EQ(instances[n]->value, 7);
        EXPECT_EQ(assets.GetAssetName(instances[n]), "instance_.\\content\\leaves\\green.json?" + std::to_string(n));
    }
    // Changing one instance must not show in another, which proves that they share no storage.
    instances[0]->value = 1;
    EXPECT_EQ(instances[1]->value, 7);
    EXPECT_EQ(assets.GetAsset("green.json"), base);
    EXPECT_EQ(assets.LoadInstance("nothere.json"), nullptr);

    // Works on the text alone; no such records or files need exist. The prefix "instance_" or
    // "temp_" and the ?number at the end are cut off, and a name with neither comes back
    // unchanged.
    const std::pair<const char*, const char*> bases[] = {
        {"instance_.\\content\\leaves\\green.json?3", ".\\content\\leaves\\green.json"},
        {".\\content\\leaves\\green.json", ".\\content\\leaves\\green.json"},
        {"temp_.\\content\\hero.png", ".\\content\\hero.png"},
        {"", ""},
    };
    for (const auto& [record, expected] : bases)
        EXPECT_EQ(AssetManager::GetBaseAssetName(record), expected) << record;
}

TEST(AssetManager, EmbeddedObjectsAreNumberedAcrossOwners)
{
    ManagerFixture fixture;
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();
    void* first = assets.Allocate("owner_a", 8, 8, AssetType::Preset, true);
    void* second = assets.Allocate("owner_b", 8, 8, AssetType::Preset, true);
    const std::string a = assets.GetAssetName(first);
    const std::string b = assets.GetAssetName(second);
    ASSERT_EQ(a.rfind("Embedded_owner_a?", 0), 0u);
    ASSERT_EQ(b.rfind("Embedded_owner_b?", 0), 0u);
    // One counter serves all owners: if the first name ends in ?4, the second must end in ?5. The
    // difference is tested and not the numbers themselves, because earlier allocations in the same
    // process may have advanced the counter.
    EXPECT_EQ(std::stoull(b.substr(b.find('?') + 1)), std::stoull(a.substr(a.find('?') + 1)) + 1);

    // A record asked for more bytes grows; its name follows the new storage.
    void* small = assets.Allocate("Grow", 4, 4, AssetType::Raw, false);
    // "Grow" and "grow" are one record, since names are lower-cased, so this enlarges the first
    // allocation and does not add a second.
    void* grown = assets.Allocate("grow", 4096, 16, AssetType::Raw, false);
    EXPECT_EQ(assets.GetAssetName(grown), "grow");
    // Growing may happen in place. Then the old address is still the live one and rightly has a
    // name; it must be forgotten only if the storage moved.
    if (grown != small)
    {
        EXPECT_EQ(assets.GetAssetName(small), "");
    }
}

TEST(AssetManager, CreateAssetPicksAFreeNameAndIndexesIt)
{
    ManagerFixture fixture;
    // Takes the first name CreateAsset would choose, which forces the _1 suffix. Its text is
    // compared at the end to show that it was not overwritten.
    fixture.Write("Content/Parts/NewTransform.json", "{}");
    fixture.StartAssets();

    // The qualifier before :: goes into neither the file name nor the "Type" written.
    AssetManager::Get().CreateAsset(".\\Content\\Parts", "ECS::Transform");
    const fs::path created = fixture.Root() / "Content/Parts/NewTransform_1.json";
    ASSERT_TRUE(fs::exists(created));
    const json document = json::parse(TestSupport::ReadFile(created));
    EXPECT_EQ(document["Type"], "Transform");
    // Each member is wrapped in an object with its own "Data", hence the alternating steps. A
    // scale of 1 shows that the file holds the type's default values and not zeros.
    EXPECT_EQ(document["Data"]["scale"]["Data"]["x"]["Data"], 1.0);
    // Found by its short name without another scan, so CreateAsset indexed the file itself.
    EXPECT_EQ(AssetDatabase::Get().GetTypeString("newtransform_1.json"), "Transform");
    EXPECT_EQ(TestSupport::ReadFile(fixture.Root() / "Content/Parts/NewTransform.json"), "{}");
}

TEST(AssetManager, ImportWritesAnAssetFileBesideTheOthersOfItsKind)
{
    ManagerFixture fixture;
    fixture.Write("Content/Art/hero.png", "not decoded here");
    // Makes the folder Content/Textures exist, which is where the import is expected to put its
    // file.
    fixture.Write("Content/Textures/.keep", "");
    fixture.StartAssets();

    AssetManager::Get().ImportAsset(".\\content\\art\\hero.png");
    const fs::path imported = fixture.Root() / "Content/Textures/hero_Imported.json";
    ASSERT_TRUE(fs::exists(imported));
    const json document = json::parse(TestSupport::ReadFile(imported));
    EXPECT_EQ(document["Type"], "Texture");
    // The new asset refers to the image by its key and does not contain it. The image's bytes are
    // no PNG, so the import cannot have depended on decoding them.
    EXPECT_EQ(document["Data"]["tex"]["Data"], ".\\content\\art\\hero.png");
    EXPECT_EQ(AssetDatabase::Get().GetTypeString("hero_imported.json"), "Texture");
    // Read from the index file, not from memory: the import has to save the index as well.
    EXPECT_NE(TestSupport::ReadFile(fixture.DatabaseFile()).find("hero_imported.json"), std::string::npos);

    // A second import leaves the first, perhaps edited since, as it is.
    TestSupport::WriteFile(imported, "edited");
    AssetManager::Get().ImportAsset(".\\content\\art\\hero.png");
    EXPECT_EQ(TestSupport::ReadFile(imported), "edited");

    // Nothing is written for a name that does not resolve or a kind without an import.
    AssetManager::Get().ImportAsset("nothing.png");
    // This name resolves, but a preset is not something that can be imported, so the call must
    // leave no file.
    AssetManager::Get().ImportAsset(".\\content\\leaves\\green.json");
    EXPECT_FALSE(fs::exists(fixture.Root() / "Content/green_Imported.json"));
}

TEST(AssetManager, UnloadForgetsOneRecord)
{
    ManagerFixture fixture;
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();
    void* leaf = assets.GetAsset("green.json");
    void* instance = assets.LoadInstance("green.json");
    ASSERT_NE(leaf, nullptr);

    // From here on "leaf" points to an object that is gone and must not be dereferenced; the
    // instance is a record of its own and stays valid.
    assets.UnloadAsset("green.json");
    EXPECT_EQ(assets.FindRecord(".\\content\\leaves\\green.json"), nullptr);
    EXPECT_EQ(assets.GetAssetName(instance), "instance_.\\content\\leaves\\green.json?0");
    auto* again = static_cast<Leaf*>(assets.GetAsset("green.json"));
    ASSERT_NE(again, nullptr);
    // Loaded afresh from the file. The address is not compared with the old one, because the
    // allocator may hand out the same memory again.
    EXPECT_EQ(again->value, 7);
}

// Everything that uses an asset points into its storage: a reload whose file does not read as the
// asset's document leaves the loaded object as it was and says why; a sound file is then taken.
TEST(AssetManager, AReloadOfAFileThatIsNotItsDocumentKeepsTheLoadedObject)
{
    ManagerFixture fixture;
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();
    auto* leaf = static_cast<Leaf*>(assets.GetAsset("green.json"));
    ASSERT_NE(leaf, nullptr);
    // The cases run one after another on the same loaded object, so each also shows that the
    // refusal before it did no damage. "Nothing" is a type name that is not registered, and it is
    // refused for the same reason as a wrong one.
    const struct
    {
        const char* file;
        const char* text; // null: the file is gone
        std::string reason;
    } cases[] = {
        {"not JSON", "{ \"Type\": ", "its file does not read as a document: "},
        {"another type", R"({"Type": "SpecialLeaf", "Data": {}})", "its file's \"Type\" is not Leaf"},
        {"a type of no name", R"({"Type": "Nothing", "Data": {}})", "its file's \"Type\" is not Leaf"},
        {"no type", R"({"Data": {}})", "its file's \"Type\" is not Leaf"},
        {"gone", nullptr, "its file could not be opened"},
    };
    for (const auto& damaged : cases)
    {
        SCOPED_TRACE(damaged.file);
        if (damaged.text != nullptr)
            fixture.Write("Content/Leaves/Green.json", damaged.text);
        else
            fs::remove(fixture.Root() / "Content/Leaves/Green.json");
        LogCapture log;
        EXPECT_FALSE(assets.ReloadAsset("green.json"));
        // Only the start and the end of the warning are fixed; for the text that is not JSON, the
        // parser's own words stand between them.
        const std::string start = "[Warning]: .\\content\\leaves\\green.json was not reloaded: " + damaged.reason;
        const auto texts = log.Texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const std::string& text) {
                                    return text.rfind(start, 0) == 0 &&
                                           text.ends_with("; the loaded asset stays as it was");
                                }))
            << ::testing::PrintToString(texts);
        EXPECT_EQ(assets.GetAsset("green.json"), leaf);
        EXPECT_EQ(leaf->value, 7);
    }
    fixture.Write("Content/Leaves/Green.json", LeafFile(9));
    // The file was missing after the last case. The refusals leave no lasting mark, so a sound
    // file is taken at once and shows through the old pointer.
    EXPECT_TRUE(assets.ReloadAsset("green.json"));
    EXPECT_EQ(leaf->value, 9);
}

// A loaded asset is read again for whoever takes it now only when what its file holds changed since it
// was read or written: a touched file, or the same bytes put in its place, is no change (nothing is read
// again, nothing said); a rewrite of as many bytes that leaves the stamp as it was (a coarse clock) is one.
TEST(AssetManager, AnAssetIsReadAgainWhenWhatItsFileHoldsChangedOnly)
{
    ManagerFixture fixture;
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();
    auto* leaf = static_cast<Leaf*>(assets.GetAsset("green.json"));
    ASSERT_NE(leaf, nullptr);
    const fs::path file = fixture.Root() / "Content/Leaves/Green.json";
    // Two whole seconds, so that the stamp changes even where the file system keeps coarse times.
    const auto later = [&] { fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2)); };
    // The steps build on each other: the asset holds 7, 7, 8, 8 and then 10. A step whose value
    // equals the one before is one where nothing may be read again, so the order cannot be changed
    // without changing the values.
    const struct
    {
        const char* name;
        std::function<void()> act;
        int value; // what the asset holds after it was taken again
    } cases[] = {
        {"touched", later, 7},
        {"the same bytes put in its place",
         [&]
         {
             fixture.Write("Content/Leaves/Green.json.new", LeafFile(7));
             fs::rename(file.string() + ".new", file);
             later();
         },
         7},
        {"as many bytes rewritten within the clock's tick",
         [&]
         {
             // Putting the old stamp back leaves time and size as they were, since the texts for 7
             // and 8 are equally long. The change can be found only by looking at the content.
             const auto written = fs::last_write_time(file);
             fixture.Write("Content/Leaves/Green.json", LeafFile(8));
             fs::last_write_time(file, written);
         },
         8},
        {"written by the asset manager", [&] { ASSERT_TRUE(assets.SaveAsset("Leaf", "green.json", leaf)); }, 8},
        {"a longer text", [&] { fixture.Write("Content/Leaves/Green.json", LeafFile(10)); }, 10},
    };
    for (const auto& step : cases)
    {
        SCOPED_TRACE(step.name);
        const int before = leaf->value;
        step.act();
        LogCapture log;
        // Each real change in the table also changes the value, so comparing the values tells
        // whether a reread, and its message, is due.
        EXPECT_EQ(assets.RefreshAsset("green.json"), step.value != before);
        EXPECT_EQ(leaf->value, step.value);
        EXPECT_EQ(log.Contains("[Message]: .\\content\\leaves\\green.json was changed on disk since it was loaded: "
                               "it is read again"),
                  step.value != before)
            << ::testing::PrintToString(log.Texts());
    }
}

// A file without what its reader needs to go on (a "Type" to index it by, the file a script or an
// image names) is named with the member and what stands there, as the preset reader names a member
// it cannot take: never in the JSON library's words.
TEST(AssetManager, AFileWithoutWhatItsReaderNeedsIsNamedWithTheMember)
{
    ManagerFixture fixture;
    // The expected texts are in lower case because the log lines are lower-cased before the
    // comparison; the member is really spelled scriptFile in the files.
    const struct
    {
        const char* file;
        const char* text;
        const char* said;
    } cases[] = {
        {"NoType.json", R"({"Data": {}})", "type: it is missing"},
        {"NullType.json", R"({"Type": null, "Data": {}})", "type: null stands where a text belongs"},
        {"NumberType.json", R"({"Type": 5, "Data": {}})", "type: 5 stands where a text belongs"},
        {"Number.json", "5", "the document is 5, not an object"},
        {"Script5.json", R"({"Type": "Script", "Data": 5})", "data: 5 stands where an object belongs"},
        {"ScriptList.json", R"({"Type": "Script", "Data": []})", "data: an array of 0 stands where an object belongs"},
        {"ScriptEmpty.json", R"({"Type": "Script", "Data": {}})", "data.scriptfile: it is missing"},
        {"ScriptNull.json", R"({"Type": "Script", "Data": null})", "data: null stands where an object belongs"},
        {"ScriptFile5.json", R"({"Type": "Script", "Data": {"scriptFile": {"Data": 5}}})",
         "data.scriptfile.data: 5 stands where a text belongs"},
        {"Texture5.json", R"({"Type": "Texture", "Data": 5})", "data: 5 stands where an object belongs"},
        {"TextureNull.json", R"({"Type": "Texture", "Data": {"tex": {"Data": null}}})",
         "data.tex.data: null stands where a text belongs"},
    };
    for (const auto& c : cases)
        fixture.Write(std::string("Content/Odd/") + c.file, c.text);
    // Must begin before StartAssets: a missing or wrong "Type" is reported by the scan, while a
    // fault inside "Data" comes up when the asset is requested. The capture has to cover both.
    LogCapture log; // the scan reads each file's "Type"
    fixture.StartAssets();
    for (const auto& c : cases)
    {
        EXPECT_EQ(AssetManager::Get().GetAsset(c.file), nullptr) << c.file;
        std::vector<std::string> problems;
        for (const std::string& line : log.ProblemsHolding(""))
            if (Platform::ToLowerAscii(line).find(Platform::ToLowerAscii(c.file)) != std::string::npos)
                problems.push_back(Platform::ToLowerAscii(line));
        // One line in all per file, so a fault the scan has named must not be reported again by
        // the request. The assertion also guards the index 0 used below.
        ASSERT_EQ(problems.size(), 1u) << c.file << ::testing::PrintToString(problems);
        // The leading ": " ties the match to the start of the reason, so the member has to be
        // named by its full path from the document's root.
        EXPECT_NE(problems[0].find(std::string(": ") + c.said), std::string::npos) << problems[0];
        // nlohmann's exceptions begin their text with "[json.exception.", so this finds a library
        // message that was passed on as it came.
        EXPECT_EQ(problems[0].find("json.exception"), std::string::npos) << problems[0];
    }
}
