#include <cstdint>
#include <filesystem>
#include <vector>

#include <glad/gl.h>
#include <gtest/gtest.h>

#include "app/Entry.h"
#include "assets/AssetDatabase.h"
#include "assets/SceneSystem.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "support/GlContext.h"
#include "support/TestScene.h"
#include "support/TestSupport.h"

namespace EntryGlTestsLocal
{
    // Pixels of an RGBA8 picture whose colour differs from its first pixel's (the background).
    int MarkedPixels(const std::vector<std::uint8_t>& pixels)
    {
        int marked = 0;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
            marked += pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2];
        return marked;
    }

    // The shipped loading scene, drawn as the start-up draws it, in the started renderer.
    class LoadingScene : public RendererTest
    {
    protected:
        void SetUp() override
        {
            RendererTest::SetUp();
            ASSERT_TRUE(StartTextSystem());
            namespace fs = std::filesystem;
            fs::create_directories("Content/Scenes");
            fs::copy_file(fs::path(MARROWFEN_SOURCE_DIR) / "Content/Scenes/LoadingScene.json",
                          "Content/Scenes/LoadingScene.json", fs::copy_options::overwrite_existing);
            AssetDatabase::Get().AddFile(".\\Content\\Scenes\\LoadingScene.json");
        }

        void TearDown() override
        {
            TestSupport::EmptyActiveWorld();
            SceneSystem::Get().currentScene.clear();
            RendererTest::TearDown();
        }
    };
}
using namespace EntryGlTestsLocal;

// The frame the game shows while it loads says so: the loading scene's text is in it, not only
// the empty background.
TEST_F(LoadingScene, ItsFirstFrameShowsItsText)
{
    ASSERT_TRUE(Entry::DrawLoadingScene());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const std::vector<std::uint8_t> frame = TestSupport::ReadPixels(0, 0, 1920, 1080);
    EXPECT_GT(MarkedPixels(frame), 500);
}
