#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include <imgui.h>

#include "assets/AssetDatabase.h"
#include "editor/ParticleEditor.h"
#include "engine/ecs/Transform.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "graphics/particles/ParticleEmitter.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

namespace
{
    const std::string SparkPath = ".\\content\\editorpreview\\spark.json";
}

class ParticleEditorGl : public RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        TestSupport::WriteFile(WorkingFolder() / "Content" / "EditorPreview" / "Spark.json",
                               R"({"Type":"ParticleEmitter","Data":{}})");
        AssetDatabase::Get().AddFile(SparkPath, "ParticleEmitter");
        // The shipped backdrop texture.
        const std::filesystem::path shipped = std::filesystem::path(MARROWFEN_SOURCE_DIR) / "EditorAssets";
        std::filesystem::create_directories(WorkingFolder() / "EditorAssets");
        for (const char* file : {"UnitBox.json", "UnitBox.png"})
            std::filesystem::copy_file(shipped / file, WorkingFolder() / "EditorAssets" / file,
                                       std::filesystem::copy_options::overwrite_existing);
        AssetDatabase::Get().AddFile(".\\editorassets\\unitbox.json", "Texture");
    }

    // One frame drawing the editor as the host does, over the whole display.
    ImDrawList* Draw(EDITOR::ParticleEditor& editor)
    {
        ImDrawList* list = nullptr;
        imgui.Frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(1920.0f, 1080.0f));
            ImGui::Begin(editor.name.c_str());
            editor.DoDraw();
            list = ImGui::GetWindowDrawList();
            ImGui::End();
        });
        return list;
    }

    // The editor's emitter made to burst still particles of half-size 20 and one colour on the emitter at
    // the world's centre; null when the preview has none.
    static ECS::ParticleEmitter* StillBurst(EDITOR::ParticleEditor& editor, glm::vec4 colour)
    {
        ECS::ParticleEmitter* emitter = editor.Emitter();
        if (emitter == nullptr)
            return nullptr;
        emitter->emissionFOV = 0.0f;
        emitter->startSpeed = {0.0f, 0.0f};
        emitter->startSize = emitter->endSize = {glm::vec2(20.0f), glm::vec2(20.0f)};
        emitter->startColor = {colour, colour};
        emitter->endColor = colour;
        emitter->emissionRate = 4.0f;
        emitter->burst = true;
        emitter->Clear();
        emitter->Burst(*editor.EmitterTransform());
        return emitter;
    }

    // The main framebuffer's RGBA at an output pixel, packed.
    std::uint32_t MainPixel(int x, int y)
    {
        int width = 0, height = 0;
        const auto pixels = ReadTarget("main_fb", width, height);
        const std::size_t at = (static_cast<std::size_t>(y) * 1920 + x) * 4;
        return pixels[at] | pixels[at + 1] << 8 | pixels[at + 2] << 16 | static_cast<std::uint32_t>(pixels[at + 3]) << 24;
    }

    TestSupport::HeadlessImGui imgui;
};

TEST_F(ParticleEditorGl, ThePreviewShowsTheRunningEmitterUntilItIsStopped)
{
    EDITOR::ParticleEditor editor(SparkPath);
    ECS::ParticleEmitter* emitter = StillBurst(editor, glm::vec4(1.0f));
    ASSERT_NE(emitter, nullptr);

    // The backdrop takes the shipped unit texture.
    const auto* backdrop = editor.view.scene.entities.at(EDITOR::ParticleEditor::BackdropIndex).GetComponent<ECS::Graphics>();
    ASSERT_NE(backdrop->texture, nullptr);
    EXPECT_NE(backdrop->texture->tex, 0u);
    EXPECT_NE(backdrop->shader, nullptr);

    ImDrawList* list = Draw(editor);
    bool shown = false;
    const auto main = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(graphics.GetMainFramebufferTexture()));
    for (const ImDrawCmd& command : list->CmdBuffer)
        shown = shown || (command.TextureId == main && command.ElemCount > 0);
    EXPECT_TRUE(shown);
    const std::uint32_t far = MainPixel(100, 100);
    EXPECT_NE(MainPixel(960, 540), far);

    emitter->Stop();
    emitter->Clear();
    Draw(editor);
    EXPECT_EQ(MainPixel(960, 540), far);
    editor.OnClose();
}

// The preview is lit as the bright parts of a game frame are: a particle's colour reaches the palette
// at its own lightness, so it shows the palette colour the game gives it (row 0, the particles' tint),
// a red as well as a white, not a darkened one lost in the backdrop.
TEST_F(ParticleEditorGl, AParticleShowsTheColourALitSceneGivesIt)
{
    EDITOR::ParticleEditor editor(SparkPath);
    ASSERT_NE(editor.Emitter(), nullptr);
    // The game's palette, whose dark end is the backdrop's navy.
    const Palette previous = graphics.palette;
    Palette::Load(graphics.palette, std::filesystem::path(MARROWFEN_SOURCE_DIR) / "Content" / "palette.pal");
    const Palette::Image palette = graphics.palette.BuildImage();
    for (const glm::vec4 colour : {glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), glm::vec4(1.0f)})
    {
        StillBurst(editor, colour);
        Draw(editor);

        const float lightness = 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b;
        const int column = std::min(static_cast<int>(lightness * Palette::Size), Palette::Size - 1);
        const std::uint8_t* expected = &palette[static_cast<std::size_t>(column) * 4];
        const std::uint32_t shown = MainPixel(960, 540);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(static_cast<int>(shown >> (8 * channel) & 0xff), expected[channel], 4)
                << "channel " << channel << " of the particle coloured (" << colour.r << ", " << colour.g << ", "
                << colour.b << ")";
    }
    graphics.palette = previous;
    editor.OnClose();
}
