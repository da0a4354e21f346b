#pragma once

namespace EDITOR
{
    // A key (an ImGuiKey_ value, looked up through the key map) pressed this frame, key repeat
    // included, while the current window or one of its child regions has focus, no text field is
    // being edited and no Ctrl, Alt or Super is held: keys act only on the window the user is
    // working in, and a chord is never taken for its plain key.
    bool WindowKeyPressed(int imguiKey);

    // A key (a GLFW key number, as Dear ImGui's key state is indexed) pressed this frame, without
    // key repeat, while the editor has the keyboard: whichever of its panes has focus, as long as no
    // text field is being edited, no modal asks and no Ctrl, Alt or Super is held. For the keys
    // that choose among a document's tools.
    bool EditorKeyPressed(int key);

    // Whether a text field is being edited now. ImGui's io.WantTextInput is the last frame's: in
    // the frame after an Enter that ended an edit it still says yes, and a key judged by it (a
    // Ctrl+S tapped right after the Enter) would be lost.
    bool EditingText();
}
