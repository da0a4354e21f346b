#pragma once
#include <string>
#include <vector>

#include "debug/DebugTab.h"

// The script assets, each with a button that loads it or, once loaded, reloads it; and a button
// that reloads them all. The list is taken from the asset database when the tab is created.
class ScriptTab : public DebugTab
{
public:
    ScriptTab();
    const char* GetName() const override { return "Scripts"; }
    void DrawTab() override;

    // The shorthand up to its last ".json" (the whole shorthand without one).
    static std::string DisplayName(const std::string& shorthand);

    std::vector<std::string> scriptPaths;
};
