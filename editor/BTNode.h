#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "editor/NodeGraph.h"

struct Decorator;
struct Service;

namespace EDITOR
{
    // A behaviour node on the graph: a box with one row per decorator, one per service and one
    // for the node itself, an input bar on top (except for the entry node) and an output bar at
    // the bottom for composites and the entry node. Linking its pins edits the tree at once:
    // whichever end a link is dragged from, the node with the output pin becomes the parent.
    class BTNode : public EditorNode
    {
    public:
        // One row of the box: exactly one of the three pointers is set.
        struct SubSection
        {
            Decorator* decorator = nullptr;
            Service* service = nullptr;
            BehaviorNode* node = nullptr;
            float width = 256.0f;

            // The text shown after the row's prefix.
            const std::string& Label() const;
            // Width by the label wrapped at half the width (one line when it is empty).
            glm::vec2 Size() const;
        };

        // The title and colour of a node's kind (the entry node included).
        struct Kind
        {
            const char* title;
            glm::vec4 colour;
        };
        static Kind KindOf(const BehaviorNode* node);

        BTNode(NodeGraph* graph, BehaviorNode* node);

        void Draw(glm::vec2 pan, float zoom) override;
        glm::vec2 GetSize() const override { return {Width, Height}; }
        float GetRounding() const override { return Rounding; }
        bool IsClicked() const override { return clicked; }
        void Select() override { selected = true; }
        void Deselect() override { selected = false; }
        bool AcceptPin(int index) override;
        glm::vec2 GetPosition() const override;
        void SetPosition(glm::vec2 position) override;
        int GetPinCount() const override;
        std::vector<Pin*> GetPins() override;
        void RebuildLinks() override;
        bool IsDragging() const override { return dragging; }

        // The node's index in its tree: its place in "Nodes", -1 for the entry node, -2 when it is
        // in neither.
        std::int64_t TreeIndex() const;
        bool IsEntry() const;
        bool IsComposite() const;
        // The rows, rebuilt when the number of decorators or services changed.
        const std::vector<std::shared_ptr<SubSection>>& Sections();
        // The box's size as last drawn: at least GetSize, taller with its rows and pins.
        glm::vec2 BoxSize();

        // Makes the node that owns `childPin` (an input) a child of `parent`.
        static void LinkChild(BTNode& parent, Pin* childPin);
        // Drops the node that owns `childPin` from `parent`'s children.
        static void UnlinkChild(BTNode& parent, Pin* childPin);

        static constexpr float Width = 256.0f;
        static constexpr float Height = 128.0f;
        static constexpr float Rounding = 5.0f;
        static constexpr float BarHeight = Height / 3.0f;
        static constexpr float PriorityRadius = 16.0f;

        BehaviorNode* node = nullptr; // owned by the tree
        bool selected = false;
        bool clicked = false;
        bool inputHovered = false;
        bool outputHovered = false;
        bool dragging = false;
        float topGap = 10.0f;  // above the rows; also added per pin to the height
        float spacing = 10.0f; // between rows
        float margin = 10.0f;  // left and right of the box
        Pin inputPin;
        Pin outputPin;
        Pin* input = &inputPin;
        Pin* output = &outputPin;
        NodeGraph* graph = nullptr;
        std::vector<std::shared_ptr<SubSection>> sections;

    private:
        void BuildSections();
        // The bar's invisible button and what it means for the pin.
        void DrawBar(const char* id, Pin& pin, glm::vec2 topLeft, bool& hovered);
    };
} // namespace EDITOR
