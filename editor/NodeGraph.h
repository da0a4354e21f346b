#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

class BehaviorNode;

namespace EDITOR
{
    // A box on the node graph's canvas. The graph knows nodes only through this interface; a node
    // draws itself at its position plus the graph's pan and reports what the mouse did to it.
    class EditorNode
    {
    public:
        // A place where link lines attach. Both ends of a link list each other.
        struct Pin
        {
            enum Kind
            {
                Input = 0,
                Output = 1,
            };
            enum State
            {
                Idle = 0,
                Hovered = 1,  // its bar was hovered this frame
                Dragging = 2, // a link is being dragged from it
            };

            int kind = Input;
            int state = Idle;
            EditorNode* owner = nullptr;
            // Called with the other pin when a link is dropped on this pin.
            std::function<void(Pin*)> onLink;
            // Called with the other pin when the link between them is cut.
            std::function<void(Pin*)> onUnlink;
            std::vector<Pin*> links;
            glm::vec2 anchor{0.0f, 0.0f}; // screen position, set while the node draws

            // Removes every occurrence of b from a's links, keeping the order of the rest.
            static void Unlink(Pin* a, Pin* b);
            // Links a and b both ways, at most once.
            static void Link(Pin* a, Pin* b);
        };

        EditorNode() = default;
        EditorNode(const EditorNode&) = delete;
        EditorNode& operator=(const EditorNode&) = delete;
        virtual ~EditorNode() = default;

        virtual void Draw(glm::vec2 pan, float zoom) = 0;
        virtual glm::vec2 GetSize() const = 0;
        virtual float GetRounding() const = 0;
        // Its box was pressed this frame.
        virtual bool IsClicked() const = 0;
        virtual void Select() = 0;
        virtual void Deselect() = 0;
        // When that pin is hovered, marks it as the source of a link being dragged and says so.
        virtual bool AcceptPin(int index) = 0;
        virtual glm::vec2 GetPosition() const = 0;
        virtual void SetPosition(glm::vec2 position) = 0;
        virtual int GetPinCount() const = 0;
        // GetPinCount pins.
        virtual std::vector<Pin*> GetPins() = 0;
        // Links its pins from the data it shows.
        virtual void RebuildLinks() = 0;
        // Its box is being dragged this frame.
        virtual bool IsDragging() const = 0;
    };

    // An immediate-mode canvas of nodes and links, drawn every frame into the current ImGui window.
    // A node's screen position is its position plus `pan`; the window's own position takes no part,
    // and boxes are always drawn at scale 1 (zoom changes only the grid and the speed of dragging).
    //
    // Mouse and keys: drag a node's box to move it; drag from a pin onto another node's pin to link
    // them (either end first); Ctrl+click within 10 pixels of a link to cut it; Delete removes the
    // selected node; the arrows or W, A, S, D nudge it by 10; G held or a middle drag pans; the wheel
    // zooms between 1 and 2. Keys act only while the graph's window has focus and no text field is
    // being edited.
    class NodeGraph
    {
    public:
        NodeGraph() = default;
        // Nodes and pins point back at the graph and at each other.
        NodeGraph(const NodeGraph&) = delete;
        NodeGraph& operator=(const NodeGraph&) = delete;

        // A graph node for a behaviour node, appended to `nodes`; its index.
        int AddNode(BehaviorNode* node);
        // Draws and handles one frame.
        void Draw();
        // Tells `onDelete`, unlinks the node's pins and drops it; the selection is cleared. The
        // behaviour tree's entry node and indices outside the list are not deleted.
        void DeleteNode(int index);
        // Drops every node, the selection and a link being dragged; the view (pan, zoom) stays.
        void Clear();
        // The selected node, or null when nothing (or nothing valid) is selected.
        EditorNode* Selected() const;

        float GridStep() const { return zoom * GridSpacing; }
        // Where the grid's lines cross one axis of a window spanning [low, high): pan modulo the
        // step plus whole steps, at most MaxGridLines.
        static std::vector<float> GridLines(float pan, float step, float low, float high);

        static constexpr float GridSpacing = 128.0f;
        static constexpr float MinZoom = 1.0f;
        static constexpr float MaxZoom = 2.0f;
        static constexpr float NudgeStep = 10.0f;
        static constexpr float LinkThickness = 10.0f;
        // A Ctrl+click this close to a link (in pixels) cuts it.
        static constexpr float CutDistance = 10.0f;
        static constexpr int MaxGridLines = 1000;

        float zoom = 1.0f; // 1 to 2
        glm::vec2 pan{0.0f, 0.0f};
        std::vector<std::shared_ptr<EditorNode>> nodes; // drawing order; a node's index is its place here
        int selected = -1;
        EditorNode::Pin* draggedPin = nullptr;
        // After a link is made or cut, after a node is nudged and when a drag that moved a node ends.
        std::function<void()> onChange;
        // Before a node is removed.
        std::function<void(std::shared_ptr<EditorNode>)> onDelete;
        // Kept by the tree editor's "Options" popup.
        bool optionsOpen = false;

    private:
        void DrawGrid() const;
        void HandleLinking(EditorNode& node);
        void DrawLinks() const;
        void HandleInput();
        void Changed() const;

        bool draggedNode = false; // a node moved under the mouse since the button went down
    };
} // namespace EDITOR
