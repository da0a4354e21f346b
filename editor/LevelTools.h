#pragma once
#include <glm/vec2.hpp>

struct Texture;

namespace EDITOR
{
    class LevelEditor;

    // One tool of a level editor; the editor runs its current tool once a frame inside its window,
    // after the scene has been drawn.
    class LevelTool
    {
    public:
        explicit LevelTool(LevelEditor* owner) : editor(owner) {}
        virtual ~LevelTool() = default;

        // The key (a GLFW key number, as Dear ImGui's key state is indexed) that makes it current.
        virtual int GetShortcut() = 0;
        // The tool's icon from the editor icon table (null when it did not load).
        virtual Texture* GetIcon() = 0;
        // The toolbar tooltip.
        virtual const char* GetName() = 0;
        virtual void Update() = 0;

        LevelEditor* editor;
    };

    // A click selects the entity under the mouse: the highest render layer wins, then the earliest
    // in the scene. A click whose winner is selected already keeps the selection; a second click on
    // the same spot, or one with Shift or Ctrl, goes to the entity behind it that is not selected.
    // Draws the selection's centre and positions.
    class SelectionTool : public LevelTool
    {
    public:
        using LevelTool::LevelTool;
        int GetShortcut() override;
        Texture* GetIcon() override;
        const char* GetName() override;
        void Update() override;

        // Where the view took its last click (window point), for telling a second click on a spot.
        glm::vec2 lastClick{0.0f, 0.0f};
        bool clicked = false;
        static constexpr float SameSpot = 3.0f;
    };

    // Two clicks mark a rectangle on the grid; Enter builds a wall entity over it.
    class BlockoutTool : public LevelTool
    {
    public:
        using LevelTool::LevelTool;
        int GetShortcut() override;
        Texture* GetIcon() override;
        const char* GetName() override;
        void Update() override;

        glm::vec2 corner1{0.0f, 0.0f};
        glm::vec2 corner2{0.0f, 0.0f};
        // Which corner the next click sets: 0 the first, 1 the second.
        int step = 0;
        bool active = false;

        static constexpr const char* WallShader = "Shader_Planar.json";
        static constexpr const char* WallTexture = ".\\content\\textures\\env\\wall_tiles.json";
    };
}
