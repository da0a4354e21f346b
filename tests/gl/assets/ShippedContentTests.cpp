#include <filesystem>

#include <gtest/gtest.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/ScenePreset.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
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

    const char* files[] = {"Scenes/MainScene.json", "Scenes/LoadingScene.json", "Archetypes/Torch.json"};
    for (const char* file : files)
    {
        const std::string shortName = Platform::ToLowerAscii(std::string(file).substr(std::string(file).find('/') + 1));
        const std::string type = AssetDatabase::Get().GetTypeString(shortName);
        void* asset = AssetManager::Get().GetAsset(shortName);
        ASSERT_NE(asset, nullptr) << file;
        AssetManager::Get().SaveAsset(type, shortName, asset);
        EXPECT_EQ(TestSupport::ReadFile(session.Path() / "Content" / file), TestSupport::ReadFile(source / file)) << file;
    }
    auto* main = static_cast<ECS::ScenePreset*>(AssetManager::Get().GetAsset("mainscene.json"));
    ASSERT_GE(main->entities.size(), 3u);
    EXPECT_EQ(main->entities[2].BaseArchetype, AssetManager::Get().GetAsset("torch.json"));
    // A preset keeps parent positions whole: the torch hangs below the player.
    EXPECT_EQ(main->entities[2].GetComponent<ECS::Transform>()->parent.Id, 0u);
}
