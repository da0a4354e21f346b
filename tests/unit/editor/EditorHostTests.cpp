#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "assets/AssetDatabase.h"
#include "editor/Editor.h"
#include "editor/EditorHost.h"
#include "editor/EditorPreferences.h"
#include "engine/Engine.h"
#include "engine/LogSystem.h"
#include "support/HeadlessImGui.h"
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
        LogMessage("%s", c.name); // equal lines in a row would merge into one entry
        TestSupport::LogCapture log;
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

        // A file that was not taken is kept aside before the next change writes the preferences.
        ASSERT_TRUE(preferences.Save()) << c.name;
        const auto aside = content.Root() / "EditorAssets" / "Preferences.json.bad";
        EXPECT_EQ(std::filesystem::exists(aside), c.file && !c.taken) << c.name;
        if (c.file && !c.taken)
        {
            EXPECT_EQ(TestSupport::ReadFile(aside), *c.file) << c.name;
            EXPECT_TRUE(log.Contains("[Warning]: EditorAssets/Preferences.json could not be read; it was moved to "
                                     "EditorAssets/Preferences.json.bad and the default preferences are used"))
                << c.name << ::testing::PrintToString(log.Texts());
        }
    }
}

TEST(EditorHost, EachDamagedPreferencesFileIsKept)
{
    AssetTests::ContentFixture content;
    const std::string damaged[] = {R"({"Type":"EditorPreferences","Data":{"Theme":)", R"({"Type":"Editor)"};
    content.Write("EditorAssets/Preferences.json", damaged[0]);
    content.StartAssets();
    for (const std::string& text : damaged)
    {
        content.Write("EditorAssets/Preferences.json", text);
        EditorPreferences preferences;
        EXPECT_FALSE(EditorHost::LoadPreferences(preferences));
    }
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(content.Root() / "EditorAssets"))
        if (entry.path().extension() == ".bad")
            kept.push_back(TestSupport::ReadFile(entry.path()));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{damaged[1], damaged[0]})); // in sorted order
    EXPECT_EQ(TestSupport::ReadFile(content.Root() / "EditorAssets" / "Preferences.json.bad"), damaged[0]);
}

namespace
{
    class Document : public EDITOR::EditorWindow
    {
    public:
        Document() : EditorWindow("MainScene.json", true) {}
        void DoDraw() override {}
        void DoSave() override {}
    };
}

// A quit asked for while a window is unsaved (the window's close button ends in the engine's quit)
// is held back until the user has answered; with everything saved, or once answered, it goes through.
TEST(EditorHost, AQuitWaitsWhileAWindowIsUnsaved)
{
    TestSupport::HeadlessImGui gui;
    EditorHost host;
    host.context = gui.context;
    host.editor = std::make_unique<EDITOR::Editor>();
    auto document = std::make_shared<Document>();
    host.editor->AddWindow("Main", document);

    Engine::SetQuit(true);
    host.PostUpdate();
    EXPECT_TRUE(Engine::IsQuitting()); // nothing unsaved

    document->MarkDirty();
    host.PostUpdate();
    EXPECT_FALSE(Engine::IsQuitting());
    EXPECT_TRUE(host.docks.Asking());

    Engine::SetQuit(true); // asked again while the question is open
    host.PostUpdate();
    EXPECT_FALSE(Engine::IsQuitting());

    host.quitConfirmed = true; // the user saved or discarded
    Engine::SetQuit(true);
    host.PostUpdate();
    EXPECT_TRUE(Engine::IsQuitting());
    Engine::SetQuit(false);
    host.context = nullptr; // the test's, not the host's
    host.editor.reset();
}

// The undo copies of entities belong to one run: the editor clears them (files and entries) at start
// and end, so the game never takes one for content. Nothing else in the editor's folder goes.
TEST(EditorHost, TheUndoCopiesOfARunAreCleared)
{
    AssetTests::ContentFixture content;
    content.Write("EditorAssets/Temp/0AddGarden.json", R"({"Type":"Archetype","Data":{}})");
    content.Write("EditorAssets/Temp/3Garden.json", R"({"Type":"Archetype","Data":{}})");
    content.Write("EditorAssets/Kept.json", R"({"Type":"Archetype","Data":{}})");
    content.StartAssets();
    ASSERT_EQ(AssetDatabase::Get().GetTypeString(".\\editorassets\\temp\\0addgarden.json"), "Archetype");

    EditorHost::ClearUndoCopies();
    EXPECT_FALSE(std::filesystem::exists(content.Root() / "EditorAssets/Temp/0AddGarden.json"));
    EXPECT_FALSE(std::filesystem::exists(content.Root() / "EditorAssets/Temp/3Garden.json"));
    EXPECT_TRUE(std::filesystem::exists(content.Root() / "EditorAssets/Kept.json"));
    EXPECT_EQ(AssetDatabase::Get().CountMatches(".\\editorassets\\temp\\0addgarden.json"), 0);
    EXPECT_EQ(AssetDatabase::Get().CountMatches(".\\editorassets\\kept.json"), 1);
}

// Windows and popups are opaque: they lie over the world view's picture and over each other.
TEST(EditorHost, WindowsAndPopupsAreOpaque)
{
    TestSupport::HeadlessImGui gui;
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    ASSERT_LT(style.Colors[ImGuiCol_PopupBg].w, 1.0f);
    EditorHost::Style(style);
    EXPECT_EQ(style.Colors[ImGuiCol_WindowBg].w, 1.0f);
    EXPECT_EQ(style.Colors[ImGuiCol_PopupBg].w, 1.0f);
}
