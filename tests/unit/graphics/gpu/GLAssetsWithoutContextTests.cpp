#include <gtest/gtest.h>

#include "assets/AssetManager.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using TestSupport::LogCapture;

// Without an OpenGL context (this process never makes one) the GL asset loads fail, and the
// failure path, which unloads what was built, must make no GL call: glad has loaded nothing here.
TEST(GLAssetsWithoutContext, FailedLoadsUnloadWithoutGL)
{
    AssetTests::ContentFixture fixture;
    fixture.Write("Content/Textures/Stone.json", R"({"Type": "Texture", "Data": {"tex": {"Data": "stone.png"}}})");
    fixture.Write("Content/Shaders/Plain.json",
                  R"({"Type": "Shader", "Data": {"vertex": {"Data": "a.vert"}, "fragment": {"Data": "a.frag"}}})");
    fixture.Write("Content/Textures/raw.png", "not a picture");
    fixture.StartAssets();
    AssetManager& assets = AssetManager::Get();

    LogCapture log;
    EXPECT_EQ(assets.GetAsset("stone.json"), nullptr);
    EXPECT_TRUE(log.Contains("[Error]: No OpenGL context is active"));
    EXPECT_EQ(assets.GetAsset("plain.json"), nullptr);
    EXPECT_TRUE(log.Contains("[Error]: Shader .\\content\\shaders\\plain.json: no OpenGL context is active"));
    // An image file is imported as a texture through the same loader.
    EXPECT_EQ(assets.GetAsset("raw.png"), nullptr);
    // Shutting the manager down unloads whatever is left, again without GL.
    assets.UnloadAll();
}
