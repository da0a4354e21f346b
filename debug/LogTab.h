#pragma once
#include "debug/DebugTab.h"

// The log's entries, as the console's log pane shows them, in a child region of the tab.
class LogTab : public DebugTab
{
public:
    const char* GetName() const override { return "Log"; }
    void DrawTab() override;
};
