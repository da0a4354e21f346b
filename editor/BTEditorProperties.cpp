#include "editor/BTEditorProperties.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "debug/FieldEdit.h"
#include "debug/ImGuiRecovery.h"
#include "debug/PropertyInspector.h"
#include "editor/BehaviorTreeEditor.h"
#include "engine/LogSystem.h"
#include "engine/reflection/Database.h"
#include "scripting/Script.h"

namespace EDITOR
{
    namespace
    {
        using Reflection::Database;
        using Reflection::TypeInfo;

        // ImGui 1.86 has no separator text: a label over a separator.
        void SeparatorText(const char* text)
        {
            ImGui::TextUnformatted(text);
            ImGui::Separator();
        }

        // A combo listing the script's tables that have the callbacks; choosing one writes it into
        // `function`.
        void FunctionCombo(const Script* script, const std::vector<std::string>& callbacks, std::string& function,
                           bool* saved)
        {
            if (!ImGui::BeginCombo("##FuncCombo", function.c_str()))
                return;
            for (const std::string& name : BTEditorProperties::FunctionNames(script, callbacks))
                if (ImGui::Selectable(name.c_str(), name == function))
                {
                    function = name;
                    *saved = false;
                }
            ImGui::EndCombo();
        }

        // A decorator's or a service's "Name": true when its edit ended changed (FieldEdit).
        bool TypedName(std::string& name)
        {
            FieldEdit edit(ImGui::GetID("Name"), name);
            ImGui::InputText("Name", &name);
            return edit.End(ImGui::IsItemActive());
        }

        // A node's "Parent" field (and no other of its numbers) is shown, not typed.
        CustomDrawer ParentDrawer()
        {
            return {Reflection::Hashing::TypeHash<std::int64_t>(), &BTEditorProperties::DrawParent, "Parent"};
        }

        // "node 3 ("Walk")", or "node 9 (names no node)".
        std::string DescribeTreeNode(const BehaviorTree& tree, std::int64_t index)
        {
            const BehaviorNode* node = tree.NodeAt(index);
            std::string text = "node " + std::to_string(index);
            return node == nullptr ? text + " (names no node)" : text + " (\"" + node->Name + "\")";
        }

        // The most derived registered node type that accepts the node, walking down from
        // BehaviorNode; the node's address as that type goes to `object`.
        const TypeInfo* MostDerivedNodeType(BehaviorNode* node, void*& object)
        {
            const TypeInfo* found = nullptr;
            const TypeInfo* level = &Database::GetType<BehaviorNode>();
            object = node;
            for (bool deeper = true; deeper;)
            {
                deeper = false;
                for (std::uint64_t childId : level->children)
                {
                    const TypeInfo& child = Database::GetType(childId);
                    void* cast = child.castFromParent ? child.castFromParent(object) : nullptr;
                    if (cast == nullptr)
                        continue;
                    found = level = &child;
                    object = cast;
                    deeper = true;
                    break;
                }
            }
            return found;
        }
    } // namespace

    BTEditorProperties::BTEditorProperties(const std::shared_ptr<BehaviorTreeEditor>& editor)
        : EditorWindow(NamePrefix + (editor != nullptr ? editor->name : std::string()), true), treeEditor(editor)
    {
    }

    std::vector<std::string> BTEditorProperties::FunctionNames(const Script* script,
                                                               const std::vector<std::string>& callbacks)
    {
        std::vector<std::string> names;
        if (script == nullptr)
            return names;
        // Data (a table of posts) and the script's class table are no node's: they lack the callbacks.
        for (const auto& entry : script->globalTables)
        {
            // Not a structured binding: clang 14 cannot capture one in the lambda.
            const auto& table = entry.second;
            if (table.IsTable() && std::all_of(callbacks.begin(), callbacks.end(),
                                               [&table](const std::string& callback) { return table[callback].IsFunction(); }))
                names.push_back(entry.first);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    void BTEditorProperties::DrawParent(void* value, bool*)
    {
        const std::int64_t parent = *static_cast<const std::int64_t*>(value);
        if (parent == -1)
            ImGui::TextUnformatted("the entry (the root)");
        else if (parent < 0)
            ImGui::TextUnformatted("none");
        else
            ImGui::Text("node %lld", static_cast<long long>(parent));
    }

    void BTEditorProperties::DrawLogicNode(void* value, bool* saved)
    {
        auto* node = static_cast<LogicNode*>(value);
        DrawReflectedProperties(Database::GetType<BehaviorNode>(), static_cast<BehaviorNode*>(node), saved,
                                {ParentDrawer()});
        FunctionCombo(BehaviorSystem::Get().LogicNodesScript, LogicCallbacks, node->LogicName, saved);
    }

    void BTEditorProperties::DrawDecorator(void* value, bool* saved)
    {
        auto* decorator = static_cast<Decorator*>(value);
        FunctionCombo(BehaviorSystem::Get().ConditionsScript, ConditionCallbacks, decorator->FunctionName, saved);
        if (TypedName(decorator->Name))
            *saved = false;
        if (ImGui::Checkbox("AbortOnChange", &decorator->bAbortOnChange))
            *saved = false;
        if (ImGui::Checkbox("IsInverted", &decorator->bIsInverted))
            *saved = false;
    }

    void BTEditorProperties::DrawService(void* value, bool* saved)
    {
        auto* service = static_cast<Service*>(value);
        FunctionCombo(BehaviorSystem::Get().ServicesScript, ServiceCallbacks, service->FunctionName, saved);
        if (TypedName(service->Name))
            *saved = false;
        FieldEdit edit(ImGui::GetID("TickRate"), &service->TickRate, sizeof service->TickRate);
        ImGui::InputFloat("TickRate", &service->TickRate, 0.0f, 0.0f, "%.3f");
        if (edit.End(ImGui::IsItemActive()))
            *saved = false;
    }

    void BTEditorProperties::DoDraw()
    {
        const std::shared_ptr<BehaviorTreeEditor> editor = treeEditor.lock();
        if (editor == nullptr || editor->tree == nullptr)
        {
            ImGui::TextUnformatted("No behaviour tree is open.");
            return;
        }
        const ImGuiRecovery::Point start = ImGuiRecovery::Save();
        try
        {
            DrawContents(*editor);
        }
        catch (const std::exception& error)
        {
            LogError("%s: %s", name.c_str(), error.what());
            ImGuiRecovery::RestoreTo(start);
        }
    }

    void BTEditorProperties::DrawContents(BehaviorTreeEditor& editor)
    {
        // This window shows the tree editor's document: it is unsaved exactly while the tree is,
        // so saving the tree from its own window clears both.
        saved = editor.saved;
        BehaviorTree& tree = *editor.tree;

        // The tree's shape (its nodes, their children, the entry's node) is changed only as the
        // graph changes it, so that the indices stay renumbered and the graph shows the file: the
        // lists here have no "Add", their "X" deletes or unlinks as the graph does, and the indices
        // are shown, not typed.
        CustomDrawers drawers = {
            {Database::GetType<Decorator>().id, &BTEditorProperties::DrawDecorator},
            {Database::GetType<Service>().id, &BTEditorProperties::DrawService},
            {Database::GetType<LogicNode>().id, &BTEditorProperties::DrawLogicNode},
            ParentDrawer(),
            {Reflection::Hashing::TypeHash<std::int64_t>(),
             [&tree](void* value, bool*) {
                 const std::int64_t entry = *static_cast<const std::int64_t*>(value);
                 ImGui::TextUnformatted(entry < 0 ? "none" : DescribeTreeNode(tree, entry).c_str());
             },
             "Entry"},
            {Reflection::Hashing::TypeHash<std::vector<std::int64_t>>(),
             [&editor](void* value, bool*) { DrawChildren(editor, *static_cast<std::vector<std::int64_t>*>(value)); },
             "Children"},
        };
        drawers.push_back({Reflection::Hashing::TypeHash<std::vector<BehaviorNode*>>(),
                           [&editor, &drawers](void*, bool* flag) { DrawNodes(editor, drawers, flag); }, "Nodes"});

        SeparatorText("Tree");
        bool unchanged = true;
        DrawReflectedProperties(Database::GetType<BehaviorTree>(), &tree, &unchanged, drawers);
        ImGui::Spacing();
        SeparatorText("Selected Node");
        ImGui::Spacing();

        const std::int64_t index = editor.GetSelectedNodeIndex();
        if (BehaviorNode* node = tree.NodeAt(index))
            DrawNode(node, drawers, &unchanged);
        if (!unchanged)
        {
            editor.MarkEdited();
            saved = false;
        }
    }

    void BTEditorProperties::DrawNode(BehaviorNode* node, const CustomDrawers& drawers, bool* flag)
    {
        void* object = nullptr;
        if (const TypeInfo* type = MostDerivedNodeType(node, object))
            DrawReflectedProperties(*type, object, flag, drawers);
    }

    void BTEditorProperties::DrawNodes(BehaviorTreeEditor& editor, const CustomDrawers& drawers, bool* flag)
    {
        BehaviorTree& tree = *editor.tree;
        // Each row is keyed by its node, not its place: a row never takes over the state (an open
        // node, a field being typed) of the node that stood there before a deletion renumbered them.
        for (std::size_t i = 0; i < tree.Nodes.size(); ++i)
        {
            BehaviorNode* node = tree.Nodes[i];
            if (node != nullptr)
                ImGui::PushID(node);
            else
                ImGui::PushID(static_cast<int>(i));
            ImGui::Dummy(ImVec2(0.0f, 0.0f));
            if (node != nullptr && ImGui::Button("X"))
            {
                // The rest of the list is drawn from the next frame on.
                editor.DeleteNodeAt(static_cast<std::int64_t>(i));
                ImGui::PopID();
                return;
            }
            ImGui::SameLine();
            if (ImGui::TreeNode("##Node", "%zu %s", i, node != nullptr ? node->Name.c_str() : "(no node)"))
            {
                if (node != nullptr)
                    DrawNode(node, drawers, flag);
                ImGui::TreePop();
            }
            ImGui::PopID();
        }
    }

    void BTEditorProperties::DrawChildren(BehaviorTreeEditor& editor, std::vector<std::int64_t>& children)
    {
        // The composite that holds the list.
        BehaviorNode* owner = nullptr;
        for (BehaviorNode* node : editor.tree->Nodes)
            if (auto* composite = dynamic_cast<CompositeNode*>(node); composite != nullptr && &composite->Children == &children)
                owner = node;
        // Keyed by the child node (and how many times it came before), not by place.
        std::map<const BehaviorNode*, int> seen;
        for (std::size_t place = 0; place < children.size(); ++place)
        {
            const BehaviorNode* child = editor.tree->NodeAt(children[place]);
            ImGui::PushID(child);
            ImGui::PushID(seen[child]++);
            if (owner != nullptr && ImGui::Button("X"))
            {
                editor.UnlinkChildAt(owner, place);
                ImGui::PopID();
                ImGui::PopID();
                return;
            }
            ImGui::SameLine();
            ImGui::TextUnformatted(DescribeTreeNode(*editor.tree, children[place]).c_str());
            ImGui::PopID();
            ImGui::PopID();
        }
    }

    void BTEditorProperties::DoSave()
    {
        const std::shared_ptr<BehaviorTreeEditor> editor = treeEditor.lock();
        if (editor == nullptr)
            throw std::runtime_error("its tree editor is closed");
        // The tree editor's save was just refused for a changed file: the user decides on a second
        // one. Either way the tree editor has told why.
        if (editor->WaitsForASecondSave())
            throw SaveToldAlready();
        editor->Save();
        if (!editor->saved)
            throw SaveToldAlready();
    }

    std::string BTEditorProperties::DocumentName() const
    {
        const std::shared_ptr<BehaviorTreeEditor> editor = treeEditor.lock();
        return editor != nullptr ? editor->DocumentName() : EditorWindow::DocumentName();
    }

    std::string BTEditorProperties::ReadFault() const
    {
        const std::shared_ptr<BehaviorTreeEditor> editor = treeEditor.lock();
        return editor != nullptr ? editor->ReadFault() : std::string();
    }
} // namespace EDITOR
