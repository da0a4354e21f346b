#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <imgui.h>

#include "editor/LevelEditor.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "support/HeadlessImGui.h"

// A started renderer, a headless ImGui context and an empty undo history. The level editor is drawn
// in a window placed so that its view (below the toolbar) covers exactly the 1920 x 1080 display:
// a view point is an output pixel and, with the view unmoved at zoom 1, world (x, y) lies at
// screen point (960 + x, 540 - y). The toolbar lies above the display's top edge.
class LevelEditorTest : public RendererTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A level editor of an empty scene (nothing is loaded under the name).
    std::shared_ptr<EDITOR::LevelEditor> MakeEditor(const std::string& name = "MainScene.json");
    // An entity with a Transform and, for a layer of 0 or more, a Graphics component in that layer.
    static ECS::Archetype Entity(const std::string& name, glm::vec2 position, glm::vec2 scale = glm::vec2(10.0f),
                                 int layer = -1);

    // One frame drawing the editor's window (and then `more`, inside the same frame).
    void Draw(EDITOR::LevelEditor& editor, const std::function<void()>& more = {});
    std::function<void()> Body(EDITOR::LevelEditor& editor);
    // Hover, press and release the left button at the point.
    void Click(EDITOR::LevelEditor& editor, ImVec2 point);
    // Press at `from`, move to `to`, release there: one drag of the left button.
    void Drag(EDITOR::LevelEditor& editor, ImVec2 from, ImVec2 to);
    static ImVec2 At(float worldX, float worldY) { return ImVec2(960.0f + worldX, 540.0f - worldY); }

    TestSupport::HeadlessImGui imgui;

private:
    std::uint32_t oldWidth = 0, oldHeight = 0;
};
