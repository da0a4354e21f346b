#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/PropertyInspector.h"
#include "editor/EditorWindow.h"

class BehaviorNode;
struct Script;

namespace EDITOR
{
    class BehaviorTreeEditor;

    // The companion of a tree editor: the tree's own fields and those of the selected node through
    // the property inspector, with pickers for the Lua functions that logic nodes, decorators and
    // services name. Edits mark the tree editor unsaved; saving here saves the tree. The tree's
    // shape (nodes, children, the entry's node) changes here only as the graph changes it.
    class BTEditorProperties : public EditorWindow
    {
    public:
        explicit BTEditorProperties(const std::shared_ptr<BehaviorTreeEditor>& editor);

        void DoDraw() override;
        // Saves the tree editor; throws when the tree was not written.
        void DoSave() override;
        // The tree editor's document.
        std::string DocumentName() const override;
        // The tree editor's: the panel of a tree that does not read is not drawn either.
        std::string ReadFault() const override;

        // The drawers the inspector uses for a logic node, a decorator and a service.
        static void DrawLogicNode(void* value, bool* saved);
        static void DrawDecorator(void* value, bool* saved);
        static void DrawService(void* value, bool* saved);
        // The global tables a behaviour script defines that hold every one of the callbacks (as
        // functions), in name order: the ones a node may name. None for a null script. Read from the
        // script each time, so a table added to it shows once the script is reloaded.
        static std::vector<std::string> FunctionNames(const Script* script, const std::vector<std::string>& callbacks);
        // What the runtime calls on the table each kind of node names.
        static inline const std::vector<std::string> LogicCallbacks{"enter", "tick", "exit"};
        static inline const std::vector<std::string> ConditionCallbacks{"evaluate"};
        static inline const std::vector<std::string> ServiceCallbacks{"tick"};
        // A node's "Parent", shown and not typed: the graph's links set it.
        static void DrawParent(void* value, bool* saved);

        // Not owned: the tree editor may close first.
        std::weak_ptr<BehaviorTreeEditor> treeEditor;

        static constexpr const char* NamePrefix = "##EditorProperties";

    private:
        void DrawContents(BehaviorTreeEditor& editor);
        // A node drawn as its most derived type.
        static void DrawNode(BehaviorNode* node, const CustomDrawers& drawers, bool* flag);
        // The tree's node list: each node's fields and an "X" that deletes it as the graph does.
        static void DrawNodes(BehaviorTreeEditor& editor, const CustomDrawers& drawers, bool* flag);
        // A composite's children, shown by index and name, each with an "X" that unlinks it.
        static void DrawChildren(BehaviorTreeEditor& editor, std::vector<std::int64_t>& children);
    };
} // namespace EDITOR
