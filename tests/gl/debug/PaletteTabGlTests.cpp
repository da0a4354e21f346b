#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <glad/gl.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/ImGuiBackends.h"
#include "debug/PaletteTab.h"
#include "graphics/render/GraphicsSystem.h"
#include "support/GlContext.h"

namespace
{
    // The screen rectangle of the draw command that samples the texture; empty when none does.
    bool FindImage(const ImDrawData& data, std::uint32_t texture, ImVec2& min, ImVec2& max)
    {
        const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
        for (int l = 0; l < data.CmdListsCount; ++l)
        {
            const ImDrawList& list = *data.CmdLists[l];
            for (const ImDrawCmd& command : list.CmdBuffer)
            {
                if (command.UserCallback != nullptr || command.TextureId != id)
                    continue;
                min = ImVec2(1e9f, 1e9f);
                max = ImVec2(-1e9f, -1e9f);
                for (unsigned i = 0; i < command.ElemCount; ++i)
                {
                    const ImVec2 p = list.VtxBuffer[command.VtxOffset + list.IdxBuffer[command.IdxOffset + i]].pos;
                    min = ImVec2(std::min(min.x, p.x), std::min(min.y, p.y));
                    max = ImVec2(std::max(max.x, p.x), std::max(max.y, p.y));
                }
                return command.ElemCount > 0;
            }
        }
        return false;
    }
}

// The tab rebuilds the palette in every frame it is shown, after it has queued the texture for
// drawing: the frame must still draw that texture, with the palette in it.
TEST(PaletteTabGl, TheTabShowsThePaletteWithoutGlErrors)
{
    GLFWwindow* window = TestSupport::GlContext::Get();
    ASSERT_NE(window, nullptr);
    GraphicsSystem& graphics = GraphicsSystem::Get();
    const Palette shipped = graphics.palette; // later tests draw with the palette they started with
    graphics.palette.start = {0.6f, 0.15f, 0.1f};
    graphics.palette.shiftX = {0.3f, 0.1f, 0.4f};
    graphics.UploadPalette();
    ImGuiContext* context = ImGuiBackends::Create(window);
    ASSERT_NE(context, nullptr);

    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    PaletteTab tab;
    const auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGuiBackends::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 1000));
        ImGui::Begin("Debug");
        tab.DrawTab();
        ImGui::End();
        ImGuiBackends::Render();
        glFinish();
    };
    while (glGetError() != GL_NO_ERROR)
    {
    }
    for (int i = 0; i < 3; ++i)
    {
        frame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
    }

    ImVec2 min, max;
    ASSERT_TRUE(FindImage(*ImGui::GetDrawData(), graphics.paletteTexture, min, max));
    EXPECT_FLOAT_EQ(max.x - min.x, 400.0f);
    const Palette::Image image = graphics.palette.BuildImage();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // The middle of a few texels of the 32 x 32 image, drawn over 400 x 400 pixels (no flip).
    for (const auto& [column, row] : {std::pair{2, 3}, std::pair{16, 16}, std::pair{29, 27}})
    {
        const int x = static_cast<int>(min.x + (column + 0.5f) * (max.x - min.x) / 32.0f);
        const int y = static_cast<int>(min.y + (row + 0.5f) * (max.y - min.y) / 32.0f);
        const auto pixel = TestSupport::ReadPixels(x, height - 1 - y, 1, 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixel[c], image[(row * 32 + column) * 4 + c]) << column << "," << row << " channel " << c;
    }

    ImGuiBackends::Destroy(context);
    graphics.palette = shipped;
    graphics.UploadPalette();
}
