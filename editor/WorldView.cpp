/*
 * Draws a scene, or a single archetype, through the shared GraphicsSystem into an off-screen
 * texture, then stretches that texture over the current ImGui window. Both paths overwrite
 * renderer state that outlives the call, such as the render stack and the fallback view offset, so
 * each sets its own values before drawing. Transforms are brought up to date even when
 * renderPictures is off; only the rendering is skipped.
 */
#include "editor/WorldView.h"

#include <stdexcept>

#include <glad/gl.h>
#include <imgui.h>

#include "assets/AssetManager.h"
#include "engine/ecs/Transform.h"
#include "engine/math/MathTypes.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"

namespace EDITOR
{
    WorldView::WorldView() : WorldView("WorldView") {}

    WorldView::WorldView(std::string sceneName)
        : EditorWindow(std::move(sceneName), true), light(GraphicsSystem::EditorLight)
    {
    }

    void WorldView::ShowTexture(unsigned int texture)
    {
        // Position and size are in screen coordinates, as the draw list expects. Drawing straight
        // into the list leaves the layout cursor where it was, so later widgets land on top.
        const ImVec2 position = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        // OpenGL keeps the texture bottom row first: flip it by the texture coordinates.
        ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)),
                                             position, ImVec2(position.x + size.x, position.y + size.y),
                                             ImVec2(0.0f, 1.0f), ImVec2(1.0f, 0.0f), IM_COL32_WHITE);
    }

    void WorldView::DoDraw()
    {
        GraphicsSystem& graphics = GraphicsSystem::Get();
        graphics.renderStack.clear();
        GraphicsSystem::fallbackViewOffset = viewPosition;
        scene.UpdateTransforms();
        if (renderPictures)
        {
            glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            graphics.RenderEditorFrame(scene, light);
        }
        ShowTexture(graphics.GetMainFramebufferTexture());
    }

    void WorldView::DoSave()
    {
        if (!AssetManager::Get().SaveAsset("ScenePreset", name, &scene))
            throw std::runtime_error("the scene file could not be written");
    }

    void WorldView::RenderPreview(const ECS::Archetype& archetype)
    {
        // The archetype is const, but the pointer is not: the placement worked out below is
        // written through it.
        auto* transform = archetype.GetComponent<ECS::Transform>();
        auto* graphicsComponent = archetype.GetComponent<ECS::Graphics>();
        if (transform == nullptr || graphicsComponent == nullptr || !GraphicsSystem::ShowsPicture(*graphicsComponent))
            return;

        // An archetype has no parent: its world placement is its local one.
        transform->localMatrix = MFMath::ComposeTransform(transform->position, transform->scale, transform->rotation);
        transform->worldMatrix = transform->localMatrix;
        transform->globalPosition = transform->position;
        transform->globalScale = transform->scale;
        transform->globalRotation = transform->rotation;
        transform->dirty = false;

        GraphicsSystem& graphics = GraphicsSystem::Get();
        if (!renderPictures)
        {
            ShowTexture(graphics.textures["final_fb"]);
            return;
        }
        // The editor's other windows make their own programs current between our draws.
        graphics.cachedProgram = 0;
        graphics.BindFramebuffer("final_fb");
        // The viewport ignores the window's size, since ShowTexture does the scaling: a 960 by 540
        // window shows the picture at half size.
        glViewport(0, 0, 1920, 1080);
        glBindVertexArray(graphics.quadVao);
        // DoDraw may have left its viewPosition here; zero centres the fallback view on the world
        // origin.
        GraphicsSystem::fallbackViewOffset = glm::vec2(0.0f);
        graphics.UpdateCamera();
        graphics.renderStack.clear();
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        graphics.renderStack.push_back({transform, graphicsComponent});
        graphics.RenderPass(ECS::RenderLayer::Background, false);
        graphics.RenderPass(ECS::RenderLayer::Objects, false);
        graphics.RenderPass(ECS::RenderLayer::Foreground, false);
        // Back to the default framebuffer, so that later drawing does not land in the preview's
        // texture.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ShowTexture(graphics.textures["final_fb"]);
        // The entry points at the archetype's components, so it must not stay queued after this
        // call.
        graphics.renderStack.clear();
    }
}
