/*
 * Checks that changes to the list of open assets reach the preferences file on disk, and how that
 * list treats duplicates. The fixture writes a content file and starts the assets before each test
 * body. The tests then change a preferences object and check its list or the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/EditorPreferences.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using EDITOR::EditorPreferences;

namespace EditorPreferencesTestsLocal
{
    class Preferences : public ::testing::Test, public AssetTests::ContentFixture
    {
    protected:
        Preferences()
        {
            Write("EditorAssets/Placeholder.json", R"({"Type":"Texture","Data":{}})");
            StartAssets();
        }

        std::filesystem::path File() const { return Root() / "EditorAssets" / "Preferences.json"; }
        nlohmann::json Saved() const { return nlohmann::json::parse(TestSupport::ReadFile(File())); }
    };
}
using namespace EditorPreferencesTestsLocal;

TEST_F(Preferences, TheFileHoldsTheReflectedRecord)
{
    EditorPreferences preferences;
    // No Save call follows, as AddOpenAsset itself writes the file that Saved() parses.
    preferences.AddOpenAsset(".\\content\\scenes\\mainscene.json");
    const nlohmann::json saved = Saved();
    EXPECT_EQ(saved["Type"], "EditorPreferences");
    const nlohmann::json& data = saved["Data"];
    EXPECT_EQ(data["Theme"]["Data"], "Light");
    EXPECT_FLOAT_EQ(data["AutosaveInterval"]["Data"].get<float>(), 60.0f);
    ASSERT_EQ(data["OpenAssets"]["Data"].size(), 1u);
}

TEST_F(Preferences, OpenAssetsCompareExactly)
{
    EditorPreferences preferences;
    preferences.AddOpenAsset("A.json");
    preferences.AddOpenAsset("a.json");
    preferences.AddOpenAsset("A.json");
    // Pushing directly gets past AddOpenAsset's duplicate check, which dropped the second "A.json"
    // but kept "a.json" for its different case, so two equal entries are there to remove.
    preferences.OpenAssets.push_back("a.json");
    EXPECT_EQ(preferences.OpenAssets, (std::vector<std::string>{"A.json", "a.json", "a.json"}));

    // Removing an entry by a reference into the list removes every copy.
    preferences.RemoveOpenAsset(preferences.OpenAssets[1]);
    EXPECT_EQ(preferences.OpenAssets, std::vector<std::string>{"A.json"});
    // With the file gone, its return shows that the next call wrote it.
    std::filesystem::remove(File());
    preferences.RemoveOpenAsset("missing.json"); // still rewrites the file
    EXPECT_TRUE(std::filesystem::exists(File()));
}
