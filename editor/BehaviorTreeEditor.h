#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/EditorWindow.h"
#include "editor/NodeGraph.h"

class BehaviorTree;

namespace EDITOR
{
    // A behaviour-tree asset as a node graph: one box per node, links for the parent-child
    // relations, a right-click "Options" popup that adds nodes. It edits the loaded asset in place
    // (the running game sees the edits) and writes it back to its file on save. Its name is the
    // tree's path; the path is listed in the preferences' open assets while the window is open.
    class BehaviorTreeEditor : public EditorWindow
    {
    public:
        explicit BehaviorTreeEditor(const std::string& path);

        // Renumbers the priorities from the layout, then draws the graph and the popup.
        void DoDraw() override;
        // Throws when the tree was not written.
        void DoSave() override;
        void OnClose() override;
        // The tree is loaded again from its file.
        void Revert() override;
        // The graph is built anew from the reloaded tree; the view keeps its place.
        void Reloaded() override;
        // The tree as its save writes it; put back, the graph shows it as it was.
        std::shared_ptr<DocumentCopy> CopyDocument() override;
        void RestoreDocument(const DocumentCopy& copy) override;
        // The tree as its save would write it; empty when it did not load.
        std::string DocumentText() override;
        std::string DocumentType() const override { return "BehaviorTree"; }
        bool DocumentLoaded() const override { return tree != nullptr; }

        // The selected node's index in the tree: -1 for none or the entry node, -2 when its node is
        // not in the tree's list.
        std::int64_t GetSelectedNodeIndex() const;
        // A graph node for the tree's newest node, placed where the right click opened the menu
        // (under the mouse when no menu was opened), its box kept inside the graph's region; the
        // window turns unsaved.
        void OnNodeAdded();
        // Drops the graph node's behaviour node from the tree; the window turns unsaved.
        void OnNodeDeleted(const std::shared_ptr<EditorNode>& node);
        // What the graph's Delete does to the box of the tree's node at that index (its links go,
        // the indices behind it are renumbered, the window turns unsaved); nothing for no node.
        void DeleteNodeAt(std::int64_t index);
        // What a Ctrl+click on a link does: the child at that place of the composite's list is
        // unlinked (its Parent becomes none) and the window turns unsaved.
        void UnlinkChildAt(BehaviorNode* parent, std::size_t place);
        // Adds a node of a reflected node type ("Selector", "WaitNode", ...) named "NewNode"; false
        // (with an error logged) when the type is not registered.
        bool CreateNode(const std::string& kind);
        // Pans the graph so that every node's box lies inside the view's rectangle (screen pixels),
        // centred; a graph larger than the view shows its top left corner. Inside an ImGui frame.
        void FitGraph(glm::vec2 corner, glm::vec2 size);

        // Owned by the asset manager; null when the asset could not be loaded.
        BehaviorTree* tree = nullptr;
        NodeGraph graph;
        // The first view of the tree shows all of it; later the user's panning stays.
        bool fitted = false;
        // The graph's region as last drawn and where the menu was last opened (screen pixels).
        glm::vec2 graphMin{0.0f, 0.0f}, graphMax{0.0f, 0.0f};
        std::optional<glm::vec2> menuOpenedAt;

    private:
        // Takes the tree asset named after the window and builds a box for each of its nodes.
        void LoadTree();
        // The nodes' priorities follow the layout, renumbered at every draw: a save, a copy (an undo
        // step, a recovery copy) and the check for the saved document renumber them first, so each
        // writes the tree as the next draw leaves it.
        void RenumberPriorities();
        void DrawOptions();
        // The graph's box showing the behaviour node; -1 when none does.
        int GraphIndexOf(const BehaviorNode* node) const;
    };
} // namespace EDITOR
