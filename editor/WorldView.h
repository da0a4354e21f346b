#pragma once
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "assets/ScenePreset.h"
#include "editor/EditorWindow.h"

namespace EDITOR
{
    // The editor's picture of a scene preset: it does not run the scene, it renders the preset's
    // archetypes into the renderer's main framebuffer and stretches that over its window.
    class WorldView : public EditorWindow
    {
    public:
        // Standing alone: named "WorldView".
        WorldView();
        // Embedded in a document window: named after the scene's path.
        explicit WorldView(std::string sceneName);

        // Renders the scene and lays the picture under whatever the window draws next.
        void DoDraw() override;
        // Writes the scene under the window's name; throws when nothing was written.
        void DoSave() override;

        // Draws one archetype into the renderer's "final_fb" and shows that; an archetype without a
        // transform or a graphics component draws nothing.
        void RenderPreview(const ECS::Archetype& archetype);

        ECS::ScenePreset scene;
        // The world point at the centre of the view when the world has no main camera, negated (the
        // renderer's fallback view offset).
        glm::vec2 viewPosition{0.0f, 0.0f};
        // The flat light map the scene is drawn under: the level editor's dim one unless the owner
        // lights its view otherwise.
        glm::vec3 light;

        // Covers the current ImGui window with the texture, shown upright; not an item.
        static void ShowTexture(unsigned int texture);

        // Whether the views render their pictures. Off, a view still places its scene, maps the
        // mouse and shows the texture as before, but the renderer draws nothing new into it: for a
        // host that reads none of its pixels (a test of the editor's acts), since on a software
        // rasteriser the full-size pass chain costs most of an editor frame.
        static inline bool renderPictures = true;
    };
}
