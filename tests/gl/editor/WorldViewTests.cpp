#include <algorithm>
#include <filesystem>

#include <glad/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "assets/AssetManager.h"
#include "editor/WorldView.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "support/HeadlessImGui.h"

namespace
{
    // An archetype holding a sprite of the renderer's colour shader over a white texture.
    ECS::Archetype SpriteArchetype(glm::vec3 position, glm::vec2 scale, float lightness, Shader* shader, Texture* texture)
    {
        ECS::Archetype archetype;
        archetype.AddComponent(ECS::ComponentId<ECS::Transform>());
        archetype.AddComponent(ECS::ComponentId<ECS::Graphics>());
        auto* transform = archetype.GetComponent<ECS::Transform>();
        transform->position = position;
        transform->scale = scale;
        auto* graphics = archetype.GetComponent<ECS::Graphics>();
        graphics->shader = shader;
        graphics->texture = texture;
        graphics->layer = ECS::RenderLayer::Objects;
        graphics->color = {lightness, lightness, lightness, 1.0f};
        return archetype;
    }

    // The one image command of the window's draw list, besides ImGui's own (font texture) commands.
    const ImDrawCmd* ImageCommand(const ImDrawList& list, std::uint32_t texture)
    {
        for (const ImDrawCmd& command : list.CmdBuffer)
            if (command.TextureId == reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)) &&
                command.ElemCount > 0)
                return &command;
        return nullptr;
    }
}

class WorldViewGl : public RendererTest
{
protected:
    // Draws the window as the host does, at (100, 50) with the size given; returns its draw list.
    ImDrawList* Draw(const std::function<void()>& contents, ImVec2 size = ImVec2(640.0f, 360.0f))
    {
        ImDrawList* list = nullptr;
        imgui.Frame([&] {
            ImGui::SetNextWindowPos(ImVec2(100.0f, 50.0f));
            ImGui::SetNextWindowSize(size);
            ImGui::Begin("View");
            contents();
            list = ImGui::GetWindowDrawList();
            ImGui::End();
        });
        return list;
    }

    int MainLightness(float worldX, float worldY)
    {
        int width = 0, height = 0;
        const auto pixels = ReadTarget("main_fb", width, height);
        const int x = 960 + static_cast<int>(worldX), y = 540 + static_cast<int>(worldY);
        return pixels[(static_cast<std::size_t>(y) * 1920 + x) * 4];
    }

    TestSupport::HeadlessImGui imgui;
};

TEST_F(WorldViewGl, StandsAloneAsWorldView)
{
    EDITOR::WorldView view;
    EXPECT_EQ(view.name, "WorldView");
    EXPECT_TRUE(view.hostFlag);
    EXPECT_TRUE(view.scene.entities.empty());
    EXPECT_EQ(view.viewPosition, glm::vec2(0.0f));
}

// The picture covers the window upright (texture rows are stored bottom first) and follows the
// window's size without being rendered again at another size.
TEST_F(WorldViewGl, ShowsTheMainFramebufferOverTheWholeWindow)
{
    EDITOR::WorldView view;
    for (ImVec2 size : {ImVec2(640.0f, 360.0f), ImVec2(300.0f, 500.0f)})
    {
        ImDrawList* list = Draw([&] { view.DoDraw(); }, size);
        const ImDrawCmd* image = ImageCommand(*list, graphics.GetMainFramebufferTexture());
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->ElemCount, 6u);
        const ImDrawVert& topLeft = list->VtxBuffer[static_cast<int>(image->VtxOffset + list->IdxBuffer[image->IdxOffset])];
        const ImDrawVert& bottomRight =
            list->VtxBuffer[static_cast<int>(image->VtxOffset + list->IdxBuffer[image->IdxOffset + 2])];
        EXPECT_EQ(topLeft.pos.x, 100.0f);
        EXPECT_EQ(topLeft.pos.y, 50.0f);
        EXPECT_EQ(topLeft.uv.x, 0.0f);
        EXPECT_EQ(topLeft.uv.y, 1.0f);
        EXPECT_EQ(bottomRight.pos.x, 100.0f + size.x);
        EXPECT_EQ(bottomRight.pos.y, 50.0f + size.y);
        EXPECT_EQ(bottomRight.uv.x, 1.0f);
        EXPECT_EQ(bottomRight.uv.y, 0.0f);
        EXPECT_EQ(bottomRight.col, IM_COL32_WHITE);
    }
    // Not an item: nothing in the window can be hovered or takes space.
    EXPECT_EQ(ImGui::GetCurrentContext()->HoveredIdPreviousFrame, 0u);
}

// An empty scene replaces whatever the game drew last with the palette's empty picture.
TEST_F(WorldViewGl, EmptySceneShowsTheEmptyFrameNotTheGamesLast)
{
    MakeSprite({0, 0, 0}, {60, 60}, ECS::RenderLayer::Objects, {1, 1, 1, 1});
    graphics.Update();
    const int empty = MainLightness(500, 300);
    ASSERT_NE(MainLightness(0, 0), empty);

    EDITOR::WorldView view;
    Draw([&] { view.DoDraw(); });
    EXPECT_EQ(MainLightness(0, 0), empty);
    EXPECT_TRUE(graphics.renderStack.empty());
}

// The view position offsets the world: the sprite at x 300 is centred when the position is -300.
TEST_F(WorldViewGl, ViewPositionMovesTheWorldUnderTheView)
{
    EDITOR::WorldView view;
    view.scene.entities.push_back(
        SpriteArchetype({300, 0, 0}, {20, 20}, 1.0f, graphics.shaders[GraphicsSystem::ColorShader], &white));
    Draw([&] { view.DoDraw(); });
    const int background = MainLightness(-400, -300);
    EXPECT_NE(MainLightness(300, 0), background);
    EXPECT_EQ(MainLightness(0, 0), background);

    view.viewPosition = {-300.0f, 0.0f};
    Draw([&] { view.DoDraw(); });
    EXPECT_NE(MainLightness(0, 0), background);
    EXPECT_EQ(MainLightness(300, 0), background);
    GraphicsSystem::fallbackViewOffset = glm::vec2(0.0f);
}

// Two views in one frame both name the main framebuffer, which holds the scene drawn last.
TEST_F(WorldViewGl, TwoViewsInOneFrameShowTheSceneDrawnLast)
{
    EDITOR::WorldView first("First"), second("Second");
    first.scene.entities.push_back(
        SpriteArchetype({0, 0, 0}, {20, 20}, 1.0f, graphics.shaders[GraphicsSystem::ColorShader], &white));
    std::vector<ImTextureID> shown;
    imgui.Frame([&] {
        for (EDITOR::WorldView* view : {&first, &second})
        {
            ImGui::Begin(view->name.c_str());
            view->DoDraw();
            for (const ImDrawCmd& command : ImGui::GetWindowDrawList()->CmdBuffer)
                if (command.ElemCount > 0)
                    shown.push_back(command.TextureId);
            ImGui::End();
        }
    });
    const auto main = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(graphics.GetMainFramebufferTexture()));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), main), 2);
    EXPECT_EQ(MainLightness(0, 0), MainLightness(-400, -300)); // the empty second scene
}

TEST_F(WorldViewGl, PreviewDrawsOneArchetypeIntoItsOwnTarget)
{
    EDITOR::WorldView view;
    ECS::Archetype sprite =
        SpriteArchetype({0, 0, 0}, {40, 40}, 1.0f, graphics.shaders[GraphicsSystem::ColorShader], &white);
    // Not brought up to date by anyone but the preview.
    sprite.GetComponent<ECS::Transform>()->dirty = true;
    sprite.GetComponent<ECS::Transform>()->worldMatrix = glm::mat4(0.0f);
    ImDrawList* list = Draw([&] { view.RenderPreview(sprite); });
    ASSERT_NE(ImageCommand(*list, graphics.textures["final_fb"]), nullptr);
    int width = 0, height = 0;
    auto pixels = ReadTarget("final_fb", width, height);
    EXPECT_EQ(pixels[(540u * 1920 + 960) * 4 + 3], 255);
    EXPECT_EQ(pixels[(540u * 1920 + 1100) * 4 + 3], 0); // outside the sprite: cleared
    EXPECT_FALSE(sprite.GetComponent<ECS::Transform>()->dirty);
    EXPECT_TRUE(graphics.renderStack.empty());

    // Without a graphics component nothing is drawn and the target keeps its picture.
    ECS::Archetype bare;
    bare.AddComponent(ECS::ComponentId<ECS::Transform>());
    list = Draw([&] { view.RenderPreview(bare); });
    EXPECT_EQ(ImageCommand(*list, graphics.textures["final_fb"]), nullptr);
    pixels = ReadTarget("final_fb", width, height);
    EXPECT_EQ(pixels[(540u * 1920 + 960) * 4 + 3], 255);
}

TEST_F(WorldViewGl, SavesTheSceneUnderItsNameAndStaysUnsavedWhenItCannot)
{
    EDITOR::WorldView view(".\\content\\worldviewsave.json");
    view.scene.entities.push_back(
        SpriteArchetype({12, 34, 0}, {5, 6}, 1.0f, graphics.shaders[GraphicsSystem::ColorShader], &white));
    view.scene.entities.back().name = "Saved";
    view.saved = false;
    view.Save();
    EXPECT_TRUE(view.saved);
    ASSERT_TRUE(std::filesystem::exists(WorkingFolder() / "content" / "worldviewsave.json") ||
                std::filesystem::exists(WorkingFolder() / "Content" / "worldviewsave.json"));
    AssetManager::Get().UnloadAsset(view.name);
    auto* loaded = static_cast<ECS::ScenePreset*>(AssetManager::Get().GetAsset(view.name));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->entities.size(), 1u);
    EXPECT_EQ(loaded->entities[0].name, "Saved");
    EXPECT_EQ(loaded->entities[0].GetComponent<ECS::Transform>()->position, glm::vec3(12, 34, 0));

    // A folder where the file should go: nothing can be written.
    std::filesystem::create_directories(WorkingFolder() / "Content" / "blocked.json");
    EDITOR::WorldView blocked(".\\content\\blocked.json");
    blocked.saved = false;
    blocked.Save();
    EXPECT_FALSE(blocked.saved);
}

// With pictures off a view still places its scene, brings its transforms up to date and shows the
// renderer's texture, but draws nothing new into it (nor a preview into its target); on again, it
// draws the scene.
TEST_F(WorldViewGl, WithPicturesOffAViewKeepsItsPlaceButDrawsNothingNew)
{
    struct Restore
    {
        ~Restore()
        {
            EDITOR::WorldView::renderPictures = true;
            GraphicsSystem::fallbackViewOffset = glm::vec2(0.0f);
        }
    } restore;
    EDITOR::WorldView view;
    ECS::Archetype sprite =
        SpriteArchetype({0, 0, 0}, {40, 40}, 1.0f, graphics.shaders[GraphicsSystem::ColorShader], &white);
    Draw([&] { view.DoDraw(); }); // the empty scene
    const int empty = MainLightness(0, 0);
    Draw([&] { view.RenderPreview(sprite); });
    int width = 0, height = 0;
    ASSERT_EQ(ReadTarget("final_fb", width, height)[(540u * 1920 + 960) * 4 + 3], 255);
    ECS::Archetype elsewhere =
        SpriteArchetype({300, 0, 0}, {10, 10}, 1.0f, graphics.shaders[GraphicsSystem::ColorShader], &white);
    Draw([&] { view.RenderPreview(elsewhere); }); // clears the centre of the target
    ASSERT_EQ(ReadTarget("final_fb", width, height)[(540u * 1920 + 960) * 4 + 3], 0);

    EDITOR::WorldView::renderPictures = false;
    view.scene.entities.push_back(sprite);
    view.scene.entities.back().GetComponent<ECS::Transform>()->position = {20, 0, 0};
    view.viewPosition = {-20.0f, 0.0f};
    ImDrawList* list = Draw([&] { view.DoDraw(); });
    EXPECT_NE(ImageCommand(*list, graphics.GetMainFramebufferTexture()), nullptr);
    EXPECT_EQ(GraphicsSystem::fallbackViewOffset, view.viewPosition);
    EXPECT_EQ(view.scene.entities.back().GetComponent<ECS::Transform>()->globalPosition, glm::vec3(20, 0, 0));
    EXPECT_EQ(MainLightness(0, 0), empty);
    EXPECT_TRUE(graphics.renderStack.empty());
    sprite.GetComponent<ECS::Transform>()->dirty = true;
    list = Draw([&] { view.RenderPreview(sprite); });
    EXPECT_NE(ImageCommand(*list, graphics.textures["final_fb"]), nullptr);
    EXPECT_FALSE(sprite.GetComponent<ECS::Transform>()->dirty);
    EXPECT_EQ(ReadTarget("final_fb", width, height)[(540u * 1920 + 960) * 4 + 3], 0);

    EDITOR::WorldView::renderPictures = true;
    Draw([&] { view.DoDraw(); });
    EXPECT_NE(MainLightness(0, 0), empty);
}
