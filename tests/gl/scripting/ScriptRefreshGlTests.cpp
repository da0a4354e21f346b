#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/Archetype.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/platform/ContentPath.h"
#include "scripting/ScriptReload.h"
#include "support/GlContext.h"
#include "support/ShippedContentSession.h"
#include "support/TestSupport.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

// Damaged members of the shipped files, as a user's editing or a broken copy leaves them. The
// shipped scenes point at shaders and textures, which load only with a GL context.
namespace ScriptRefreshGlTestsLocal
{
    // Every folder the shipped scenes, archetypes, trees and shapes need to load whole.
    TestSupport::ShippedContentSession DamagedFilesSession()
    {
        return TestSupport::ShippedContentSession(
            {"Scenes", "Archetypes", "Scripts", "Shaders", "Textures", "RawAssets", "BehaviorTrees", "Shapes"});
    }

    // Every shipped scene, archetype, tree and shape.
    std::vector<std::string> ShippedPresetFiles()
    {
        return {"Scenes/MainScene.json",
                "Scenes/Cellar.json",
                "Scenes/LoadingScene.json",
                "Archetypes/Crate.json",
                "Archetypes/StoneBlock.json",
                "Archetypes/Torch.json",
                "BehaviorTrees/GuardPatrol.json",
                "BehaviorTrees/WalkerRoute.json",
                "Shapes/Boulder.json"};
    }

    // ".\content\scenes\mainscene.json" for "Scenes/MainScene.json".
    std::string DamagedFileKey(std::string file)
    {
        std::replace(file.begin(), file.end(), '/', '\\');
        return ".\\content\\" + Platform::ToLowerAscii(file);
    }

    // What the game's start does with the files: the script refresh, which loads and may write
    // every scene, archetype and script component, then the loads of what the scenes use.
    void StartUpOverDamagedFiles(const std::vector<std::string>& files)
    {
        ScriptReload::RefreshScriptAssetsAtStartup();
        for (const std::string& file : files)
            AssetManager::Get().GetAsset(DamagedFileKey(file));
    }

    // The shipped file as a document, read once: the tests damage the same few files over and over, and
    // the shipped Cellar alone is megabytes of text.
    const json& Shipped(const std::string& file)
    {
        static std::map<std::string, json> read;
        auto found = read.find(file);
        if (found == read.end())
            found = read.emplace(file, json::parse(TestSupport::ReadFile(TestSupport::ShippedContentSession::Source() /
                                                                           file)))
                        .first;
        return found->second;
    }

    // Writes the shipped file with the value at `pointer` replaced; gives the text written.
    std::string WriteDamaged(const fs::path& root, const std::string& file, const std::string& pointer,
                             const json& value)
    {
        json document = Shipped(file);
        document[json::json_pointer(pointer)] = value;
        const std::string text = document.dump(4);
        TestSupport::WriteFile(root / "Content" / file, text);
        return text;
    }
} // namespace ScriptRefreshGlTestsLocal
using namespace ScriptRefreshGlTestsLocal;

TEST(DamagedFiles, EachDamagedMemberIsOneWarningNamingItAndTheStartLeavesTheFileAsItWas)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    const std::string player = "/Data/entities/Data/0/Data/components/Data/";
    const std::string ground = "/Data/entities/Data/1/Data/components/Data/0/Data/";
    const std::string torchEmitter = "/Data/components/Data/4/Data/particleLifetime/Data/max";
    const std::string navLink = "/Data/entities/Data/7/Data/components/Data/1/Data/Data/Data/0/Data/Links/Data/0/Data/";
    const struct
    {
        const char* file;
        std::string pointer;
        json value;
        std::string member; // as the warning names it
    } cases[] = {
        // A scene's Transform: a text, a float past its range, an id that is no envelope at all.
        {"Scenes/MainScene.json", player + "0/Data/position/Data/z", std::string(100000, 'x'),
         "entities[0] (\"Player\").components[0] (Transform).position.z"},
        {"Scenes/MainScene.json", ground + "globalPosition/Data/y/Data", 1e308,
         "entities[1] (\"Ground\").components[0] (Transform).globalPosition.y"},
        {"Scenes/MainScene.json", "/Data/entities/Data/2/Data/components/Data/0/Data/parent/Data/Id", nullptr,
         "entities[2] (\"Torch\").components[0] (Transform).parent.Id"},
        {"Scenes/MainScene.json", "/Data/entities/Data/2/Data/components/Data/0/Data/parent/Data/Id/Data", 0.5,
         "entities[2] (\"Torch\").components[0] (Transform).parent.Id"},
        // The list of a whole entity's components, as the envelope and as its data.
        {"Scenes/MainScene.json", "/Data/entities/Data/30/Data/components", 99999999,
         "entities[30] (\"Cellar Door\").components"},
        {"Scenes/MainScene.json", "/Data/entities/Data/30/Data/components/Data", 99999999,
         "entities[30] (\"Cellar Door\").components"},
        // A script's saved values: each must be of the kind its "Type" names.
        {"Scenes/MainScene.json", player + "2/Data/Data/Data/speed/Data", "fast",
         "entities[0] (\"Player\").components[2] (ScriptComponent).Data.speed"},
        {"Scenes/MainScene.json", player + "2/Data/Data/Data/jumpSpeed/Data", 940.5,
         "entities[0] (\"Player\").components[2] (ScriptComponent).Data.jumpSpeed"},
        {"Scenes/MainScene.json", player + "2/Data/Data/Data/visits", 3,
         "entities[0] (\"Player\").components[2] (ScriptComponent).Data.visits"},
        // An archetype's range given without its envelope.
        {"Archetypes/Torch.json", torchEmitter, 3, "components[4] (ParticleEmitter).particleLifetime.max"},
        // A nav mesh's link: an integer past its range, a fraction.
        {"Scenes/Cellar.json", navLink + "Score/Data", 1e308,
         "entities[7] (\"Nav Mesh\").components[1] (NavMesh).Data[0] (NavNode).Links[0] (NavLink).Score"},
        {"Scenes/Cellar.json", navLink + "Other/Data/x/Data", 4294967296ull,
         "entities[7] (\"Nav Mesh\").components[1] (NavMesh).Data[0] (NavNode).Links[0] (NavLink).Other.x"},
        // A tree's blackboard data table and a node's name; a shape's vertex.
        {"BehaviorTrees/GuardPatrol.json", "/Data/BB/Data/EntryTable/Data/PostIndex/Data", "1",
         "BB.EntryTable.PostIndex"},
        {"BehaviorTrees/GuardPatrol.json", "/Data/Entry/Data/Name/Data", json::array({"Entry"}), "Entry.Name"},
        {"Shapes/Boulder.json", "/Data/verticies/Data/1/Data/x/Data", "wide", "verticies[1] (vec2).x"},
        {"Shapes/Boulder.json", "/Data/mag/Data", -1e39, "mag"},
    };
    for (const auto& c : cases)
    {
        const auto session = DamagedFilesSession();
        const std::string text = WriteDamaged(session.Path(), c.file, c.pointer, c.value);
        const std::string key = DamagedFileKey(c.file);
        TestSupport::LogCapture log;
        StartUpOverDamagedFiles({c.file});
        const std::vector<std::string> problems = log.ProblemsHolding(key);
        ASSERT_EQ(problems.size(), 1u) << c.file << " " << c.pointer << ": " << ::testing::PrintToString(problems);
        EXPECT_NE(problems[0].find(key + ": " + c.member + ": "), std::string::npos) << problems[0];
        EXPECT_TRUE(TestSupport::ReadFile(session.Path() / "Content" / c.file) == text) << c.file << " " << c.pointer;
    }
}

// An integer where a floating number belongs is that number: no loss, and the refresh, which changes
// nothing of the file's object, leaves the file as it was.
TEST(DamagedFiles, AnIntegerWhereAFloatBelongsLoadsAsThatNumber)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    const auto session = DamagedFilesSession();
    const std::string text = WriteDamaged(session.Path(), "Archetypes/Torch.json",
                                          "/Data/components/Data/4/Data/particleLifetime/Data/max/Data", 3);
    TestSupport::LogCapture log;
    StartUpOverDamagedFiles({"Archetypes/Torch.json"});
    const std::string key = DamagedFileKey("Archetypes/Torch.json");
    EXPECT_TRUE(log.ProblemsHolding(key).empty()) << ::testing::PrintToString(log.Texts());
    EXPECT_EQ(TestSupport::ReadFile(session.Path() / "Content/Archetypes/Torch.json"), text);
    const json held = json::parse(AssetManager::Get().DocumentText("Archetype", key, AssetManager::Get().GetAsset(key)));
    const json& max = held["Data"]["components"]["Data"][4]["Data"]["particleLifetime"]["Data"]["max"]["Data"];
    EXPECT_TRUE(max.is_number_float()) << max;
    EXPECT_EQ(max.get<double>(), 3.0);
}

// Each round damages one member of every shipped scene, archetype, tree and shape (spread over
// the file, of every kind of value), starts up and checks that each damage was told of once and
// left its file as it was.
TEST(DamagedFiles, NoShippedFileIsRewrittenOverAMemberItsLoadCouldNotTake)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    const std::vector<std::string> files = ShippedPresetFiles();
    // The places a value can be damaged: every {"Data": ...} below the document.
    std::vector<std::vector<std::string>> places(files.size());
    for (std::size_t f = 0; f < files.size(); ++f)
    {
        const json flat = Shipped(files[f]).flatten();
        for (const auto& [pointer, value] : flat.items())
        {
            static_cast<void>(value);
            const std::size_t data = pointer.rfind("/Data");
            if (data != std::string::npos && data != 0 && data + 5 == pointer.size())
                places[f].push_back(pointer);
        }
        ASSERT_FALSE(places[f].empty()) << files[f];
    }
    constexpr std::size_t Rounds = 6;
    for (std::size_t round = 0; round < Rounds; ++round)
    {
        const auto session = DamagedFilesSession();
        std::vector<std::string> texts, damaged;
        for (std::size_t f = 0; f < files.size(); ++f)
        {
            const std::string& pointer = places[f][(places[f].size() * (2 * round + 1)) / (2 * Rounds)];
            const json& value = Shipped(files[f])[json::json_pointer(pointer)];
            // A value of a kind no member takes in its place: a text for a number or a truth
            // value, a list for a text; every other round takes away the envelope around it.
            json damage = value.is_string() ? json::array({value}) : json("not " + value.dump());
            std::string where = pointer;
            if (round % 2 == 1)
            {
                where = pointer.substr(0, pointer.size() - 5);
                damage = 99999999;
            }
            texts.push_back(WriteDamaged(session.Path(), files[f], where, damage));
            damaged.push_back(where);
        }
        TestSupport::LogCapture log;
        StartUpOverDamagedFiles(files);
        for (std::size_t f = 0; f < files.size(); ++f)
        {
            EXPECT_EQ(log.ProblemsHolding(DamagedFileKey(files[f])).size(), 1u)
                << files[f] << " " << damaged[f] << ": "
                << ::testing::PrintToString(log.ProblemsHolding(DamagedFileKey(files[f])));
            EXPECT_FALSE(AssetManager::Get().GetLoadLoss(DamagedFileKey(files[f])).empty())
                << files[f] << " " << damaged[f];
            EXPECT_TRUE(TestSupport::ReadFile(session.Path() / "Content" / files[f]) == texts[f])
                << files[f] << " " << damaged[f];
        }
    }
}

// An object member (a component, a placement, a vertex) whose "Data" is an array, an empty object or
// null is told once and its file is left byte for byte as it was by the start's refresh; the
// component is still there with its defaults, not dropped from its entity.
TEST(DamagedFiles, AnObjectGivenAnArrayAnEmptyObjectOrNullIsLeftInItsFile)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    const std::string sky = "/Data/entities/Data/2/Data/components/Data/0/Data";
    const struct
    {
        const char* file;
        std::string pointer;
        std::string member;     // as the warning names it
        std::size_t components; // of the damaged entity after the load, none of them missing
    } cases[] = {
        {"Archetypes/Crate.json", "/Data/components/Data/1/Data", "components[1] (Graphics)", 6},
        {"Scenes/Cellar.json", sky, "entities[2] (\"Sky\").components[0] (Transform)", 2},
        {"Scenes/Cellar.json", sky + "/position/Data", "entities[2] (\"Sky\").components[0] (Transform).position", 2},
        {"Shapes/Boulder.json", "/Data/verticies/Data/1/Data", "verticies[1] (vec2)", 0},
    };
    const json empties[] = {json::array(), json::object(), nullptr};
    for (const auto& c : cases)
        for (const json& empty : empties)
        {
            const auto session = DamagedFilesSession();
            const std::string text = WriteDamaged(session.Path(), c.file, c.pointer, empty);
            const std::string key = DamagedFileKey(c.file);
            TestSupport::LogCapture log;
            StartUpOverDamagedFiles({c.file});
            const std::vector<std::string> problems = log.ProblemsHolding(key);
            ASSERT_EQ(problems.size(), 1u)
                << c.file << " " << c.pointer << " " << empty << ": " << ::testing::PrintToString(problems);
            EXPECT_NE(problems[0].find(key + ": " + c.member + ": "), std::string::npos) << problems[0];
            EXPECT_TRUE(TestSupport::ReadFile(session.Path() / "Content" / c.file) == text)
                << c.file << " " << c.pointer << " " << empty;
            void* asset = AssetManager::Get().GetAsset(key);
            ASSERT_NE(asset, nullptr) << c.file;
            const ECS::Archetype* entity = nullptr;
            if (std::string(c.file) == "Archetypes/Crate.json")
                entity = static_cast<ECS::Archetype*>(asset);
            else if (std::string(c.file) == "Scenes/Cellar.json")
                entity = &static_cast<ECS::ScenePreset*>(asset)->entities.at(2);
            if (entity == nullptr)
                continue;
            EXPECT_EQ(entity->components.size(), c.components) << c.pointer << " " << empty;
            EXPECT_EQ(std::count(entity->components.begin(), entity->components.end(), nullptr), 0)
                << c.pointer << " " << empty;
        }
}

// The start takes a file that begins with a byte-order mark (as some editors save) whole, and
// leaves it byte for byte, as it leaves a tree. A key that an object of the file gives twice is
// read as its last value only: it is named once with its member, and the file is left as it was,
// so that no write drops the other. The same for every shipped scene, archetype, tree and shape.
TEST(DamagedFiles, AByteOrderMarkOrARepeatedKeyLeavesEveryFileAsItWasAndARepeatedKeyIsNamed)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    const std::vector<std::string> files = ShippedPresetFiles();
    // A member's "Data" given once more before it (as null), half-way through the file.
    const auto repeatData = [](const std::string& text)
    {
        std::vector<std::size_t> places;
        for (std::size_t at = text.find("\"Data\": "); at != std::string::npos; at = text.find("\"Data\": ", at + 1))
            places.push_back(at);
        const std::size_t at = places.at(places.size() / 2);
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        return text.substr(0, at) + "\"Data\": null,\n" + text.substr(lineStart, at - lineStart) + text.substr(at);
    };
    const struct
    {
        const char* damage;
        std::function<std::string(const std::string&)> apply;
        const char* named; // the member the warning names, or none
    } damages[] = {
        {"a byte-order mark", [](const std::string& text) { return "\xEF\xBB\xBF" + text; }, nullptr},
        {"the file's \"Type\" given twice",
         [](const std::string& text) { return "{\n    \"Type\": \"Nothing\"," + text.substr(1); }, "Type"},
        {"a member's \"Data\" given twice", repeatData, ".Data"},
    };
    for (const auto& d : damages)
    {
        const auto session = DamagedFilesSession();
        std::vector<std::string> texts;
        for (const std::string& file : files)
        {
            texts.push_back(d.apply(TestSupport::ReadFile(TestSupport::ShippedContentSession::Source() / file)));
            TestSupport::WriteFile(session.Path() / "Content" / file, texts.back());
        }
        TestSupport::LogCapture log;
        StartUpOverDamagedFiles(files);
        for (std::size_t f = 0; f < files.size(); ++f)
        {
            const std::vector<std::string> problems = log.ProblemsHolding(DamagedFileKey(files[f]));
            if (d.named == nullptr)
                EXPECT_TRUE(problems.empty()) << d.damage << " " << files[f] << ::testing::PrintToString(problems);
            else
            {
                ASSERT_EQ(problems.size(), 1u) << d.damage << " " << files[f] << ::testing::PrintToString(problems);
                EXPECT_NE(problems[0].find(std::string(d.named) +
                                           ": the key is given more than once, and only its last value is read; "
                                           "the file is left as it was"),
                          std::string::npos)
                    << problems[0];
                EXPECT_EQ(problems[0].rfind("[Warning]: " + DamagedFileKey(files[f]) + ": ", 0), 0u) << problems[0];
            }
            EXPECT_TRUE(TestSupport::ReadFile(session.Path() / "Content" / files[f]) == texts[f])
                << d.damage << " " << files[f];
        }
    }
}
