#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "editor/ShapeWindow.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "physics/Shape.h"
#include "support/GlContext.h"
#include "support/ShippedContentSession.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

// The shipped scenes and archetypes point at shaders and textures, which load only with a GL
// context: this round trip lives with the GL tests.
TEST(ShippedContent, ScenesAndArchetypesSaveBackByteForByte)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    // MainScene's player runs a script: the Lua state comes along.
    TestSupport::ShippedContentSession session(
        {"Scenes", "Archetypes", "Scripts", "Shaders", "Textures", "RawAssets", "BehaviorTrees"});
    const fs::path source = TestSupport::ShippedContentSession::Source();

    const char* files[] = {"Scenes/MainScene.json", "Scenes/LoadingScene.json", "Archetypes/Torch.json",
                           "Archetypes/Crate.json", "Archetypes/StoneBlock.json"};
    for (const char* file : files)
    {
        // By its path: "crate.json" names a texture too.
        std::string key = ".\\content\\" + Platform::ToLowerAscii(file);
        std::replace(key.begin(), key.end(), '/', '\\');
        const std::string type = AssetDatabase::Get().GetTypeString(key);
        void* asset = AssetManager::Get().GetAsset(key);
        ASSERT_NE(asset, nullptr) << file;
        AssetManager::Get().SaveAsset(type, key, asset);
        EXPECT_EQ(TestSupport::ReadFile(session.Path() / "Content" / file), TestSupport::ReadFile(source / file)) << file;
    }
    auto* main = static_cast<ECS::ScenePreset*>(AssetManager::Get().GetAsset("mainscene.json"));
    ASSERT_GE(main->entities.size(), 3u);
    EXPECT_EQ(main->entities[2].BaseArchetype, AssetManager::Get().GetAsset("torch.json"));
    // The wall torch stands where the game draws it: no parent.
    EXPECT_FALSE(main->entities[2].GetComponent<ECS::Transform>()->parent.IsValid());
}

// The one collision shape shipped on its own (every other one lives inside an archetype).
TEST(ShippedContent, TheBoulderShapeLoadsAndSavesBackByteForByte)
{
    TestSupport::ShippedContentSession session({"Shapes"});
    auto* boulder = static_cast<ECS::ShapeData*>(AssetManager::Get().GetAsset("boulder.json"));
    ASSERT_NE(boulder, nullptr);
    EXPECT_EQ(boulder->verticies.size(), 6u);
    EXPECT_EQ(boulder->magX, 24.0f);
    EXPECT_EQ(boulder->magY, 24.0f);
    EXPECT_EQ(boulder->texture, nullptr);
    // The shape editor opens it as a polygon it would save again.
    EDITOR::ShapeWindow window(".\\content\\shapes\\boulder.json");
    EXPECT_EQ(window.shape, boulder);
    EXPECT_TRUE(EDITOR::ShapeWindow::IsConvex(window.points));

    const std::string type = AssetDatabase::Get().GetTypeString("boulder.json");
    ASSERT_TRUE(AssetManager::Get().SaveAsset(type, "boulder.json", boulder));
    EXPECT_EQ(TestSupport::ReadFile(session.Path() / "Content/Shapes/Boulder.json"),
              TestSupport::ReadFile(TestSupport::ShippedContentSession::Source() / "Shapes/Boulder.json"));
}
