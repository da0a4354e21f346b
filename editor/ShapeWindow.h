#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "editor/EditorWindow.h"
#include "editor/TextureView.h"
#include "physics/Shape.h"

namespace EDITOR
{
    // Edits a custom collision polygon by placing points with the mouse (the A key) over an optional
    // backdrop texture. Points are kept in screen pixels while editing; saving turns them into the
    // asset's form: relative to the window's centre, divided by the extents, y pointing up.
    // The canvas is the one owner of the polygon: the sidebar shows what a save would write, and an
    // edit typed there is turned into the canvas state that writes it, one undo step of this window.
    class ShapeWindow : public EditorWindow
    {
    public:
        // Named after the shape's path; loads the shape asset at that path when there is one.
        explicit ShapeWindow(std::string path);

        // Takes the shape's vertices (scaled by its extents, y flipped, still relative to the
        // centre until the next draw places them), its backdrop and its extents.
        void Load(ECS::ShapeData* asset);

        void DoDraw() override;
        // Throws, leaving the asset and its file untouched, when there is no shape asset, the
        // polygon fails the convexity test or the texture size is one the file cannot hold.
        void DoSave() override;
        // Cuts the window off from the undo history: its point additions can no longer be replayed.
        void OnClose() override;
        // The shape (which the sidebar edits in place) is loaded again from its file.
        void Revert() override;
        // The canvas takes the reloaded shape's points, backdrop and extents; a shape that did not
        // load leaves it empty, with nothing to write into.
        void Reloaded() override;
        // The canvas (its points, size and backdrop), as the sidebar's steps keep it.
        std::shared_ptr<DocumentCopy> CopyDocument() override;
        void RestoreDocument(const DocumentCopy& copy) override;
        // The shape with the canvas's points as its save would write it; empty when it did not load.
        std::string DocumentText() override;
        std::string DocumentType() const override { return "ShapeData"; }
        bool DocumentLoaded() const override { return shape != nullptr; }

        // The saving test: every corner turns the same way, counter-clockwise as seen on the screen
        // (y down). Collinear corners and fewer than three points pass.
        static bool IsConvex(const std::vector<glm::vec2>& polygon);

        // Why a save of a polygon that fails the test is refused (the one line the refusal logs).
        static constexpr const char* NotConvexReason =
            "the shape is not convex: its points must go round it counter-clockwise on the screen, every corner "
            "turning the same way";

        // The file keeps one extent for both axes (the key "mag"), so a shape drawn over a backdrop
        // must be drawn at one finite size above 0 in both.
        static bool FileHoldsSize(glm::vec2 size);

        // What a save would write into the asset, worked out from the canvas.
        ECS::ShapeData Written() const;

        std::vector<glm::vec2> points;
        ECS::ShapeData* shape = nullptr;
        // The window's centre, refreshed every frame.
        glm::vec2 origin{0.0f, 0.0f};
        // The loaded points have been moved around the origin.
        bool placed = false;
        TextureView view;
        // Half the size at which the backdrop is drawn; also the extents of a shape saved over it.
        glm::vec2 textureSize{1.0f, 1.0f};
        // "Texture Size" as typed: it takes effect once the file can hold it, and is put back when
        // the field is left holding a size the file cannot.
        glm::vec2 typedSize{1.0f, 1.0f};
        // The shape as the sidebar shows it this frame (`Written`); its edits go to the canvas.
        ECS::ShapeData shown;

        // The vertices as the file held them or the sidebar took them, with the points they were
        // placed at and the extents they were placed by: a point still there is written as its
        // vertex was, not worked back from the canvas's pixels (which adds float noise).
        struct ExactVertices
        {
            std::vector<glm::vec2> points;
            std::vector<glm::vec2> vertices;
            glm::vec2 extents{0.0f, 0.0f};
        };

        // What the canvas holds of the document: what an undo step puts back.
        struct CanvasState
        {
            std::vector<glm::vec2> points;
            glm::vec2 textureSize{1.0f, 1.0f};
            Texture* texture = nullptr;
            // Follows the points; not a change of its own.
            ExactVertices exact;
            bool operator==(const CanvasState& other) const
            {
                return points == other.points && textureSize == other.textureSize && texture == other.texture;
            }
        };

    private:
        CanvasState State() const;
        void Restore(const CanvasState& state);
        void RecordSidebarEdit(const CanvasState& before, const CanvasState& after);

        void DrawSidebar();
        void DrawTextureSize();
        void AddPoint(glm::vec2 point);
        // The canvas made to write `edited`, an edit in the sidebar of what it showed; false (with
        // a warning) when it cannot be, the canvas then unchanged.
        bool ApplyShownEdit(const ECS::ShapeData& before, const ECS::ShapeData& edited);
        // Warns of a refused sidebar edit; one met while its field is still typed in waits until the
        // field is left, and is dropped if the typing reaches a value that is kept ("0" on the way
        // to "0.5").
        void Refuse(const std::string& message);
        void TellPendingRefusal();

        ExactVertices exact;
        unsigned int refusedField = 0;
        std::string refusal;

        float sidebarWidth = 200.0f;
        // Held by the recorded actions through weak pointers: they act only while it lives.
        std::shared_ptr<ShapeWindow*> self;
    };
}
