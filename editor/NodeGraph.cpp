/*
 * Runs an immediate-mode node canvas one frame at a time. Draw paints the grid, then lets each
 * node draw itself and at once turns what the mouse did to it into selection, linking or movement;
 * links and view input follow, so they use the anchors and selection just settled. Pins are shared
 * as raw pointers between nodes and the drag in progress, so removing nodes has to clear these
 * too. Links are made and cut by the pins' own callbacks, while the graph reports edits through
 * onChange and removals through onDelete.
 */
#include "editor/NodeGraph.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "editor/BTNode.h"

namespace EDITOR
{
    namespace
    {
        // Letter keys are read by their GLFW numbers, which are their upper-case ASCII codes.
        constexpr int KeyG = 'G';
        constexpr int KeyW = 'W';
        constexpr int KeyA = 'A';
        constexpr int KeyS = 'S';
        constexpr int KeyD = 'D';

        glm::vec2 ToVec(ImVec2 v)
        {
            return {v.x, v.y};
        }

        // Squared distance from p to the segment a-b.
        float DistanceToSegmentSquared(glm::vec2 p, glm::vec2 a, glm::vec2 b)
        {
            // Projects p onto the line and clamps t to the segment's ends. For p (5, 3), a (0, 0),
            // b (10, 0): the squared length is 100, t is 0.5, the nearest point is (5, 0) and the
            // result is 9.
            const glm::vec2 ab = b - a;
            const float length = ab.x * ab.x + ab.y * ab.y;
            float t = 0.0f;
            // A segment whose ends coincide keeps t at 0, which avoids dividing by zero and
            // measures to a.
            if (length > 0.0f)
                t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length, 0.0f, 1.0f);
            const glm::vec2 nearest = a + ab * t;
            const glm::vec2 d = p - nearest;
            return d.x * d.x + d.y * d.y;
        }

        // Keys act on the graph only while its window has focus and no text field is being edited.
        bool KeysReachGraph()
        {
            return ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::GetIO().WantTextInput;
        }

        bool Pressed(int key)
        {
            // GetKeyIndex gives a negative number for a key the backend has not mapped, which must
            // not reach IsKeyPressed. Key repeat is on, so holding a key goes on nudging.
            return key >= 0 && ImGui::IsKeyPressed(key, true);
        }
    } // namespace

    void EditorNode::Pin::Unlink(Pin* a, Pin* b)
    {
        // One direction only: a caller that cuts a link must also call it with the pins swapped,
        // or b keeps pointing at a.
        if (a != nullptr)
            std::erase(a->links, b);
    }

    void EditorNode::Pin::Link(Pin* a, Pin* b)
    {
        if (a == nullptr || b == nullptr)
            return;
        // Taking out the old entries first prevents duplicates; a pair linked already moves to the
        // end of both lists.
        Unlink(a, b);
        Unlink(b, a);
        a->links.push_back(b);
        b->links.push_back(a);
    }

    int NodeGraph::AddNode(BehaviorNode* node)
    {
        // The node keeps a pointer to this graph. The returned index holds only until an earlier
        // node is removed.
        nodes.push_back(std::make_shared<BTNode>(this, node));
        return static_cast<int>(nodes.size()) - 1;
    }

    void NodeGraph::Clear()
    {
        nodes.clear();
        selected = -1;
        // The dragged pin belongs to one of the nodes just dropped, so keeping it would leave a
        // dangling pointer.
        draggedPin = nullptr;
        draggedNode = false;
    }

    EditorNode* NodeGraph::Selected() const
    {
        if (selected < 0 || selected >= static_cast<int>(nodes.size()))
            return nullptr;
        return nodes[static_cast<std::size_t>(selected)].get();
    }

    void NodeGraph::Changed() const
    {
        // Calling an empty std::function throws, and a graph may have no listener.
        if (onChange)
            onChange();
    }

    std::vector<float> NodeGraph::GridLines(float pan, float step, float low, float high)
    {
        std::vector<float> lines;
        // Written as negated comparisons so that NaN is refused as well; an empty or reversed
        // range gives no lines.
        if (!(step > 0.0f) || !std::isfinite(pan) || !(high > low))
            return lines;
        // Finds the first line at or after low. With pan 300, step 128 and the range 100 to 400,
        // origin is 44, the first line is 172, the next is 300, and 428 is past the end.
        const float origin = std::fmod(pan, step);
        float at = origin + std::ceil((low - origin) / step) * step;
        for (int count = 0; at < high && count < MaxGridLines; ++count, at += step)
            lines.push_back(at);
        return lines;
    }

    void NodeGraph::DrawGrid() const
    {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 min = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        const ImU32 colour = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 0.4f));
        const float step = GridStep();
        // Pan is used as a screen coordinate without adding the window's corner, as for the boxes,
        // so grid and nodes move together.
        for (float x : GridLines(pan.x, step, min.x, min.x + size.x))
            draw->AddLine(ImVec2(x, min.y), ImVec2(x, min.y + size.y), colour, 1.0f);
        for (float y : GridLines(pan.y, step, min.y, min.y + size.y))
            draw->AddLine(ImVec2(min.x, y), ImVec2(min.x + size.x, y), colour, 1.0f);
    }

    void NodeGraph::Draw()
    {
        const ImGuiIO& io = ImGui::GetIO();
        const bool keys = KeysReachGraph();
        DrawGrid();

        // Deletion waits until the loop is over, so that indices do not shift while nodes are
        // still being visited.
        int removed = -1;
        bool clickedNode = false;
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            // Held while it draws: a callback may change the list.
            const std::shared_ptr<EditorNode> node = nodes[i];
            // Keyed by the box, not its place: deleting a box never hands its state to the next.
            ImGui::PushID(node.get());
            node->Draw(pan, zoom);
            if (node->IsClicked())
            {
                // The old selection is cleared before the new one is set, so clicking the selected
                // node again leaves it selected.
                if (EditorNode* previous = Selected())
                    previous->Deselect();
                node->Select();
                selected = static_cast<int>(i);
                clickedNode = true;
            }
            // Must follow the node's own Draw, which refreshes the hover state and anchors read
            // here.
            HandleLinking(*node);
            if (node->IsDragging() && (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f))
            {
                // The mouse movement is scaled by zoom: 5 pixels at zoom 2 move the node by 10.
                node->SetPosition(node->GetPosition() + ToVec(io.MouseDelta) * zoom);
                draggedNode = true;
            }
            if (keys && selected == static_cast<int>(i) && Pressed(ImGui::GetKeyIndex(ImGuiKey_Delete)))
                removed = static_cast<int>(i);
            ImGui::PopID();
        }
        if (removed >= 0)
            DeleteNode(removed);
        // A moved node may reorder its siblings: the document changed once the drag ends.
        if (draggedNode && !ImGui::IsMouseDown(ImGuiMouseButton_Left))
        {
            draggedNode = false;
            Changed();
        }

        // A click on empty canvas clears the selection; the active-item test keeps a press on a
        // widget from doing so.
        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !clickedNode && ImGui::IsWindowHovered() &&
            !ImGui::IsAnyItemActive())
        {
            selected = -1;
            for (const auto& node : nodes)
                node->Deselect();
        }
        // Ends a drag that was dropped on no pin. It has to come after the loop, where
        // HandleLinking still needs draggedPin to complete a link.
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && draggedPin != nullptr)
        {
            draggedPin->state = EditorNode::Pin::Idle;
            draggedPin = nullptr;
        }
        DrawLinks();
        HandleInput();
    }

    // Handles one of three cases per call: dropping a link, cutting with Ctrl+click, or starting a
    // drag. The first two return early, so a Ctrl+click does not also start a link.
    void NodeGraph::HandleLinking(EditorNode& node)
    {
        const std::vector<EditorNode::Pin*> pins = node.GetPins();
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && draggedPin != nullptr)
        {
            for (EditorNode::Pin* pin : pins)
            {
                if (pin->state != EditorNode::Pin::Hovered)
                    continue;
                EditorNode::Pin* source = draggedPin;
                // A link refused, or one there already, changes nothing: the document stays as saved.
                const std::vector<EditorNode::Pin*> sourceLinks = source->links, targetLinks = pin->links;
                // The graph does not link the pins itself; the target's callback decides whether
                // the link is made.
                if (pin->onLink)
                    pin->onLink(source);
                // The source can be dragged again later (the target's own callback resets only
                // the parent's pins).
                source->state = EditorNode::Pin::Idle;
                draggedPin = nullptr;
                // Order is ignored because Pin::Link puts an existing link back at the end: {p, q}
                // becoming {q, p} is no change.
                const auto same = [](const std::vector<EditorNode::Pin*>& a, const std::vector<EditorNode::Pin*>& b)
                { return a.size() == b.size() && std::is_permutation(a.begin(), a.end(), b.begin()); };
                if (!same(source->links, sourceLinks) || !same(pin->links, targetLinks))
                    Changed();
                return;
            }
            // No pin of this node was hit, so draggedPin stays set for the nodes still to be
            // visited.
            return;
        }

        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && ImGui::GetIO().KeyCtrl)
        {
            const glm::vec2 mouse = ToVec(ImGui::GetIO().MousePos);
            bool changed = false;
            for (EditorNode::Pin* pin : pins)
            {
                // The callbacks run only after the search, since they may alter the list being
                // walked. If several links are in reach, the last one found is cut, one per pin.
                EditorNode::Pin* cut = nullptr;
                for (EditorNode::Pin* other : pin->links)
                    if (DistanceToSegmentSquared(mouse, pin->anchor, other->anchor) < CutDistance * CutDistance)
                        cut = other;
                if (cut == nullptr)
                    continue;
                if (pin->onUnlink)
                    pin->onUnlink(cut);
                if (cut->onUnlink)
                    cut->onUnlink(pin);
                changed = true;
            }
            if (changed)
                Changed();
            return;
        }

        if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && draggedPin == nullptr)
        {
            for (int i = 0; i < static_cast<int>(pins.size()); ++i)
                if (node.AcceptPin(i))
                {
                    draggedPin = pins[static_cast<std::size_t>(i)];
                    return;
                }
        }
    }

    void NodeGraph::DrawLinks() const
    {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImU32 white = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
        // A link listed by both its ends is drawn twice on the same spot, which does not show
        // because the colour is opaque.
        for (const auto& node : nodes)
            for (const EditorNode::Pin* pin : node->GetPins())
                for (const EditorNode::Pin* other : pin->links)
                    draw->AddLine(ImVec2(pin->anchor.x, pin->anchor.y), ImVec2(other->anchor.x, other->anchor.y), white,
                                  LinkThickness);
        if (draggedPin != nullptr)
            draw->AddLine(ImVec2(draggedPin->anchor.x, draggedPin->anchor.y), ImGui::GetIO().MousePos, white,
                          LinkThickness);
    }

    void NodeGraph::HandleInput()
    {
        const ImGuiIO& io = ImGui::GetIO();
        const bool keys = KeysReachGraph();

        if ((keys && ImGui::IsKeyDown(KeyG)) || ImGui::IsMouseDragging(ImGuiMouseButton_Middle))
            pan += ToVec(io.MouseDelta);

        // The wheel's direction counts, not its amount: each frame with wheel movement changes
        // zoom by 0.1, so 1.95 goes up to 2.0 and stops there.
        if (io.MouseWheel != 0.0f && ImGui::IsWindowHovered() && !ImGui::IsAnyItemActive())
            zoom = io.MouseWheel < 0.0f ? std::max(MinZoom, zoom - 0.1f) : std::min(MaxZoom, zoom + 0.1f);

        EditorNode* node = Selected();
        // Ctrl is left out so that a shortcut such as Ctrl+S does not also nudge the node.
        if (!keys || node == nullptr || io.KeyCtrl)
            return;
        glm::vec2 move{0.0f, 0.0f};
        const struct
        {
            int key;
            glm::vec2 direction;
        } nudges[] = {
            {ImGui::GetKeyIndex(ImGuiKey_UpArrow), {0.0f, -1.0f}},   {KeyW, {0.0f, -1.0f}},
            {ImGui::GetKeyIndex(ImGuiKey_DownArrow), {0.0f, 1.0f}},  {KeyS, {0.0f, 1.0f}},
            {ImGui::GetKeyIndex(ImGuiKey_LeftArrow), {-1.0f, 0.0f}}, {KeyA, {-1.0f, 0.0f}},
            {ImGui::GetKeyIndex(ImGuiKey_RightArrow), {1.0f, 0.0f}}, {KeyD, {1.0f, 0.0f}},
        };
        bool moved = false;
        // Directions add up: W with D gives (10, -10), up being negative y. Opposite keys cancel
        // out but still count as a change.
        for (const auto& nudge : nudges)
            if (Pressed(nudge.key))
            {
                move += nudge.direction * NudgeStep;
                moved = true;
            }
        if (!moved)
            return;
        node->SetPosition(node->GetPosition() + move);
        Changed();
    }

    void NodeGraph::DeleteNode(int index)
    {
        if (index < 0 || index >= static_cast<int>(nodes.size()))
            return;
        // This copy keeps the node alive through onDelete and until the function ends, after the
        // list has let go of it.
        const std::shared_ptr<EditorNode> node = nodes[static_cast<std::size_t>(index)];
        if (const auto* behavior = dynamic_cast<const BTNode*>(node.get()); behavior != nullptr && behavior->IsEntry())
            return; // the tree's root stays

        // Called while the node is still listed and its pins still linked, so the listener can
        // read both. The links are then removed directly, without any onUnlink call.
        if (onDelete)
            onDelete(node);
        // Walks a copy of the links, because Unlink erases from the original list.
        for (EditorNode::Pin* pin : node->GetPins())
            for (EditorNode::Pin* other : std::vector<EditorNode::Pin*>(pin->links))
            {
                EditorNode::Pin::Unlink(pin, other);
                EditorNode::Pin::Unlink(other, pin);
            }
        if (draggedPin != nullptr && draggedPin->owner == node.get())
            draggedPin = nullptr;
        // Searched by pointer, as onDelete may have changed the indices; the callback must leave
        // this node in the list.
        nodes.erase(std::find(nodes.begin(), nodes.end(), node));
        // Later nodes have moved down one place, so an old index could select the wrong one.
        selected = -1;
        for (const auto& remaining : nodes)
            remaining->Deselect();
    }
} // namespace EDITOR
