/*
 * Shows one behaviour tree asset as boxes on a node graph and edits the asset in place. LoadTree
 * takes the tree by name and fills the graph; after that the graph reports back through two
 * callbacks, so a box deleted there also leaves the tree. Adding runs the other way: CreateNode
 * appends to the tree, then OnNodeAdded builds a box for the tree's last node. Drawing, saving and
 * copying renumber the priorities before they use the tree. A failed load leaves the tree null and
 * the window open with only a message in it.
 */
#include "editor/BehaviorTreeEditor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>

#include <glm/common.hpp>
#include <imgui.h>

#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "ai/MoveToNode.h"
#include "assets/AssetManager.h"
#include "debug/ImGuiRecovery.h"
#include "editor/BTNode.h"
#include "editor/Editor.h"
#include "editor/TypedAsset.h"
#include "engine/LogSystem.h"
#include "engine/reflection/Database.h"

namespace EDITOR
{
    namespace
    {
        // ImGui finds a popup by an id made from this text, so opening, asking and drawing must
        // all use the same one.
        constexpr const char* OptionsPopup = "Options";

        // Builds a T in memory the caller provides and returns it as its base. The storage must be
        // large enough and aligned for T, and nothing here frees it.
        template <class T> BehaviorNode* Construct(void* storage)
        {
            return new (storage) T();
        }

        // The kinds "Add Node" offers, in menu order, and how each is built in storage that the
        // asset manager holds.
        struct Factory
        {
            // Serves as the menu text and as the name looked up in the reflection database, so it
            // must match the registered type name exactly.
            const char* kind;
            BehaviorNode* (*construct)(void*);
        };
        // A new kind needs a row here and a registered type as well: the constructor comes from
        // this table, the size, alignment and id from reflection.
        constexpr Factory factories[] = {
            {"Selector", &Construct<Selector>},     {"Sequencer", &Construct<Sequencer>},
            {"LogicNode", &Construct<LogicNode>},   {"WaitNode", &Construct<WaitNode>},
            {"MoveToNode", &Construct<MoveToNode>}, {"Parallel", &Construct<Parallel>},
        };

        // Null while no editor is active, so callers test the result before they record a path.
        EditorPreferences* Preferences()
        {
            Editor* editor = Editor::Active();
            return editor == nullptr ? nullptr : &editor->preferences;
        }
    } // namespace

    BehaviorTreeEditor::BehaviorTreeEditor(const std::string& path) : EditorWindow(path, true)
    {
        if (EditorPreferences* preferences = Preferences())
            preferences->AddOpenAsset(name);
        // Both callbacks capture this; the graph that holds them is a member, so they go when the
        // window goes.
        graph.onChange = [this] { MarkEdited(); };
        graph.onDelete = [this](std::shared_ptr<EditorNode> node) { OnNodeDeleted(node); };
        TakeFileAsItIsNow(name);
        LoadTree();
    }

    void BehaviorTreeEditor::LoadTree()
    {
        // Emptied before the lookup, so that a failed load leaves no boxes pointing at the nodes
        // of an earlier tree.
        graph.Clear();
        // Another kind of asset under this name is no tree to draw or write.
        tree = FindTypedAsset<BehaviorTree>(name);
        if (tree == nullptr)
        {
            LogError("The behaviour tree %s could not be loaded", name.c_str());
            return;
        }
        tree->Init();

        // The entry node is a member of the tree and not an element of Nodes, so it gets its box
        // separately.
        graph.AddNode(&tree->Entry);
        for (BehaviorNode* node : tree->Nodes)
            if (node != nullptr)
                graph.AddNode(node);
        // A link joins the pins of two boxes, so links are built only after the last box exists.
        for (const auto& node : graph.nodes)
            node->RebuildLinks();
    }

    void BehaviorTreeEditor::Reloaded()
    {
        // The boxes show the nodes of the tree that was there; the reloaded tree has nodes of its own.
        menuOpenedAt.reset();
        // The fitted flag keeps its value, so a view that was centred once is not centred again.
        LoadTree();
    }

    void BehaviorTreeEditor::DoDraw()
    {
        if (tree == nullptr)
        {
            ImGui::TextUnformatted("The behaviour tree could not be loaded.");
            return;
        }
        RenumberPriorities();

        const bool visible = ImGui::BeginChild("Graph", ImVec2(0.0f, 0.0f), false,
                                               ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
        if (visible)
        {
            // Taken inside the child region, so restoring to it after an exception leaves the
            // child itself open for EndChild.
            const ImGuiRecovery::Point start = ImGuiRecovery::Save();
            try
            {
                const ImVec2 corner = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
                graphMin = {corner.x, corner.y};
                graphMax = graphMin + glm::vec2(size.x, size.y);
                // A region without area has no useful centre, so the one-time fit waits for a
                // frame with a real size.
                if (!fitted && size.x > 0.0f && size.y > 0.0f)
                {
                    FitGraph({corner.x, corner.y}, {size.x, size.y});
                    fitted = true;
                }
                graph.Draw();
                DrawOptions();
            }
            catch (const std::exception& error)
            {
                LogError("%s: %s", name.c_str(), error.what());
                ImGuiRecovery::RestoreTo(start);
            }
        }
        // ImGui wants EndChild after BeginChild even when that returned false, so it stands
        // outside the test.
        ImGui::EndChild();
    }

    void BehaviorTreeEditor::DrawOptions()
    {
        // Only a right click on the graph itself opens the menu: other windows keep their own.
        if (!graph.optionsOpen && ImGui::IsMouseClicked(ImGuiMouseButton_Right) && ImGui::IsWindowHovered())
        {
            ImGui::OpenPopup(OptionsPopup);
            graph.optionsOpen = true;
            const ImVec2 mouse = ImGui::GetMousePos();
            // By the time an item is chosen the mouse has moved into the menu, so OnNodeAdded
            // places the box at this point instead.
            menuOpenedAt = glm::vec2(mouse.x, mouse.y);
        }
        // Asked of ImGui at each draw, so the flag drops by itself once a choice or a click
        // elsewhere has closed the popup.
        graph.optionsOpen = ImGui::IsPopupOpen(OptionsPopup);
        if (!ImGui::BeginPopup(OptionsPopup))
            return;
        if (ImGui::BeginMenu("Add Node"))
        {
            for (const Factory& factory : factories)
                if (ImGui::MenuItem(factory.kind))
                    CreateNode(factory.kind);
            ImGui::EndMenu();
        }
        ImGui::EndPopup();
    }

    // Tests the type, the factory and the tree before anything is allocated, so each of these
    // failures returns false with the tree unchanged.
    bool BehaviorTreeEditor::CreateNode(const std::string& kind)
    {
        const Factory* factory = nullptr;
        for (const Factory& candidate : factories)
            if (kind == candidate.kind)
                factory = &candidate;
        const Reflection::TypeInfo* type = nullptr;
        // An unknown name throws; caught here, it becomes the null test below and so a log line
        // and a false result.
        try
        {
            type = &Reflection::Database::GetTypeByName(kind);
        }
        catch (const Reflection::TypeNotFound&)
        {
        }
        if (type == nullptr)
        {
            LogError("Reflected Type (\"%s\") Not Found", kind.c_str());
            return false;
        }
        if (factory == nullptr)
        {
            LogError("%s is not a kind of node the editor adds", kind.c_str());
            return false;
        }
        if (tree == nullptr)
            return false;

        AssetManager& assets = AssetManager::Get();
        // The alignment asked for is at least 8: a type aligned to 4 asks for 8, one aligned to 16
        // asks for 16.
        void* storage =
            assets.Allocate("0Node", type->size, std::max<std::uint64_t>(8, type->alignment), AssetType::Preset, true);
        BehaviorNode* node = factory->construct(storage);
        // Comes after construction, so storage whose constructor threw is not reported as built.
        assets.SetBuilt(storage, type->id);
        node->Name = "NewNode";
        // Must go at the end of the list, as OnNodeAdded takes the new node from there.
        tree->Nodes.push_back(node);
        node->OwnerTree = tree;
        OnNodeAdded();
        return true;
    }

    void BehaviorTreeEditor::FitGraph(glm::vec2 corner, glm::vec2 size)
    {
        if (graph.nodes.empty())
            return;
        // The corners start inside out, so the first box replaces both.
        glm::vec2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
        for (const auto& node : graph.nodes)
        {
            const glm::vec2 at = node->GetPosition();
            auto* box = dynamic_cast<BTNode*>(node.get());
            // BoxSize grows with a box's rows while GetSize stays at 256 by 128, which would cut
            // off tall boxes.
            const glm::vec2 extent = box != nullptr ? box->BoxSize() : node->GetSize();
            const float margin = box != nullptr ? box->margin : 0.0f;
            // The priority disc reaches past the box's top left corner.
            low = glm::min(low, at - glm::vec2(std::max(margin, BTNode::PriorityRadius), BTNode::PriorityRadius));
            high = glm::max(high, at + glm::vec2(extent.x + margin, extent.y));
        }
        // An infinite bound would make the pan infinite too, so the old pan stays.
        if (!std::isfinite(low.x) || !std::isfinite(low.y) || !std::isfinite(high.x) || !std::isfinite(high.y))
            return;
        constexpr float border = 20.0f;
        const glm::vec2 span = high - low;
        // A box appears at its position plus the pan. With corner 300, size 1000, low -100 and
        // span 600, 640 fits and the pan is 300 + 200 + 100 = 600: the left edge lands at 500,
        // with 200 free on both sides. A span of 980 needs 1020, so the pan becomes 420 and the
        // edge lands at 320, just inside the border.
        for (int axis = 0; axis < 2; ++axis)
            graph.pan[axis] = span[axis] + 2.0f * border <= size[axis]
                                  ? corner[axis] + (size[axis] - span[axis]) * 0.5f - low[axis]
                                  : corner[axis] + border - low[axis];
    }

    void BehaviorTreeEditor::OnNodeAdded()
    {
        if (tree == nullptr || tree->Nodes.empty())
            return;
        BehaviorNode* node = tree->Nodes.back();
        graph.AddNode(node);
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        glm::vec2 at = menuOpenedAt.value_or(glm::vec2(mouse.x, mouse.y));
        // The whole box (and its priority disc) inside the graph: never behind the pane beside it.
        if (graphMax.x > graphMin.x && graphMax.y > graphMin.y)
        {
            const glm::vec2 size = graph.nodes.back()->GetSize();
            const glm::vec2 low = graphMin + glm::vec2(BTNode::PriorityRadius);
            const glm::vec2 high = graphMax - size - glm::vec2(10.0f);
            // The lower bound is applied last and wins in a small graph: 216 pixels from 0 give
            // high 216 - 256 - 10 = -50 and low 16, so the box starts at 16.
            at = glm::max(low, glm::min(at, high));
        }
        // Converts from screen pixels to the graph's own coordinates, to which drawing adds the
        // pan again.
        node->Position = at - graph.pan;
        MarkEdited();
    }

    void BehaviorTreeEditor::OnNodeDeleted(const std::shared_ptr<EditorNode>& node)
    {
        const auto* shown = dynamic_cast<const BTNode*>(node.get());
        if (tree == nullptr || shown == nullptr)
            return;
        // Negative for the entry node too, so its deletion never reaches RemoveNode.
        const std::int64_t index = tree->IndexOf(shown->node);
        if (index < 0)
            return; // not in the tree: the file does not change
        tree->RemoveNode(index);
        MarkEdited();
    }

    // Compares node pointers, since a box's place differs from the tree index: the entry box is
    // added first.
    int BehaviorTreeEditor::GraphIndexOf(const BehaviorNode* node) const
    {
        for (std::size_t i = 0; i < graph.nodes.size(); ++i)
            if (const auto* box = dynamic_cast<const BTNode*>(graph.nodes[i].get()); box != nullptr && box->node == node)
                return static_cast<int>(i);
        return -1;
    }

    void BehaviorTreeEditor::DeleteNodeAt(std::int64_t index)
    {
        if (tree == nullptr)
            return;
        BehaviorNode* node = tree->NodeAt(index);
        if (node == nullptr)
            return;
        // Only one branch may remove the node: after the first removal the index could name the
        // node that moved up.
        if (const int shown = GraphIndexOf(node); shown >= 0)
            graph.DeleteNode(shown); // tells OnNodeDeleted, which removes and renumbers
        else
        {
            tree->RemoveNode(index);
            MarkEdited();
        }
    }

    void BehaviorTreeEditor::UnlinkChildAt(BehaviorNode* parent, std::size_t place)
    {
        auto* composite = dynamic_cast<CompositeNode*>(parent);
        if (tree == nullptr || composite == nullptr || place >= composite->Children.size())
            return;
        const std::int64_t child = composite->Children[place];
        const int parentBox = GraphIndexOf(parent);
        const int childBox = GraphIndexOf(tree->NodeAt(child));
        if (parentBox >= 0 && childBox >= 0)
        {
            // The cast needs no test, as GraphIndexOf returns only places that hold a BTNode.
            auto& from = static_cast<BTNode&>(*graph.nodes[static_cast<std::size_t>(parentBox)]);
            BTNode::UnlinkChild(from, static_cast<BTNode&>(*graph.nodes[static_cast<std::size_t>(childBox)]).input);
        }
        else // an index that names no node has no line to cut
            composite->Children.erase(composite->Children.begin() + static_cast<std::ptrdiff_t>(place));
        MarkEdited();
    }

    std::int64_t BehaviorTreeEditor::GetSelectedNodeIndex() const
    {
        const auto* shown = dynamic_cast<const BTNode*>(graph.Selected());
        if (shown == nullptr || tree == nullptr)
            return -1;
        return tree->IndexOf(shown->node);
    }

    void BehaviorTreeEditor::RenumberPriorities()
    {
        // An entry index that names no node leaves the priorities as they are.
        if (BehaviorNode* first = tree != nullptr ? tree->NodeAt(tree->Entry.Entry) : nullptr)
        {
            std::uint64_t counter = 0;
            tree->AssignPriorities(first, counter);
        }
    }

    void BehaviorTreeEditor::DoSave()
    {
        if (tree == nullptr)
            throw std::runtime_error("the behaviour tree is not loaded");
        RenumberPriorities();
        if (!AssetManager::Get().SaveAsset("BehaviorTree", name, tree))
            throw std::runtime_error("the behaviour tree was not written");
    }

    std::string BehaviorTreeEditor::DocumentText()
    {
        RenumberPriorities();
        return tree == nullptr ? std::string() : AssetManager::Get().DocumentText("BehaviorTree", name, tree);
    }

    void BehaviorTreeEditor::Revert()
    {
        if (tree != nullptr)
            RevertAssetToFile(name);
    }

    std::shared_ptr<DocumentCopy> BehaviorTreeEditor::CopyDocument()
    {
        RenumberPriorities();
        return CopyAssetDocument("BehaviorTree", name, tree);
    }

    void BehaviorTreeEditor::RestoreDocument(const DocumentCopy& copy)
    {
        // Reloaded must follow, because the boxes still hold pointers into the tree that stood
        // before.
        PutAssetBack(name, copy);
        Reloaded();
    }

    void BehaviorTreeEditor::OnClose()
    {
        if (EditorPreferences* preferences = Preferences())
            preferences->RemoveOpenAsset(name);
    }
} // namespace EDITOR
