#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "graphics/gpu/Shader.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"
#include "support/GlContext.h"
#include "support/ShippedContentSession.h"
#include "support/TestSupport.h"
#include "unit/scripting/LuaTestRunner.h"

namespace fs = std::filesystem;

// AssetManager.LoadTexture and LoadShader over the shipped content: textures and shaders load only
// with a GL context, so these cases live with the GL tests.
TEST(AssetsAPI, LoadsTexturesAndShadersByShorthandAndKeyAsTheAssetsThemselves)
{
    ASSERT_NE(TestSupport::GlContext::Get(), nullptr);
    TestSupport::ShippedContentSession session(
        {"Scenes", "Archetypes", "Scripts", "Shaders", "Textures", "RawAssets", "BehaviorTrees"});
    const fs::path source = TestSupport::ShippedContentSession::Source();
    lua_State* L = ScriptingSystem::luaState;

    LuaTest::RunCases(L, {
        {"byShorthand = AssetManager.LoadTexture('Wanderer.json')\n"
         "byKey = AssetManager.LoadTexture('.\\\\content\\\\textures\\\\wanderer.json')\n"
         "shader = AssetManager.LoadShader('shader_sprite.json')\n"
         "assert(byShorthand and byKey and shader and byKey:__type() == 'Texture' and shader:__type() == 'Shader')"},
        {"assert(AssetManager.LoadTexture('shader_sprite.json') == nil)", "",
         "[Warning]: AssetManager.LoadTexture: shader_sprite.json is a Shader asset, not a Texture"},
        {"assert(AssetManager.LoadShader('wanderer.json') == nil)", "",
         "[Warning]: AssetManager.LoadShader: wanderer.json is a Texture asset, not a Shader"},
    });
    // References to the assets the asset manager holds, not copies.
    auto* wanderer = static_cast<Texture*>(AssetManager::Get().GetAsset("wanderer.json"));
    ASSERT_NE(wanderer, nullptr);
    EXPECT_NE(wanderer->tex, 0u);
    EXPECT_EQ(luabridge::GetObject<Texture>(luabridge::LuaRef::Global(L, "byShorthand")), wanderer);
    EXPECT_EQ(luabridge::GetObject<Texture>(luabridge::LuaRef::Global(L, "byKey")), wanderer);
    EXPECT_EQ(luabridge::GetObject<Shader>(luabridge::LuaRef::Global(L, "shader")),
              AssetManager::Get().GetAsset("shader_sprite.json"));

    // The second scene the player switches to is stored as the asset manager writes it.
    void* cellar = AssetManager::Get().GetAsset("cellar.json");
    ASSERT_NE(cellar, nullptr);
    AssetManager::Get().SaveAsset("ScenePreset", "cellar.json", cellar);
    // The scene is megabytes long: report the first line that differs, not a full diff.
    const std::string saved = TestSupport::ReadFile(session.Path() / "Content/Scenes/Cellar.json");
    const std::string shipped = TestSupport::ReadFile(source / "Scenes/Cellar.json");
    const auto [inSaved, inShipped] = std::mismatch(saved.begin(), saved.end(), shipped.begin(), shipped.end());
    EXPECT_TRUE(inSaved == saved.end() && inShipped == shipped.end())
        << "first difference at line " << std::count(saved.begin(), inSaved, '\n') + 1 << ": saved \""
        << std::string(inSaved, std::min(inSaved + 80, saved.end())) << "\" shipped \""
        << std::string(inShipped, std::min(inShipped + 80, shipped.end())) << "\"";
}
