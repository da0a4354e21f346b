#include <cstdint>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "assets/Archetype.h"
#include "assets/AssetDatabase.h"
#include "editor/AssetWindow.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"

class AssetWindowGl : public RendererTest
{
};

TEST_F(AssetWindowGl, AnArchetypeAssetIsPreviewedBesideItsComponents)
{
    const std::string path = ".\\content\\editorpreview\\lamp.json";
    TestSupport::WriteFile(WorkingFolder() / "Content" / "EditorPreview" / "Lamp.json", R"({"Type":"Archetype","Data":{}})");
    AssetDatabase::Get().AddFile(path, "Archetype");
    EDITOR::AssetWindow window(path);
    auto* lamp = static_cast<ECS::Archetype*>(window.asset);
    ASSERT_NE(lamp, nullptr);
    lamp->AddComponent(ECS::ComponentId<ECS::Transform>());
    lamp->AddComponent(ECS::ComponentId<ECS::Graphics>());
    lamp->GetComponent<ECS::Transform>()->scale = glm::vec2(30.0f);
    auto* sprite = lamp->GetComponent<ECS::Graphics>();
    sprite->shader = graphics.shaders[GraphicsSystem::ColorShader];
    sprite->texture = &white;
    sprite->layer = ECS::RenderLayer::Objects;

    TestSupport::HeadlessImGui imgui;
    const auto finalTarget = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(graphics.textures["final_fb"]));
    bool previewed = false;
    std::string listed;
    for (int frame = 0; frame < 2; ++frame)
        imgui.Frame([&] {
            ImGui::SetNextWindowSize(ImVec2(1600.0f, 900.0f));
            ImGui::Begin(window.name.c_str());
            ImGui::LogToBuffer(0);
            window.DoDraw();
            listed = GImGui->LogBuffer.c_str();
            ImGui::End();
            for (ImGuiWindow* drawn : GImGui->Windows)
                if (std::string(drawn->Name).find("/AssetWindow_") != std::string::npos)
                    for (const ImDrawCmd& command : drawn->DrawList->CmdBuffer)
                        previewed = previewed || (command.TextureId == finalTarget && command.ElemCount > 0);
        });
    EXPECT_TRUE(previewed);
    int width = 0, height = 0;
    const auto pixels = ReadTarget("final_fb", width, height);
    EXPECT_EQ(pixels[(540u * 1920 + 960) * 4 + 3], 255);
    EXPECT_EQ(pixels[(540u * 1920 + 1200) * 4 + 3], 0);
    // The archetype's own drawer lists its components.
    EXPECT_NE(listed.find("Transform"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Graphics"), std::string::npos) << listed;
    window.OnClose();
}
