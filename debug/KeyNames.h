#pragma once
#include <string>
#include <unordered_map>

// Names of input codes for the console's bindings ("KEY_SPACE", "GAMEPAD_A", "MOUSE_BUTTON_LEFT"),
// matched exactly. Keys carry GLFW 3.3's key numbers, gamepad buttons 350 + their raw index,
// mouse buttons 500 + their number.
namespace KeyNames
{
    // The 136 built-in names first; names added by bindings after them.
    std::unordered_map<std::string, int>& Table();

    // The code of the name; a name missing from the table is added with code 0, which no input produces.
    int LookupOrAdd(const std::string& name);
}
