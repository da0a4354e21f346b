#pragma once

// One page of the window "Debug". Tabs are created as their concrete class and held by shared
// pointers made from it.
class DebugTab
{
public:
    virtual ~DebugTab() = default;
    // The tab's label.
    virtual const char* GetName() const = 0;
    // Called in every frame and every debug mode, inside the ImGui frame.
    virtual void DrawOverlay() {}
    // The page's contents, while its tab item is selected.
    virtual void DrawTab() = 0;
    // The same contents in a window of their own, titled with the label.
    void DrawWindow(bool* open = nullptr);
};
