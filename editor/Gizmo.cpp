/*
 * Draws drag handles over the level view and turns mouse drags on them into changes of the
 * selected entities' transforms. Update runs the sequence: the tool draws its handles and reports
 * a press, StartDrag stores the starting poses, the tool's ApplyDrag turns the mouse position into
 * a scale factor, move delta or rotation delta, ApplyEdit writes the resulting local poses, and
 * RecordEdit stores one undo step on release. The deltas are totals since the press and are
 * applied to the stored starting poses, so rounding does not build up from frame to frame. The
 * three tools differ in their handles and in which delta they set.
 */
#include "editor/Gizmo.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/matrix.hpp>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "debug/ImGuiExtensions.h"
#include "editor/EditorIcons.h"
#include "editor/LevelEditor.h"
#include "editor/LevelEditorMapping.h"
#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "engine/ecs/Transform.h"
#include "graphics/camera/Camera.h"

namespace EDITOR
{
    namespace
    {
        constexpr ImU32 Red = IM_COL32(255, 0, 0, 255);
        constexpr ImU32 Green = IM_COL32(0, 255, 0, 255);
        constexpr ImU32 Blue = IM_COL32(0, 0, 255, 255);
        constexpr ImU32 Olive = IM_COL32(128, 128, 0, 255);


        // Exact comparison with no tolerance: ApplyEdit uses it to skip writes that change nothing
        // and RecordEdit to leave out entities that ended where they began. A pose holding NaN
        // never equals itself, so ApplyEdit needs IsFinite as well.
        bool operator==(const Gizmo::Pose& a, const Gizmo::Pose& b)
        {
            return a.position == b.position && a.scale == b.scale && a.rotation == b.rotation;
        }

        bool IsFinite(const Gizmo::Pose& pose)
        {
            return std::isfinite(pose.position.x) && std::isfinite(pose.position.y) && std::isfinite(pose.position.z) &&
                   std::isfinite(pose.scale.x) && std::isfinite(pose.scale.y) && std::isfinite(pose.rotation);
        }

        Gizmo::Pose PoseOf(const ECS::Transform& transform)
        {
            return {transform.position, transform.scale, transform.rotation};
        }

        // Writes local values and the dirty flag; the global position, scale and matrix are not
        // touched here. Code that reads those afterwards has to run the scene's UpdateTransforms
        // first, as ApplyEdit does.
        void Place(ECS::Transform& transform, const Gizmo::Pose& pose)
        {
            transform.position = pose.position;
            transform.scale = pose.scale;
            transform.rotation = pose.rotation;
            transform.dirty = true;
        }

        // A window point (relative to the window's corner) as a world point.
        glm::vec2 WindowToWorld(glm::vec2 relative)
        {
            const glm::vec2 size = LevelMapping::WindowSize();
            // Guards the division below: a window with no width or height maps every point to the
            // output's corner.
            if (size.x <= 0.0f || size.y <= 0.0f)
                return ECS::Camera::ScreenToWorld(glm::vec2(0.0f));
            // ScreenToWorld is given output pixels, so window points are scaled first. With a
            // window 800 wide showing an output 1600 wide, x = 400 becomes 800.
            return ECS::Camera::ScreenToWorld(relative * LevelMapping::OutputSize() / size);
        }
    }

    // Relative to the view window's corner, the same space as centre, while ImGui's own mouse
    // position is not. The two can be subtracted from each other only in that form.
    glm::vec2 Gizmo::Mouse()
    {
        const ImVec2 mouse = ImGui::GetMousePos();
        return glm::vec2(mouse.x, mouse.y) - LevelMapping::WindowPosition();
    }

    // Takes its corners in ImGui's mouse coordinates, not window-relative ones. The lower edges
    // belong to the box and the upper ones do not, so boxes that share an edge never both take a
    // press there.
    bool Gizmo::ClickedIn(glm::vec2 min, glm::vec2 max) const
    {
        const ImVec2 mouse = ImGui::GetMousePos();
        return editor->ViewClicked() && mouse.x >= min.x && mouse.y >= min.y && mouse.x < max.x && mouse.y < max.y;
    }

    unsigned int Gizmo::CentreColour() const
    {
        // Olive marks the handle last pressed. With axis (1, 1) the centre is olive and the arrows
        // keep green and red; with a single axis that arrow turns olive and the centre blue. The
        // axis is not reset on release, so the mark stays.
        return axis == glm::vec2(1.0f, 0.0f) || axis == glm::vec2(0.0f, 1.0f) ? Blue : Olive;
    }

    unsigned int Gizmo::VerticalColour() const { return axis == glm::vec2(0.0f, 1.0f) ? Olive : Green; }

    unsigned int Gizmo::HorizontalColour() const { return axis == glm::vec2(1.0f, 0.0f) ? Olive : Red; }

    void Gizmo::Update()
    {
        if (editor->selection.empty() || !editor->SelectionHasTransform())
            return;
        const glm::vec2 gizmoCentre = LevelMapping::WorldToWindow({editor->SelectionCentre(), 0.0f});
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        // Two channels let the centre handle be asked first yet drawn on top: it goes to channel 1
        // and the arrows to channel 0, which is merged beneath it. Being asked first also gives it
        // the press where its box overlaps an arrow's.
        drawList->ChannelsSplit(2);
        drawList->ChannelsSetCurrent(1);
        bool clicked = false;
        if (DrawCenterHandle(drawList, gizmoCentre))
        {
            axis = {1.0f, 1.0f};
            clicked = true;
        }
        else
        {
            drawList->ChannelsSetCurrent(0);
            if (DrawYHandle(drawList, gizmoCentre))
            {
                axis = {0.0f, 1.0f};
                clicked = true;
            }
            else if (DrawXHandle(drawList, gizmoCentre))
            {
                axis = {1.0f, 0.0f};
                clicked = true;
            }
        }
        drawList->ChannelsMerge();

        // Has to come before ApplyDrag, which reads the centre and grab offset stored here. The
        // dragging test keeps another press from replacing the starting poses in mid-drag.
        if (clicked && !dragging)
            StartDrag(gizmoCentre);
        dragging = dragging || clicked;
        if (!dragging)
            return;
        // A mouse that another window took (the back end reports no position then) leaves the
        // edit where the last known position put it; the release ends the drag as usual.
        if (ImGui::IsMousePosValid())
            ApplyDrag();
        // Runs before the release is looked at, so the last mouse position of the drag is part of
        // what RecordEdit stores.
        ApplyEdit();
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left))
            RecordEdit();
    }

    void Gizmo::StartDrag(glm::vec2 gizmoCentre)
    {
        centre = gizmoCentre - LevelMapping::WindowPosition();
        const ImVec2 mouse = ImGui::GetMousePos();
        // Distance from the mouse to the gizmo's centre, added back in the drags so that nothing
        // jumps on the press. With the centre at x = 300 and a press at 330 the offset is -30;
        // moving the mouse to 350 gives 320, a move of 20.
        grabOffset = gizmoCentre - glm::vec2(mouse.x, mouse.y);
        scaleFactor = {1.0f, 1.0f};
        rotationDelta = 0.0f;
        moveDelta = {0.0f, 0.0f};
        warnedSingular = false;
        startTransforms.clear();
        startWorld.clear();
        // Brings the global values up to date before they are copied into startWorld below.
        editor->view.scene.UpdateTransforms();
        const auto& entities = editor->Entities();
        for (std::uint64_t index : editor->selection)
            if (index < entities.size())
                if (const ECS::Transform* transform = LevelMapping::OwnTransform(entities[index]))
                {
                    // The two lists grow together, one entry for each selected entity that exists
                    // and has its own transform. ApplyEdit and RecordEdit skip by the same tests
                    // while counting, which is how they find an entity's entry without storing its
                    // index; a change to the filter here must be made there too.
                    startTransforms.push_back(PoseOf(*transform));
                    startWorld.push_back({transform->globalPosition, transform->globalScale, transform->globalRotation});
                }
    }

    // Finds the local pose that puts a child at its dragged world pose under the parent's present
    // matrix. It replaces one property of current, taken in the order scale, move, rotation, and
    // leaves the others. False means the parent's matrix has no inverse, and current is then
    // untouched.
    bool Gizmo::ChildPose(const Pose& start, const Pose& world, const glm::mat4& parentMatrix, glm::vec2 parentScale,
                          Pose& current) const
    {
        if (scaleFactor == glm::vec2(1.0f, 1.0f) && moveDelta == glm::vec2(0.0f, 0.0f) && rotationDelta == 0.0f)
            return true; // nothing dragged yet
        const float determinant = glm::determinant(parentMatrix);
        if (determinant == 0.0f || !std::isfinite(determinant))
            return false;
        // The inverse takes world space back to the parent's space. For scale, a parent of 2 and a
        // world scale of 6 dragged by 1.5 give a local scale of 9 / 2 = 4.5.
        const glm::mat4 inverse = glm::inverse(parentMatrix);
        if (scaleFactor != glm::vec2(1.0f, 1.0f))
            // The world scale is the local one times the parent's, as the scene computes it.
            current.scale = scaleFactor * world.scale / parentScale;
        else if (moveDelta != glm::vec2(0.0f, 0.0f))
            current.position = glm::vec3(
                inverse * glm::vec4(world.position.x + moveDelta.x, world.position.y + moveDelta.y, world.position.z, 1.0f));
        else if (rotationDelta != 0.0f)
        {
            const float angle = world.rotation + rotationDelta;
            // The fourth component is 0 because this is a direction: the parent's translation must
            // not affect it. The move above uses 1, since a position needs it.
            const glm::vec4 local = inverse * glm::vec4(std::cos(angle), std::sin(angle), 0.0f, 0.0f);
            // The turn nearest the start: the angle does not jump by a whole turn under the mouse.
            const float turned = std::atan2(local.y, local.x);
            // With a start of 3.0 and a turned angle of -3.1, the difference of -6.1 is reduced to
            // about 0.18, so the result is about 3.18 instead of -3.1: the same direction without
            // a jump.
            current.rotation = start.rotation + std::remainder(turned - start.rotation, 2.0f * glm::pi<float>());
        }
        return true;
    }

    void Gizmo::ApplyEdit()
    {
        auto& entities = editor->Entities();
        ECS::ScenePreset& scene = editor->view.scene;
        const std::vector<std::uint64_t> parents = scene.ParentPositions();
        // Counts the steps up to an entity without a parent: 0 for a root, 1 for its child. The
        // walk ends only if the parent links form no loop.
        const auto depth = [&parents](std::uint64_t index)
        {
            std::size_t steps = 0;
            for (std::uint64_t at = parents[index]; at != ECS::ScenePreset::NoParent; at = parents[at])
                ++steps;
            return steps;
        };
        // The selected entities with their start, ancestors first: a child selected with its parent
        // reaches its world target under the parent's new place.
        struct Edited
        {
            std::uint64_t index;
            std::size_t start;
            std::size_t depth;
        };
        std::vector<Edited> edited;
        std::size_t i = 0;
        for (std::uint64_t index : editor->selection)
        {
            if (index >= entities.size() || LevelMapping::OwnTransform(entities[index]) == nullptr)
                continue;
            if (i >= startTransforms.size() || i >= startWorld.size())
                break;
            // The start index is taken in selection order, before the sort, and travels with the
            // entry. After sorting, the position in this list no longer matches startTransforms.
            edited.push_back({index, i++, depth(index)});
        }
        // With parent and child both selected and moved by 10, the parent goes from 0 to 10 and
        // the child's world target from 5 to 15. Under the moved parent that is still local 5, so
        // the child is not moved twice.
        std::stable_sort(edited.begin(), edited.end(),
                         [](const Edited& a, const Edited& b) { return a.depth < b.depth; });

        bool changed = false;
        for (const Edited& entry : edited)
        {
            ECS::Transform* transform = LevelMapping::OwnTransform(entities[entry.index]);
            const Pose& start = startTransforms[entry.start];
            // Begins with the entity's present pose, so properties the drag does not concern keep
            // their values.
            Pose pose = PoseOf(*transform);
            const std::uint64_t parent = parents[entry.index];
            // Without a parent, local and world space are the same, so the deltas apply directly
            // to the starting pose.
            if (parent == ECS::ScenePreset::NoParent)
            {
                if (scaleFactor != glm::vec2(1.0f, 1.0f))
                    pose.scale = scaleFactor * start.scale;
                else if (moveDelta != glm::vec2(0.0f, 0.0f))
                    pose.position = {start.position.x + moveDelta.x, start.position.y + moveDelta.y, start.position.z};
                else if (rotationDelta != 0.0f)
                    pose.rotation = start.rotation + rotationDelta;
            }
            else
            {
                if (changed)
                    scene.UpdateTransforms(); // the parent may have moved this frame
                const ECS::Transform* parentTransform = entities[parent].GetComponent<ECS::Transform>();
                if (!ChildPose(start, startWorld[entry.start], parentTransform->worldMatrix,
                               parentTransform->globalScale, pose))
                {
                    if (!warnedSingular)
                        LogWarning("%s: the parent of %s is squashed to nothing; the drag leaves it as it is",
                                   GetName(), entities[entry.index].name.c_str());
                    // ApplyEdit runs each frame of a drag, so the flag limits the warning to one
                    // per drag; StartDrag clears it.
                    warnedSingular = true;
                    continue;
                }
            }
            // Holding the mouse still therefore does not mark the document dirty again, and an
            // infinite or NaN result never reaches the transform.
            if (pose == PoseOf(*transform) || !IsFinite(pose))
                continue;
            Place(*transform, pose);
            changed = true;
            editor->MarkDirty();
        }
        // What is drawn over the view this frame already sees the new places.
        if (changed)
            scene.UpdateTransforms();
    }

    void Gizmo::RecordEdit()
    {
        dragging = false;
        struct Change
        {
            std::uint64_t index;
            Pose before;
            Pose after;
        };
        std::vector<Change> changes;
        const auto& entities = editor->Entities();
        std::size_t i = 0;
        for (std::uint64_t index : editor->selection)
        {
            if (index >= entities.size())
                continue;
            const ECS::Transform* transform = LevelMapping::OwnTransform(entities[index]);
            if (transform == nullptr || i >= startTransforms.size())
                continue;
            // The counter advances for unchanged entities too, which keeps the later ones matched
            // with their own starting poses.
            const Pose& before = startTransforms[i++];
            if (!(before == PoseOf(*transform)))
                changes.push_back({index, before, PoseOf(*transform)});
        }
        // A drag that changed nothing is not an edit.
        if (!changes.empty())
        {
            LevelEditor* owner = editor;
            // Captures the editor pointer and a copy of the changes, not this gizmo, so the step
            // does not depend on later drags. Entities are found by index when it runs, so the
            // range and the transform are checked again then.
            const auto apply = [owner, changes](bool undoing)
            {
                for (const Change& change : changes)
                    if (change.index < owner->Entities().size())
                        if (ECS::Transform* transform = LevelMapping::OwnTransform(owner->Entities()[change.index]))
                            Place(*transform, undoing ? change.before : change.after);
            };
            // The first function puts back the poses after the drag, the second those before it.
            owner->Record({"Modify Transform", owner->GuardEdit([apply] { apply(false); }),
                          owner->GuardEdit([apply] { apply(true); })});
            editor->MarkDirty();
        }

        const glm::vec2 gizmoCentre = LevelMapping::WorldToWindow({editor->SelectionCentre(), 0.0f});
        centre = gizmoCentre - LevelMapping::WindowPosition();
        const ImVec2 mouse = ImGui::GetMousePos();
        grabOffset = gizmoCentre - glm::vec2(mouse.x, mouse.y);
        scaleFactor = {1.0f, 1.0f};
        rotationDelta = 0.0f;
        moveDelta = {0.0f, 0.0f};
        startTransforms.clear();
    }

    // Move: the centre disc drags freely, the arrows along one axis; Ctrl aligns to the grid.
    int MoveTool::GetShortcut() { return GLFW_KEY_W; }
    Texture* MoveTool::GetIcon() { return FindIcon(LevelEditor::MoveIcon); }
    const char* MoveTool::GetName() { return "Move (W)"; }

    bool MoveTool::DrawCenterHandle(ImDrawList* drawList, glm::vec2 c)
    {
        const float reach = handleLength / 3.0f;
        drawList->AddCircleFilled(LevelMapping::Point(c), reach, CentreColour());
        // The press test is the square around the disc, so its corners count as well.
        return ClickedIn(c - reach, c + reach);
    }

    bool MoveTool::DrawYHandle(ImDrawList* drawList, glm::vec2 c)
    {
        // Window y grows downwards, so the arrow pointing up has a negative y offset.
        ImGuiExtensions::DrawArrow(c, c + glm::vec2(0.0f, -handleLength), drawList, VerticalColour(), 10.0f);
        return ClickedIn({c.x - handleHalfWidth, c.y - handleLength}, {c.x + handleHalfWidth, c.y});
    }

    bool MoveTool::DrawXHandle(ImDrawList* drawList, glm::vec2 c)
    {
        ImGuiExtensions::DrawArrow(c, c + glm::vec2(handleLength, 0.0f), drawList, HorizontalColour(), 10.0f);
        return ClickedIn({c.x, c.y - handleHalfWidth}, {c.x + handleLength, c.y + handleHalfWidth});
    }

    void MoveTool::ApplyDrag()
    {
        glm::vec2 target = Mouse() + grabOffset;
        // A locked axis takes the centre's own coordinate, so the mouse's travel along it does not
        // enter the target.
        if (axis.x == 0.0f)
            target.x = centre.x;
        if (axis.y == 0.0f)
            target.y = centre.y;
        glm::vec2 worldTarget = WindowToWorld(target);
        const glm::vec2 worldCentre = WindowToWorld(centre);
        // Snaps the place where the selection's centre would land, not the distance moved. Several
        // selected entities share the resulting delta and keep their spacing, so each of them need
        // not land on the grid itself.
        if (ImGui::GetIO().KeyCtrl)
            worldTarget = {LevelMapping::SnapToGrid(worldTarget.x, editor->gridStep),
                           LevelMapping::SnapToGrid(worldTarget.y, editor->gridStep)};
        moveDelta = worldTarget - worldCentre;
    }

    // Scale: dragging right or up grows; the centre square scales both axes.
    int ScaleTool::GetShortcut() { return GLFW_KEY_E; }
    Texture* ScaleTool::GetIcon() { return FindIcon(LevelEditor::ScaleIcon); }
    const char* ScaleTool::GetName() { return "Scale (E)"; }

    bool ScaleTool::DrawCenterHandle(ImDrawList* drawList, glm::vec2 c)
    {
        const float reach = handleLength / 3.0f;
        drawList->AddRectFilled(LevelMapping::Point(c - reach), LevelMapping::Point(c + reach), CentreColour());
        return ClickedIn(c - reach, c + reach);
    }

    bool ScaleTool::DrawYHandle(ImDrawList* drawList, glm::vec2 c)
    {
        ImGuiExtensions::DrawSquareArrow(c, c + glm::vec2(0.0f, -handleLength), drawList, VerticalColour(), 10.0f, 0.0f);
        return ClickedIn({c.x - handleHalfWidth, c.y - handleLength}, {c.x + handleHalfWidth, c.y});
    }

    bool ScaleTool::DrawXHandle(ImDrawList* drawList, glm::vec2 c)
    {
        ImGuiExtensions::DrawSquareArrow(c, c + glm::vec2(handleLength, 0.0f), drawList, HorizontalColour(), 10.0f, 0.0f);
        return ClickedIn({c.x, c.y - handleHalfWidth}, {c.x + handleLength, c.y + handleHalfWidth});
    }

    void ScaleTool::ApplyDrag()
    {
        const glm::vec2 mouse = Mouse();
        // Window pixels per output pixel; dividing by it measures the drag in output pixels, so
        // the same drag over the picture scales alike at any window size. At a ratio of 0.5, 50
        // window pixels to the right give 1 + 0.5 / 0.5 = 2.
        const glm::vec2 perPixel = LevelMapping::WindowSize() / LevelMapping::OutputSize();
        // Ctrl does not align scaling: the grid's step is a distance, not a factor.
        const float fx = 1.0f + ((mouse.x + grabOffset.x) - centre.x) * 0.01f / perPixel.x;
        // The subtraction is reversed because window y grows downwards and dragging up should
        // grow. At a ratio of 1, dragging 100 pixels down reaches 0, and going further makes the
        // factor negative, which mirrors the entity.
        const float fy = 1.0f + (centre.y - (mouse.y + grabOffset.y)) * 0.01f / perPixel.y;
        // A factor of 1 leaves the locked axis at its starting scale.
        scaleFactor = {axis.x == 0.0f ? 1.0f : fx, axis.y == 0.0f ? 1.0f : fy};
    }

    // Rotate: the disc turns the selection to the mouse's angle around the centre.
    int RotateTool::GetShortcut() { return GLFW_KEY_R; }
    Texture* RotateTool::GetIcon() { return FindIcon(LevelEditor::RotationIcon); }
    const char* RotateTool::GetName() { return "Rotate (R)"; }

    bool RotateTool::DrawCenterHandle(ImDrawList* drawList, glm::vec2 c)
    {
        const float reach = handleLength / 2.0f;
        drawList->AddCircleFilled(LevelMapping::Point(c), reach, CentreColour());
        return ClickedIn(c - reach, c + reach);
    }

    // Rotation has no arrows: reporting no press here leaves the disc as the one handle that
    // starts a drag.
    bool RotateTool::DrawYHandle(ImDrawList*, glm::vec2) { return false; }

    bool RotateTool::DrawXHandle(ImDrawList*, glm::vec2) { return false; }

    void RotateTool::ApplyDrag()
    {
        const glm::vec2 d = Mouse() - centre;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // On the centre the direction is undefined: the angle stays as it was.
        if (!(length > 0.0f) || !std::isfinite(length))
            return;
        // The minus turns window y, which grows downwards, into an angle that grows
        // counter-clockwise on screen. A mouse straight above the centre gives d = (0, -40), atan2
        // yields -pi/2, and the delta is +pi/2. The angle is measured from the rightward
        // direction, not from where the press came.
        rotationDelta = -std::atan2(d.y / length, d.x / length);
    }
}
