/*
 * Shows a behaviour tree node as a box in the node graph and turns links drawn between boxes into
 * changes of the tree. The tree stays the source of the data: position, names and priority are
 * read from the behaviour node at each draw, and the rows are cached pointers into its decorators
 * and services. DrawBar sets a pin to hovered, AcceptPin turns that into a drag, and the pin
 * callbacks set up in the constructor pass the finished link to LinkChild or a cut to UnlinkChild.
 * Those two change the pins and the tree's indices together, while RebuildLinks goes the other way
 * and makes pin links from indices already in the tree.
 */
#include "editor/BTNode.h"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "ai/MoveToNode.h"
#include "engine/LogSystem.h"

namespace EDITOR
{
    namespace
    {
        // Label returns a reference, so the empty case needs a string that outlives the call.
        const std::string emptyLabel;

        ImU32 Colour(float r, float g, float b, float a = 1.0f)
        {
            return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a));
        }

        ImU32 Colour(glm::vec4 c)
        {
            return Colour(c.r, c.g, c.b, c.a);
        }

        // Null for a null pin and also for a pin whose owner is not a BTNode, so callers have one
        // test to make.
        BTNode* OwnerOf(const EditorNode::Pin* pin)
        {
            return pin == nullptr ? nullptr : dynamic_cast<BTNode*>(pin->owner);
        }
    } // namespace

    // BuildSections sets one of the three pointers per row. The reference is to the live name, so
    // a rename shows without rebuilding the rows.
    const std::string& BTNode::SubSection::Label() const
    {
        if (decorator != nullptr)
            return decorator->Name;
        if (service != nullptr)
            return service->Name;
        return node != nullptr ? node->Name : emptyLabel;
    }

    // The name is measured wrapped at half the row's width, while Draw puts a prefix such as
    // "Decorator: " before it and wraps at the full width. The height is therefore an estimate,
    // not the exact height of the drawn text. An empty name still takes one line, as the prefix is
    // drawn anyway.
    glm::vec2 BTNode::SubSection::Size() const
    {
        const std::string& label = Label();
        if (label.empty())
            return {width, ImGui::GetFontSize()};
        const ImVec2 text = ImGui::CalcTextSize(label.c_str(), nullptr, false, width * 0.5f);
        return {width, text.y};
    }

    BTNode::Kind BTNode::KindOf(const BehaviorNode* node)
    {
        // Tested in this order: the first class that matches names the kind.
        if (dynamic_cast<const Selector*>(node))
            return {"Selector", {0.0f, 0.4f, 0.0f, 1.0f}};
        if (dynamic_cast<const WaitNode*>(node))
            return {"Wait", {0.6f, 0.0f, 0.6f, 1.0f}};
        if (dynamic_cast<const Parallel*>(node))
            return {"Parallel", {0.9f, 0.0f, 0.85f, 1.0f}};
        if (dynamic_cast<const MoveToNode*>(node))
            return {"MoveTo", {1.0f, 0.64f, 0.0f, 1.0f}};
        if (dynamic_cast<const Sequencer*>(node))
            return {"Sequencer", {0.0f, 0.4f, 0.4f, 1.0f}};
        if (dynamic_cast<const LogicNode*>(node))
            return {"Logic", {0.0f, 0.0f, 0.6f, 1.0f}};
        if (dynamic_cast<const EntryNode*>(node))
            return {"Entry", {0.4f, 0.4f, 0.0f, 1.0f}};
        // One step out of 255 in each channel, alpha included, so the row's background is all but
        // invisible. A null node ends here too, since each cast above gives null for it.
        constexpr float dim = 1.0f / 255.0f;
        return {"Unknown", {dim, dim, dim, dim}};
    }

    // The pins' owner and the callbacks hold this object's address, so it must stay where it was
    // constructed: a copied or moved node would have pins that act on the old one.
    BTNode::BTNode(NodeGraph* owningGraph, BehaviorNode* behaviorNode) : node(behaviorNode), graph(owningGraph)
    {
        inputPin.kind = Pin::Input;
        inputPin.owner = this;
        outputPin.kind = Pin::Output;
        outputPin.owner = this;

        outputPin.onLink = [this](Pin* other)
        {
            if (other != nullptr && other->kind == Pin::Input)
                LinkChild(*this, other);
        };
        outputPin.onUnlink = [this](Pin* other)
        {
            if (other != nullptr)
                UnlinkChild(*this, other);
        };
        // The link was drawn from child to parent, so the roles are swapped: the other pin's node
        // is the parent and this node the child. The node's own output is refused, as it would
        // make the node its own parent.
        inputPin.onLink = [this](Pin* other)
        {
            if (other != nullptr && other->kind == Pin::Output && other != output)
                if (BTNode* parent = OwnerOf(other))
                    LinkChild(*parent, input);
            // Done even when nothing was linked: DrawBar leaves a dragging pin as it is, so
            // without this the bar would stay in the drag and never report hovering again.
            input->state = Pin::Idle;
            output->state = Pin::Idle;
        };
        BuildSections();
    }

    bool BTNode::IsEntry() const
    {
        return dynamic_cast<const EntryNode*>(node) != nullptr;
    }

    bool BTNode::IsComposite() const
    {
        return dynamic_cast<const CompositeNode*>(node) != nullptr;
    }

    // -2 means "no node". It differs from -1, which LinkChild stores as the Parent of the root.
    std::int64_t BTNode::TreeIndex() const
    {
        if (node == nullptr || node->OwnerTree == nullptr)
            return -2;
        return node->OwnerTree->IndexOf(node);
    }

    // BoxSize reserves the height of one bar per pin, so this has to agree with the pins GetPins
    // lists.
    int BTNode::GetPinCount() const
    {
        return IsComposite() ? 2 : 1;
    }

    // AcceptPin's index counts in this list: for a composite 0 is the input and 1 the output, but
    // for the entry 0 is the output.
    std::vector<EditorNode::Pin*> BTNode::GetPins()
    {
        if (IsEntry())
            return {output};
        if (IsComposite())
            return {input, output};
        return {input};
    }

    // A drag starts just from a pin that DrawBar last found under the mouse. The dragging state
    // then lasts until a link attempt sets the pin back to idle.
    bool BTNode::AcceptPin(int index)
    {
        const std::vector<Pin*> pins = GetPins();
        if (index < 0 || index >= static_cast<int>(pins.size()) || pins[index]->state != Pin::Hovered)
            return false;
        pins[index]->state = Pin::Dragging;
        return true;
    }

    glm::vec2 BTNode::GetPosition() const
    {
        return node != nullptr ? node->Position : glm::vec2(0.0f);
    }

    // The position is kept in the behaviour node itself, so moving the box changes the tree's
    // data.
    void BTNode::SetPosition(glm::vec2 position)
    {
        if (node != nullptr)
            node->Position = position;
    }

    // The order (decorators, services, then the node itself) is what Sections compares against and
    // the order Draw stacks the rows in. The rows hold plain pointers into the node's vectors and
    // dangle once those reallocate.
    void BTNode::BuildSections()
    {
        sections.clear();
        if (node == nullptr)
            return;
        for (Decorator& decorator : node->Decorators)
            sections.push_back(std::make_shared<SubSection>(SubSection{&decorator, nullptr, nullptr}));
        for (Service& service : node->Services)
            sections.push_back(std::make_shared<SubSection>(SubSection{nullptr, &service, nullptr}));
        sections.push_back(std::make_shared<SubSection>(SubSection{nullptr, nullptr, node}));
    }

    const std::vector<std::shared_ptr<BTNode::SubSection>>& BTNode::Sections()
    {
        // Rows point into the node's vectors, so they are rebuilt whenever those may have moved.
        const std::size_t expected = node == nullptr ? 0 : node->Decorators.size() + node->Services.size() + 1;
        // Two decorators and one service expect 2 + 1 + 1 = 4 rows; another count means something
        // was added or removed.
        bool stale = sections.size() != expected;
        if (!stale && node != nullptr)
        {
            // The count can match although the vectors have moved or had an element replaced, so
            // the addresses are compared as well. Indexing is in range because the sizes were
            // found equal first.
            std::size_t row = 0;
            for (Decorator& decorator : node->Decorators)
                stale = stale || sections[row++]->decorator != &decorator;
            for (Service& service : node->Services)
                stale = stale || sections[row++]->service != &service;
        }
        if (stale)
            BuildSections();
        return sections;
    }

    // The rows with a gap above and below get at least the minimum height, and the bars are added
    // after that. With rows of 40 in total, a gap of 5, a minimum of 30 and bars of 10, a
    // composite is max(30, 50) + 2 * 15 = 80 high.
    glm::vec2 BTNode::BoxSize()
    {
        float width = Width;
        float rows = 0.0f;
        for (const auto& section : Sections())
        {
            const glm::vec2 size = section->Size();
            width = std::max(width, size.x);
            rows += size.y;
        }
        float height = std::max(Height, topGap + rows + topGap);
        height += static_cast<float>(GetPinCount()) * (BarHeight + topGap);
        return {width, height};
    }

    void BTNode::DrawBar(const char* id, Pin& pin, glm::vec2 topLeft, bool& hovered)
    {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 min(topLeft.x, topLeft.y);
        const ImVec2 max(topLeft.x + Width, topLeft.y + BarHeight);
        draw->AddRectFilled(min, max, Colour(0.1f, 0.1f, 0.1f), Rounding);
        ImGui::SetCursorScreenPos(min);
        ImGui::InvisibleButton(id, ImVec2(Width, BarHeight));
        // Set before the early return below, so the anchor follows the box during a drag too.
        pin.anchor = {topLeft.x + Width * 0.5f, topLeft.y + BarHeight * 0.5f};
        if (pin.state == Pin::Dragging)
        {
            // The press that started the link must not hold the button: the drag is a link.
            if (ImGui::IsItemActive())
                ImGui::ClearActiveID();
            hovered = false;
            return;
        }
        hovered = ImGui::IsItemHovered();
        // Overwrites the state on each draw, which is why a drag has to return before this line.
        pin.state = hovered ? Pin::Hovered : Pin::Idle;
    }

    void BTNode::Draw(glm::vec2 pan, float)
    {
        clicked = false;
        dragging = false;
        if (node == nullptr)
            return;
        // A copy of the list: its shared pointers keep these rows alive even if BoxSize's call to
        // Sections rebuilds the member.
        const std::vector<std::shared_ptr<SubSection>> rows = Sections();
        const glm::vec2 size = BoxSize();
        const glm::vec2 a = node->Position + pan;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImU32 white = Colour(1.0f, 1.0f, 1.0f);

        const float shade = selected ? 0.35f : 0.25f;
        draw->AddRectFilled(ImVec2(a.x - margin, a.y), ImVec2(a.x + size.x + margin, a.y + size.y),
                            Colour(shade, shade, shade), Rounding);
        ImGui::SetCursorScreenPos(ImVec2(a.x, a.y));
        // The bars are drawn over the box later: the box lets them take the mouse.
        clicked = ImGui::InvisibleButton("Base", ImVec2(size.x, size.y), ImGuiButtonFlags_AllowItemOverlap);
        ImGui::SetItemAllowOverlap();
        // True once a press that began on the box has moved past ImGui's drag threshold; a plain
        // click leaves it false.
        dragging = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
                   ImGui::IsMouseDragging(ImGuiMouseButton_Left);

        // The top of the next thing to draw. The entry has no input bar, so its rows start higher.
        float y = a.y;
        if (!IsEntry())
        {
            DrawBar("Input", *input, a, inputHovered);
            y += BarHeight;
        }
        y += topGap;

        const Kind kind = KindOf(node);
        for (const auto& section : rows)
        {
            const glm::vec2 rowSize = section->Size();
            std::string text;
            ImU32 background;
            if (section->decorator != nullptr)
            {
                text = "Decorator: " + section->decorator->Name;
                background = Colour(0.3f, 0.0f, 0.0f);
            }
            else if (section->service != nullptr)
            {
                text = "Service: " + section->service->Name;
                background = Colour(0.0f, 0.7f, 0.0f);
            }
            else
            {
                text = std::string(kind.title) + ": " + node->Name;
                background = Colour(kind.colour);
            }
            draw->AddRectFilled(ImVec2(a.x, y), ImVec2(a.x + rowSize.x, y + rowSize.y), background, Rounding);
            draw->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(a.x, y), white, text.c_str(), nullptr,
                          rowSize.x);
            y += rowSize.y + spacing;
        }

        // Placed from the bottom of the box, not from y, so it sits on the lower edge even when
        // the minimum height leaves space under the rows.
        if (IsComposite() || IsEntry())
            DrawBar("Output", *output, {a.x, a.y + size.y - BarHeight}, outputHovered);

        draw->AddCircleFilled(ImVec2(a.x, a.y), PriorityRadius,
                              Colour(100.0f / 255.0f, 100.0f / 255.0f, 100.0f / 255.0f));
        const std::string priority = std::to_string(node->Priority);
        draw->AddText(ImVec2(a.x - 8.0f, a.y - 8.0f), white, priority.c_str());
    }

    // Call it once the graph holds the boxes of all the tree's nodes: a child without a box is
    // skipped silently. It adds pin links without clearing earlier ones, and leaves Children,
    // Entry and Parent alone.
    void BTNode::RebuildLinks()
    {
        if (graph == nullptr || node == nullptr || node->OwnerTree == nullptr)
            return;
        const BehaviorTree& tree = *node->OwnerTree;
        const auto linkTo = [&](std::int64_t index)
        {
            const BehaviorNode* child = tree.NodeAt(index);
            if (child == nullptr)
                return;
            for (const auto& other : graph->nodes)
            {
                auto* target = dynamic_cast<BTNode*>(other.get());
                if (target != nullptr && target->node == child)
                {
                    Pin::Link(output, target->input);
                    return;
                }
            }
        };
        if (const auto* composite = dynamic_cast<const CompositeNode*>(node))
            for (const std::int64_t child : composite->Children)
                linkTo(child);
        else if (const auto* entry = dynamic_cast<const EntryNode*>(node))
            linkTo(entry->Entry);
    }

    // Both drag directions end here, with the parent's node first. The checks come before any
    // change, so a refused link leaves the pins' links and the tree as they were.
    void BTNode::LinkChild(BTNode& parent, Pin* childPin)
    {
        if (childPin == nullptr || childPin == parent.input)
            return;
        const BTNode* child = OwnerOf(childPin);
        const std::int64_t index = child != nullptr ? child->TreeIndex() : -2;
        if (index < 0)
            return; // not a node of the tree: nothing could record the link
        // The game runs a tree: a link that would make a loop or a second parent is not made.
        if (const BehaviorTree* tree = child->node->OwnerTree)
            if (const std::string fault = tree->LinkFault(parent.TreeIndex(), index); !fault.empty())
            {
                LogWarning("Link refused: %s (a node has one parent; Ctrl+click a link to cut it)", fault.c_str());
                parent.input->state = Pin::Idle;
                parent.output->state = Pin::Idle;
                return;
            }

        if (auto* entry = dynamic_cast<EntryNode*>(parent.node))
        {
            // The entry names one node: the line to the one it named before goes with it.
            for (Pin* old : std::vector<Pin*>(parent.output->links))
            {
                // The loop walks a copy because unlinking changes the list itself. The cut is made
                // from both ends, as in UnlinkChild.
                Pin::Unlink(parent.output, old);
                Pin::Unlink(old, parent.output);
            }
            Pin::Link(parent.output, childPin);
            entry->Entry = index;
            child->node->Parent = -1; // the root: its parent is the entry, no node
        }
        else if (auto* composite = dynamic_cast<CompositeNode*>(parent.node))
        {
            Pin::Link(parent.output, childPin);
            // A new child goes last, and one already listed is not added again: linking 7 to {2,
            // 5} gives {2, 5, 7}, linking 5 leaves it unchanged.
            if (std::find(composite->Children.begin(), composite->Children.end(), index) == composite->Children.end())
                composite->Children.push_back(index);
            child->node->Parent = parent.TreeIndex();
        }
        parent.input->state = Pin::Idle;
        parent.output->state = Pin::Idle;
    }

    // Undoes LinkChild: the parent's record of the child, the pin links in both directions and the
    // child's Parent all go together, since leaving one behind would make the graph and the tree
    // disagree.
    void BTNode::UnlinkChild(BTNode& parent, Pin* childPin)
    {
        if (childPin == nullptr)
            return;
        const BTNode* child = OwnerOf(childPin);
        const std::int64_t index = child != nullptr ? child->TreeIndex() : -2;
        if (auto* composite = dynamic_cast<CompositeNode*>(parent.node))
            std::erase(composite->Children, index);
        else if (auto* entry = dynamic_cast<EntryNode*>(parent.node))
            entry->Entry = -2;
        Pin::Unlink(parent.output, childPin);
        Pin::Unlink(childPin, parent.output);
        // The child stays in the tree without a parent: -2 is what the properties panel shows as
        // "none", where -1 would mark it as the root.
        if (child != nullptr && child->node != nullptr && child->node->OwnerTree != nullptr)
            if (BehaviorNode* named = child->node->OwnerTree->NodeAt(index))
                named->Parent = -2;
    }
} // namespace EDITOR
