#pragma once
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "editor/LevelTools.h"

struct ImDrawList;

namespace ECS
{
    struct Transform;
}

namespace EDITOR
{
    // A tool that edits the selected entities' own Transforms by dragging handles drawn over the
    // view; each drag that changed something becomes one undoable "Modify Transform" when the
    // button is released, and the level editor is unsaved from the first change on. The handles sit
    // where the selection is drawn, and a drag changes each entity by the dragged amount in the
    // world: a child's local values are those that put it there under its parent.
    class Gizmo : public LevelTool
    {
    public:
        using LevelTool::LevelTool;
        void Update() override;

        // Draw a handle around the gizmo centre (window point); true when the left button was
        // clicked on it this frame.
        virtual bool DrawCenterHandle(ImDrawList* drawList, glm::vec2 centre) = 0;
        virtual bool DrawYHandle(ImDrawList* drawList, glm::vec2 centre) = 0;
        virtual bool DrawXHandle(ImDrawList* drawList, glm::vec2 centre) = 0;
        // Turns the mouse into this frame's edit amounts.
        virtual void ApplyDrag() = 0;

        // (1, 1) centre, (0, 1) vertical only, (1, 0) horizontal only; kept after the drag.
        glm::vec2 axis{0.0f, 0.0f};
        glm::vec2 grabOffset{0.0f, 0.0f};
        glm::vec2 moveDelta{0.0f, 0.0f};
        glm::vec2 scaleFactor{0.0f, 0.0f};
        float rotationDelta = 0.0f;
        // The gizmo centre relative to the window's corner when the handle was picked.
        glm::vec2 centre{0.0f, 0.0f};
        // The placement part of a Transform: what a gizmo edits and its undo restores.
        struct Pose
        {
            glm::vec3 position;
            glm::vec2 scale;
            float rotation;
        };
        // The selected entities' own Transforms when the drag began, in selection order, and their
        // world placements (what the scene draws) then.
        std::vector<Pose> startTransforms;
        std::vector<Pose> startWorld;
        bool dragging = false;
        // A child under a parent that cannot be inverted is warned about once a drag.
        bool warnedSingular = false;
        float handleLength = 45.0f;
        float handleHalfWidth = 4.5f;

    protected:
        // A click this frame that the view took, inside [min, max).
        bool ClickedIn(glm::vec2 min, glm::vec2 max) const;
        unsigned int CentreColour() const;
        unsigned int VerticalColour() const;
        unsigned int HorizontalColour() const;
        // The mouse relative to the window's corner.
        static glm::vec2 Mouse();

        // The local pose of a child that this frame's edit puts at its start's world placement
        // changed by the drag, under a parent whose world matrix and world scale are given; only the
        // dragged part is computed, the rest is `current`. False when the matrix cannot be inverted.
        bool ChildPose(const Pose& start, const Pose& world, const glm::mat4& parentMatrix, glm::vec2 parentScale,
                       Pose& current) const;

    private:
        void StartDrag(glm::vec2 gizmoCentre);
        void ApplyEdit();
        void RecordEdit();
    };

    class MoveTool : public Gizmo
    {
    public:
        using Gizmo::Gizmo;
        int GetShortcut() override;
        Texture* GetIcon() override;
        const char* GetName() override;
        bool DrawCenterHandle(ImDrawList* drawList, glm::vec2 centre) override;
        bool DrawYHandle(ImDrawList* drawList, glm::vec2 centre) override;
        bool DrawXHandle(ImDrawList* drawList, glm::vec2 centre) override;
        void ApplyDrag() override;
    };

    class ScaleTool : public Gizmo
    {
    public:
        using Gizmo::Gizmo;
        int GetShortcut() override;
        Texture* GetIcon() override;
        const char* GetName() override;
        bool DrawCenterHandle(ImDrawList* drawList, glm::vec2 centre) override;
        bool DrawYHandle(ImDrawList* drawList, glm::vec2 centre) override;
        bool DrawXHandle(ImDrawList* drawList, glm::vec2 centre) override;
        void ApplyDrag() override;
    };

    class RotateTool : public Gizmo
    {
    public:
        using Gizmo::Gizmo;
        int GetShortcut() override;
        Texture* GetIcon() override;
        const char* GetName() override;
        bool DrawCenterHandle(ImDrawList* drawList, glm::vec2 centre) override;
        bool DrawYHandle(ImDrawList* drawList, glm::vec2 centre) override;
        bool DrawXHandle(ImDrawList* drawList, glm::vec2 centre) override;
        void ApplyDrag() override;
    };
}
