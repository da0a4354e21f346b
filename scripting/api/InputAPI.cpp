/*
 * Publishes input codes as named constants and the functions that take them, all in one Lua
 * namespace. A compile-time table pairs each constant's name with its number, and a loop registers
 * the rows. The key and button queries pass through a small wrapper that checks the width of the
 * code before the engine sees it, while the cursor and action functions are bound directly. A code
 * that does not fit simply answers false, so a script gets no error from it.
 */
#include <cstdint>
#include <iterator>
#include <limits>

#include <GLFW/glfw3.h>

#include "engine/Input.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `Input`: the key and mouse-button constants, then the queries of the input state
// (keys, gamepad buttons and mouse buttons in one code space), the cursor and named actions.
namespace
{
    // One row of the table: the name as scripts see it, and the number the queries accept.
    struct KeyConstant
    {
        const char* name;
        int code;
    };

// MF_KEY(A) becomes KeyConstant{"KEY_A", GLFW_KEY_A}, so the script name and the GLFW constant
// cannot drift apart. The argument is used only with # and ##, which keeps it from being expanded
// first if it happens to be a macro itself.
#define MF_KEY(name) KeyConstant{"KEY_" #name, GLFW_KEY_##name}
    // Every GLFW key but Tab, in the API's order; then the three mouse buttons as input codes.
    constexpr KeyConstant KeyConstants[] = {
        MF_KEY(SPACE), MF_KEY(APOSTROPHE), MF_KEY(COMMA), MF_KEY(MINUS), MF_KEY(PERIOD), MF_KEY(SLASH),
        MF_KEY(0), MF_KEY(1), MF_KEY(2), MF_KEY(3), MF_KEY(4), MF_KEY(5), MF_KEY(6), MF_KEY(7), MF_KEY(8), MF_KEY(9),
        MF_KEY(SEMICOLON), MF_KEY(EQUAL),
        MF_KEY(A), MF_KEY(B), MF_KEY(C), MF_KEY(D), MF_KEY(E), MF_KEY(F), MF_KEY(G), MF_KEY(H), MF_KEY(I),
        MF_KEY(J), MF_KEY(K), MF_KEY(L), MF_KEY(M), MF_KEY(N), MF_KEY(O), MF_KEY(P), MF_KEY(Q), MF_KEY(R),
        MF_KEY(S), MF_KEY(T), MF_KEY(U), MF_KEY(V), MF_KEY(W), MF_KEY(X), MF_KEY(Y), MF_KEY(Z),
        MF_KEY(LEFT_BRACKET), MF_KEY(BACKSLASH), MF_KEY(RIGHT_BRACKET), MF_KEY(GRAVE_ACCENT), MF_KEY(WORLD_1),
        MF_KEY(WORLD_2), MF_KEY(ESCAPE), MF_KEY(ENTER), MF_KEY(BACKSPACE), MF_KEY(INSERT), MF_KEY(DELETE),
        MF_KEY(RIGHT), MF_KEY(LEFT), MF_KEY(DOWN), MF_KEY(UP), MF_KEY(PAGE_UP), MF_KEY(PAGE_DOWN), MF_KEY(HOME),
        MF_KEY(END), MF_KEY(CAPS_LOCK), MF_KEY(SCROLL_LOCK), MF_KEY(NUM_LOCK), MF_KEY(PRINT_SCREEN), MF_KEY(PAUSE),
        MF_KEY(F1), MF_KEY(F2), MF_KEY(F3), MF_KEY(F4), MF_KEY(F5), MF_KEY(F6), MF_KEY(F7), MF_KEY(F8), MF_KEY(F9),
        MF_KEY(F10), MF_KEY(F11), MF_KEY(F12), MF_KEY(F13), MF_KEY(F14), MF_KEY(F15), MF_KEY(F16), MF_KEY(F17),
        MF_KEY(F18), MF_KEY(F19), MF_KEY(F20), MF_KEY(F21), MF_KEY(F22), MF_KEY(F23), MF_KEY(F24), MF_KEY(F25),
        MF_KEY(KP_0), MF_KEY(KP_1), MF_KEY(KP_2), MF_KEY(KP_3), MF_KEY(KP_4), MF_KEY(KP_5), MF_KEY(KP_6),
        MF_KEY(KP_7), MF_KEY(KP_8), MF_KEY(KP_9), MF_KEY(KP_DECIMAL), MF_KEY(KP_DIVIDE), MF_KEY(KP_MULTIPLY),
        MF_KEY(KP_SUBTRACT), MF_KEY(KP_ADD), MF_KEY(KP_ENTER), MF_KEY(KP_EQUAL), MF_KEY(LEFT_SHIFT),
        MF_KEY(LEFT_CONTROL), MF_KEY(LEFT_ALT), MF_KEY(LEFT_SUPER), MF_KEY(RIGHT_SHIFT), MF_KEY(RIGHT_CONTROL),
        MF_KEY(RIGHT_ALT), MF_KEY(RIGHT_SUPER), MF_KEY(MENU),
        KeyConstant{"MOUSE_BUTTON_LEFT", 500}, KeyConstant{"MOUSE_BUTTON_RIGHT", 501},
        KeyConstant{"MOUSE_BUTTON_MIDDLE", 502},
    };
#undef MF_KEY
    // 119 keys and 3 mouse buttons. Adding or dropping a row stops the build until this number is
    // changed too.
    static_assert(std::size(KeyConstants) == 122);

    // A Lua integer beyond 32 bits is no code at all, rather than the code its low bits spell.
    template <bool (*Query)(int)> bool Code(std::int64_t code)
    {
        // The range test must stay to the left of &&, so that Query is not called for a code that
        // does not fit. Without it 4294967328, which is 2^32 + 32, would be cut to 32 and answer
        // for the space key.
        return code >= std::numeric_limits<int>::min() && code <= std::numeric_limits<int>::max() &&
               Query(static_cast<int>(code));
    }
} // namespace

void ScriptingSystem::InitAPI_InputKeys()
{
    // The loop keeps using this one namespace object, so each constant lands in the same table.
    const auto input = luabridge::GetGlobalNamespace(luaState).BeginNamespace("Input");
    for (const KeyConstant& key : KeyConstants)
        input.AddConstant(key.name, key.code);
}

void ScriptingSystem::InitAPI_Input()
{
    InitAPI_InputKeys();
    // Opens the same namespace that InitAPI_InputKeys filled, so the constants and the functions
    // sit side by side.
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Input")
        .AddFunction("IsKeyDown", &Code<&Input::IsKeyDown>)
        .AddFunction("IsKeyPressed", &Code<&Input::IsKeyPressed>)
        .AddFunction("IsKeyReleased", &Code<&Input::IsKeyReleased>)
        .AddFunction("IsMouseButtonDown", &Code<&Input::IsMouseButtonDown>)
        .AddFunction("IsMouseButtonPressed", &Code<&Input::IsMouseButtonPressed>)
        .AddFunction("IsMouseButtonReleased", &Code<&Input::IsMouseButtonReleased>)
        .AddFunction("GetCursorPos", &Input::GetCursorPos)
        .AddFunction("GetCursorPos_Centered", &Input::GetCursorPos_Centered)
        .AddFunction("GetCursorPos_Normalized", &Input::GetCursorPos_Normalized)
        .AddFunction("GetCursorPos_NormalCenter", &Input::GetCursorPos_NormalCenter)
        .AddFunction("IsActionDown", &Input::IsActionDown)
        .AddFunction("IsActionPressed", &Input::IsActionPressed)
        .AddFunction("IsActionReleased", &Input::IsActionReleased)
        .EndNamespace();
}
