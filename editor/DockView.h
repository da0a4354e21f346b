#pragma once

namespace EDITOR
{
    class Editor;

    // Draws the editor's docks inside an ImGui frame: each dock is one ImGui window titled with the
    // dock's name (a secondary dock only while it holds windows), holding a tab bar with one tab
    // per editor window (titled with the window's name, unsaved windows marked). The selected tab
    // shows the window's contents; a window whose drawing throws is logged and whatever it left
    // open is ended. Closing a tab calls the window's `OnClose` and takes it out of its dock.
    // Ctrl+S saves the selected window of the focused dock unless a text field is being edited.
    void DrawDocks(Editor& editor);
}
