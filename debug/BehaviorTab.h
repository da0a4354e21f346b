#pragma once
#include <string>

#include "debug/DebugTab.h"

class BehaviorTree;

// For every entity that runs a behaviour tree, the chain of nodes running now.
class BehaviorTab : public DebugTab
{
public:
    const char* GetName() const override { return "Behaviors"; }
    void DrawTab() override;

    // " -> " and the node's name for every running node that the tree holds, in running order.
    static std::string ActivePath(const BehaviorTree& tree);
};
