/*
 * Runs editor windows inside ImGui frames and checks what they draw, save and leave for the
 * renderer. The text a window shows is read from ImGui's log: logging starts after Begin, DoDraw
 * fills the buffer, and the text is copied out before End. Pictures are checked through the
 * renderer's final target, and saves by comparing the JSON on disk before and after. Asset files
 * are written and registered before a window is made for their key, and OnClose ends a window's
 * use.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "assets/Archetype.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "editor/AssetWindow.h"
#include "editor/BehaviorTreeEditor.h"
#include "editor/ContentBrowser.h"
#include "editor/LevelEditor.h"
#include "editor/ParticleEditor.h"
#include "editor/ShapeWindow.h"
#include "engine/platform/ContentPath.h"
#include "graphics/particles/ParticleEmitter.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "support/GlContext.h"
#include "support/HeadlessImGui.h"
#include "support/ShippedContentSession.h"
#include "support/TestSupport.h"

// Adds no members to RendererTest; the derived name only groups these tests in a suite of their
// own.
class AssetWindowGl : public RendererTest
{
};

TEST_F(AssetWindowGl, AnArchetypeAssetIsPreviewedBesideItsComponents)
{
    // The key is the lower-case, backslash form of the path, while the file itself is written with
    // its mixed-case name.
    const std::string path = ".\\content\\editorpreview\\lamp.json";
    // The stored archetype has empty Data; its components are added in memory below, so the
    // preview has to show the live object and not the file.
    TestSupport::WriteFile(WorkingFolder() / "Content" / "EditorPreview" / "Lamp.json", R"({"Type":"Archetype","Data":{}})");
    AssetDatabase::Get().AddFile(path, "Archetype");
    EDITOR::AssetWindow window(path);
    // The cast is unchecked and relies on the file having been registered as "Archetype".
    auto* lamp = static_cast<ECS::Archetype*>(window.asset);
    ASSERT_NE(lamp, nullptr);
    lamp->AddComponent(ECS::ComponentId<ECS::Transform>());
    lamp->AddComponent(ECS::ComponentId<ECS::Graphics>());
    // The size matters to the pixel checks below: the sprite has to cover the centre of the
    // picture and end before 240 pixels to its right.
    lamp->GetComponent<ECS::Transform>()->scale = glm::vec2(30.0f);
    auto* sprite = lamp->GetComponent<ECS::Graphics>();
    sprite->shader = graphics.shaders[GraphicsSystem::ColorShader];
    sprite->texture = &white;
    sprite->layer = ECS::RenderLayer::Objects;

    TestSupport::HeadlessImGui imgui;
    // ImGui carries a texture as an ImTextureID, so the GL name is widened the same way to be
    // comparable with the draw commands.
    const auto finalTarget = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(graphics.textures["final_fb"]));
    bool previewed = false;
    std::string listed;
    // A preview seen in either frame counts, while `listed` keeps only the text of the last frame.
    for (int frame = 0; frame < 2; ++frame)
        imgui.Frame([&] {
            ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
            ImGui::Begin(window.name.c_str());
            ImGui::LogToBuffer(0);
            window.DoDraw();
            // End finishes the log of a top-level window and empties the buffer, so the text has
            // to be copied before it.
            listed = GImGui->LogBuffer.c_str();
            ImGui::End();
            // A child region has a draw list of its own and a name of the form "parent/child_id",
            // so the preview is looked for in the child windows and not in the host's list.
            // ElemCount rules out a command that draws nothing.
            for (ImGuiWindow* drawn : GImGui->Windows)
                if (std::string(drawn->Name).find("/AssetWindow_") != std::string::npos)
                    for (const ImDrawCmd& command : drawn->DrawList->CmdBuffer)
                        previewed = previewed || (command.TextureId == finalTarget && command.ElemCount > 0);
        });
    EXPECT_TRUE(previewed);
    int width = 0, height = 0;
    const auto pixels = ReadTarget("final_fb", width, height);
    // Four bytes a pixel, alpha last, rows of 1920: pixel (960, 540) is number 540 * 1920 + 960 =
    // 1037760, its alpha at byte 4151043. Opaque there means that the sprite was drawn at the
    // centre.
    EXPECT_EQ(pixels[(540u * 1920 + 960) * 4 + 3], 255);
    // Column 1200 of the same row lies beside the sprite; alpha 0 shows that the target stays
    // transparent around it.
    EXPECT_EQ(pixels[(540u * 1920 + 1200) * 4 + 3], 0);
    // The archetype's own drawer lists its components.
    EXPECT_NE(listed.find("Transform"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Graphics"), std::string::npos) << listed;
    window.OnClose();
}

// Whatever the window the editor opens an asset in (its own editor, or "Open In AssetWindow"), saving
// it unchanged writes back the file it read: a texture or a shader keeps the files it names.
TEST_F(AssetWindowGl, EveryKindSavesUnchangedAsItWasRead)
{
    namespace fs = std::filesystem;
    TestSupport::ShippedContentSession session({"Scenes", "Archetypes", "Scripts", "Shaders", "Textures", "RawAssets",
                                                "BehaviorTrees", "Shapes"});
    // The scene's window draws the scene: with the shaders of this session's asset manager.
    TakeShaders();
    // No emitter is shipped: one written the way the editor writes it.
    ECS::ParticleEmitter sparks;
    sparks.particleLifetime = {0.5f, 1.25f};
    // Only a placeholder: SaveAsset below replaces the text with the emitter before a window reads
    // it.
    TestSupport::WriteFile(session.Path() / "Content" / "Particles" / "Sparks.json", "{}");
    AssetDatabase::Get().AddFile(".\\content\\particles\\sparks.json", "ParticleEmitter");
    ASSERT_TRUE(AssetManager::Get().SaveAsset("ParticleEmitter", ".\\content\\particles\\sparks.json", &sparks));

    using Open = std::function<std::shared_ptr<EDITOR::EditorWindow>(const std::string&)>;
    // Also stands as `own` for the kinds without an editor of their own; those files are opened
    // and saved twice the same way.
    const Open assetWindow = [](const std::string& key) { return std::make_shared<EDITOR::AssetWindow>(key); };
    struct Case
    {
        // Relative to Content, with forward slashes; both the path on disk and the asset key are
        // derived from it.
        const char* file;
        Open own; // the window a double click opens
    };
    const Case cases[] = {
        {"Textures/Stone.json", assetWindow},
        {"Shaders/ColorShader.json", assetWindow},
        {"Archetypes/Crate.json", assetWindow},
        {"Scripts/PressCounter.json", assetWindow},
        {"Scenes/MainScene.json", [](const std::string& key) { return std::make_shared<EDITOR::LevelEditor>(key); }},
        {"BehaviorTrees/GuardPatrol.json",
         [](const std::string& key) { return std::make_shared<EDITOR::BehaviorTreeEditor>(key); }},
        {"Shapes/Boulder.json", [](const std::string& key) { return std::make_shared<EDITOR::ShapeWindow>(key); }},
        {"Particles/Sparks.json", [](const std::string& key) { return std::make_shared<EDITOR::ParticleEditor>(key); }},
    };
    TestSupport::HeadlessImGui imgui;
    for (const Case& c : cases)
    {
        const fs::path file = session.Path() / "Content" / c.file;
        // Read once, before both openings: the second save is also held against the shipped text,
        // not against what the first save wrote.
        const std::string stored = TestSupport::ReadFile(file);
        // "Textures/Stone.json" becomes ".\content\textures\stone.json": lower case here, the
        // slashes turned on the next line.
        std::string key = ".\\content\\" + Platform::ToLowerAscii(c.file);
        std::replace(key.begin(), key.end(), '/', '\\');
        for (const Open& open : {c.own, assetWindow})
        {
            std::shared_ptr<EDITOR::EditorWindow> window = open(key);
            std::string shown;
            imgui.Frame([&] {
                ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
                ImGui::Begin("Host");
                ImGui::LogToBuffer(0);
                window->DoDraw();
                shown = GImGui->LogBuffer.c_str();
                ImGui::End();
            });
            // Nothing was edited, so the mark is cleared by hand; finding it set afterwards then
            // shows that Save itself succeeded.
            window->saved = false;
            window->Save();
            EXPECT_TRUE(window->saved) << c.file;
            // Value for value: some shipped files end with a line break that the writer does not add.
            const auto difference = nlohmann::json::diff(nlohmann::json::parse(stored), nlohmann::json::parse(TestSupport::ReadFile(file)));
            EXPECT_TRUE(difference.empty()) << c.file << ": " << difference.dump();
            window->OnClose();
            // The files it names are shown; the GL names are not fields to type in.
            const auto line = [&shown](const std::string& text) { return ("\n" + shown + "\n").find("\n" + text + "\n") != std::string::npos; };
            // `line` matches whole lines only, by wrapping both texts in line breaks: a field
            // label "tex" standing alone is found, a longer line that merely contains those
            // letters is not.
            if (std::string(c.file) == "Textures/Stone.json")
            {
                EXPECT_TRUE(line("Image: ./Content/RawAssets/Textures/stone.png")) << shown;
                EXPECT_FALSE(line("tex")) << shown;
            }
            if (std::string(c.file) == "Shaders/ColorShader.json")
            {
                EXPECT_TRUE(line("Vertex: ./Content/RawAssets/Shaders/sprite.vert")) << shown;
                EXPECT_FALSE(line("vertex")) << shown;
            }
        }
    }
}

// A Shader made by Add Item names no files. Opened, it says so, and no frame of the renderer (with its
// window open or closed) makes a GL call on the program it does not have.
TEST_F(AssetWindowGl, AShaderMadeByAddItemOpensWithANoticeAndTheRendererLeavesIt)
{
    TestSupport::ShippedContentSession session({"Shaders", "Textures", "RawAssets"});
    TakeShaders();
    EDITOR::ContentBrowser browser{""};
    browser.OpenFolder(".\\Content\\Shaders");
    browser.CreateAsset("Shader");
    // The new file is NewShader.json on disk; its key is the lower-case form.
    const std::string key = ".\\content\\shaders\\newshader.json";
    ASSERT_TRUE(std::filesystem::exists(session.Path() / "Content" / "Shaders" / "NewShader.json"));

    // Started after the shader is created and kept to the end, so it covers the updates with the
    // window open and those after it is closed.
    TestSupport::LogCapture log;
    TestSupport::HeadlessImGui imgui;
    auto window = std::make_shared<EDITOR::AssetWindow>(key);
    ASSERT_NE(window->asset, nullptr);
    std::string shown;
    for (int frame = 0; frame < 3; ++frame)
    {
        imgui.Frame([&] {
            ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
            ImGui::Begin("Host");
            ImGui::LogToBuffer(0);
            window->DoDraw();
            shown = GImGui->LogBuffer.c_str();
            ImGui::End();
        });
        // Runs the renderer after the ImGui frame, while the window still holds the shader.
        graphics.Update();
    }
    EXPECT_NE(shown.find("This shader names no vertex or fragment file"), std::string::npos) << shown;
    window->OnClose();
    // Lets go of the window as well as closing it, so the next three updates run without it.
    window.reset();
    for (int frame = 0; frame < 3; ++frame)
        graphics.Update();
    const auto texts = log.Texts();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& text) { return text.find("GL_ERROR") != std::string::npos; }))
        << ::testing::PrintToString(texts);
}
