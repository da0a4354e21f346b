#pragma once
#include <string>
#include <vector>

#include "debug/DebugTab.h"

// The scene assets with their state (active, loaded, unloaded) and buttons to load, switch to and
// unload them. The list is taken from the asset database when the tab is created.
class SceneTab : public DebugTab
{
public:
    enum Status
    {
        Unloaded = 0,
        Loaded = 1,
        Active = 2,
    };

    SceneTab();
    const char* GetName() const override { return "Scenes"; }
    void DrawTab() override;

    static Status StatusOf(const std::string& path);
    // By "Status": unloaded, loaded, active when ascending (the reverse otherwise); equal states
    // by path from Z to A in both directions.
    void SortByStatus(bool ascending);

    std::vector<std::string> scenePaths;
};
