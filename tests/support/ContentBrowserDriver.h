#pragma once
#include <string>

#include <imgui.h>

#include "editor/ContentBrowser.h"
#include "support/HeadlessImGui.h"

struct ImGuiWindow;

namespace TestSupport
{
    // Drives a content browser headless as a user would: the browser is drawn as the host draws
    // it, in a 1600 x 900 window at the display's top left, and clicked at its tiles (laid out in
    // one row in listing order, so a folder of up to eight entries fits).
    class ContentBrowserDriver
    {
    public:
        ContentBrowserDriver(HeadlessImGui& gui, EDITOR::ContentBrowser& browser);

        void Draw();
        void Frame();
        // The centre of the tile of an entry of the current folder.
        ImVec2 Tile(const std::string& path) const;
        // A point of the grid below the tiles.
        ImVec2 EmptySpace() const;
        // The back arrow, the window's first item.
        ImVec2 BackArrow() const;

        void Click(ImVec2 at, bool ctrl = false);
        // Longer than a double click takes.
        void Pause();
        // A pause, two clicks, then a frame for the opening that runs after the widgets.
        void DoubleClick(ImVec2 at);
        void RightClick(ImVec2 at);
        // A popup of the grid ("AssetOptions", "Delete?", "Add Item") is open.
        bool PopupOpen(const char* popup) const;
        // The grid's child window; null before the first frame.
        ImGuiWindow* Grid() const;

    private:
        HeadlessImGui& gui;
        EDITOR::ContentBrowser& browser;
    };
} // namespace TestSupport
