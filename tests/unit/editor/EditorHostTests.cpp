#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/EditorHost.h"
#include "editor/EditorPreferences.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using EDITOR::EditorHost;
using EDITOR::EditorPreferences;

TEST(EditorHost, TheSavedPreferencesAreTakenBackAtStartUp)
{
    // A file as the editor writes it.
    std::string saved;
    {
        AssetTests::ContentFixture content;
        content.Write("EditorAssets/Placeholder.json", R"({"Type":"Texture","Data":{}})");
        content.StartAssets();
        EditorPreferences preferences;
        preferences.Theme = EditorPreferences::Dark;
        preferences.AutosaveInterval = 30.0f;
        preferences.OpenAssets = {"MainScene.json", ".\\content\\trees\\guard.json"};
        ASSERT_TRUE(preferences.Save());
        saved = TestSupport::ReadFile(content.Root() / "EditorAssets" / "Preferences.json");
    }

    struct Case
    {
        const char* name;
        std::optional<std::string> file;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"saved", saved, true},
        {"missing", std::nullopt, false},
        {"damaged", std::string(R"({"Type":"EditorPreferences","Data":{"OpenAssets":)"), false},
        {"another type", std::string(R"({"Type":"Texture","Data":{}})"), false},
    };
    for (const Case& c : cases)
    {
        AssetTests::ContentFixture content;
        content.Write("EditorAssets/Placeholder.json", R"({"Type":"Texture","Data":{}})");
        if (c.file)
            content.Write("EditorAssets/Preferences.json", *c.file);
        content.StartAssets();

        EditorPreferences preferences;
        preferences.OpenAssets = {"kept.json"};
        EXPECT_EQ(EditorHost::LoadPreferences(preferences), c.taken) << c.name;
        if (c.taken)
        {
            EXPECT_EQ(preferences.Theme, EditorPreferences::Dark);
            EXPECT_FLOAT_EQ(preferences.AutosaveInterval, 30.0f);
            EXPECT_EQ(preferences.OpenAssets,
                      (std::vector<std::string>{"MainScene.json", ".\\content\\trees\\guard.json"}));
        }
        else
        {
            EXPECT_EQ(preferences.OpenAssets, std::vector<std::string>{"kept.json"}) << c.name;
            EXPECT_EQ(preferences.Theme, EditorPreferences::Light) << c.name;
        }
    }
}
