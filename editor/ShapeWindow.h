#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "editor/EditorWindow.h"
#include "editor/TextureView.h"

namespace ECS
{
    struct ShapeData;
}

namespace EDITOR
{
    // Edits a custom collision polygon by placing points with the mouse (the A key) over an optional
    // backdrop texture. Points are kept in screen pixels while editing; saving turns them into the
    // asset's form: relative to the window's centre, divided by the extents, y pointing up.
    class ShapeWindow : public EditorWindow
    {
    public:
        // Named after the shape's path; loads the shape asset at that path when there is one.
        explicit ShapeWindow(std::string path);

        // Takes the shape's vertices (scaled by its extents, y flipped, still relative to the
        // centre until the next draw places them), its backdrop and its extents.
        void Load(ECS::ShapeData* asset);

        void DoDraw() override;
        // Throws, leaving the asset and its file untouched, when there is no shape asset or the
        // polygon fails the convexity test.
        void DoSave() override;
        // Cuts the window off from the undo history: its point additions can no longer be replayed.
        void OnClose() override;
        // The shape (which the sidebar edits in place) is loaded again from its file.
        void Revert() override;

        // The saving test: every corner turns the same way, counter-clockwise as seen on the screen
        // (y down). Collinear corners and fewer than three points pass.
        static bool IsConvex(const std::vector<glm::vec2>& polygon);

        static constexpr const char* NotConvexMessage = "SHAPE NEEDS TO BE CONVEX\n";

        std::vector<glm::vec2> points;
        ECS::ShapeData* shape = nullptr;
        // The window's centre, refreshed every frame.
        glm::vec2 origin{0.0f, 0.0f};
        // The loaded points have been moved around the origin.
        bool placed = false;
        TextureView view;
        // Half the size at which the backdrop is drawn; also the extents of a shape saved over it.
        glm::vec2 textureSize{1.0f, 1.0f};

    private:
        void DrawSidebar();
        void AddPoint(glm::vec2 point);

        float sidebarWidth = 200.0f;
        // Held by the recorded actions through weak pointers: they act only while it lives.
        std::shared_ptr<ShapeWindow*> self;
    };
}
