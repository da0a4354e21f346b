#pragma once

namespace EDITOR
{
    // A key (an ImGuiKey_ value, looked up through the key map) pressed this frame, key repeat
    // included, while the current window or one of its child regions has focus and no text field
    // is being edited: keys act only on the window the user is working in.
    bool WindowKeyPressed(int imguiKey);
}
