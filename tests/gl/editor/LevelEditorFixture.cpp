/*
 * Prepares the state that level editor tests share and drives an editor through ImGui frames.
 * SetUp pins the output size, fallback view and undo history before a test, and TearDown resets
 * them so the next test inherits nothing. Body builds the function that submits the editor's
 * window, and Draw, Click and Drag go through it, so their frames place the window alike. Input
 * written to ImGui's IO is seen once a later frame runs.
 */
#include "LevelEditorFixture.h"

// The key codes only: the system's gl.h that GLFW would bring clashes with glad's in a unity build.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "editor/UndoRedo.h"
#include "editor/WorldView.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"

void LevelEditorTest::SetUp()
{
    RendererTest::SetUp();
    // No test of the level editor reads a pixel of its view: the view draws no picture.
    EDITOR::WorldView::renderPictures = false;
    EDITOR::ClearHistory();
    // Must be read before the overwrite below, as TearDown restores from these.
    oldWidth = graphics.windowWidth;
    oldHeight = graphics.windowHeight;
    graphics.windowWidth = 1920;
    graphics.windowHeight = 1080;
    GraphicsSystem::fallbackViewOffset = glm::vec2(0.0f);
    GraphicsSystem::fallbackZoom = 1.0f;
    ImGui::GetIO().KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
}

// The size returns to what SetUp saved, but the view offset, zoom and picture flag return to fixed
// values.
void LevelEditorTest::TearDown()
{
    EDITOR::ClearHistory();
    graphics.windowWidth = oldWidth;
    graphics.windowHeight = oldHeight;
    GraphicsSystem::fallbackViewOffset = glm::vec2(0.0f);
    GraphicsSystem::fallbackZoom = 1.0f;
    EDITOR::WorldView::renderPictures = true;
    RendererTest::TearDown();
}

std::shared_ptr<EDITOR::LevelEditor> LevelEditorTest::MakeEditor(const std::string& name)
{
    return std::make_shared<EDITOR::LevelEditor>(name);
}

ECS::Archetype LevelEditorTest::Entity(const std::string& name, glm::vec2 position, glm::vec2 scale, int layer)
{
    ECS::Archetype entity;
    entity.name = name;
    entity.AddComponent(ECS::ComponentId<ECS::Transform>());
    auto* transform = entity.GetComponent<ECS::Transform>();
    transform->position = glm::vec3(position, 0.0f);
    transform->scale = scale;
    // Layer 0 is a real layer, so only a negative one leaves Graphics out.
    if (layer >= 0)
    {
        entity.AddComponent(ECS::ComponentId<ECS::Graphics>());
        entity.GetComponent<ECS::Graphics>()->layer = static_cast<ECS::RenderLayer>(layer);
    }
    // A copy owns its components, as the scene's entities do.
    return ECS::Archetype(entity);
}

std::function<void()> LevelEditorTest::Body(EDITOR::LevelEditor& editor)
{
    // Holds a reference, so the editor must outlive the returned function.
    return [&editor]
    {
        // The window's padding and the toolbar (60 high, then the item spacing) lie off the display.
        const ImGuiStyle& style = ImGui::GetStyle();
        // With padding 8 by 8 and spacing 4 this is 72: the window starts at (-8, -72), and its
        // view at (0, 0).
        const float above = style.WindowPadding.y + 60.0f + style.ItemSpacing.y;
        ImGui::SetNextWindowPos(ImVec2(-style.WindowPadding.x, -above));
        ImGui::SetNextWindowSize(ImVec2(1920.0f + 2.0f * style.WindowPadding.x, 1080.0f + above + style.WindowPadding.y));
        ImGui::Begin(editor.name.c_str(), nullptr,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                         ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        editor.DoDraw();
        ImGui::End();
    };
}

void LevelEditorTest::Draw(EDITOR::LevelEditor& editor, const std::function<void()>& more)
{
    imgui.Frame([&] {
        Body(editor)();
        if (more)
            more();
    });
}

void LevelEditorTest::Click(EDITOR::LevelEditor& editor, ImVec2 point)
{
    imgui.Click(point.x, point.y, Body(editor));
}

void LevelEditorTest::Drag(EDITOR::LevelEditor& editor, ImVec2 from, ImVec2 to)
{
    // ImGui detects presses and releases by comparing frames, so each change of the mouse needs
    // its own.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    Draw(editor);
    io.MouseDown[0] = true;
    Draw(editor);
    io.MousePos = to;
    Draw(editor);
    io.MouseDown[0] = false;
    Draw(editor);
}
