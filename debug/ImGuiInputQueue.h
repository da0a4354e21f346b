#pragma once
#include <array>
#include <deque>
#include <optional>

struct ImGuiIO;

// Keys, characters and mouse events in the order they came, handed to Dear ImGui a frame at a time.
//
// ImGui 1.86 samples key and button states once per frame, so a tap or a click shorter than a frame
// would never be seen. The window's callbacks add events here as they come; before each ImGui frame,
// Feed hands over events in order until one would change a key or a button a second time in that
// frame (or would be misread with what the frame already holds); the rest wait for the next frame.
// So every press and every release is seen by at least one frame, in order:
// - a key or a mouse button changes at most once per frame;
// - a character waits while a key other than its own went down earlier in the frame (a text field
//   reads a frame's characters before its keys: Backspace, "c" must not become "c", Backspace);
//   modifier keys do not count;
// - a Ctrl going down, or a key pressed with Ctrl (without Alt), waits after the frame's characters:
//   a text field takes no character in a frame in which Ctrl is held, so a letter typed right before
//   Ctrl+S would be lost;
// - characters wait after a button changed in the frame (a click moves the keyboard focus: picking a
//   suggestion ends the edit and gives the field the focus back in a later frame), and in a frame in
//   which a text field takes a keyboard focus asked for in the frame before (SetKeyboardFocusHere,
//   Tab): ImGui activates it through keyboard navigation and keeps that frame's characters out of
//   it, so what is typed right after an Enter, a picked suggestion or the console's opening would
//   be lost;
// - a move waits when a button changed or the wheel turned in the frame, and a button or the wheel
//   waits when the mouse moved: a press or a release is seen where it was made.
// Two presses of a button are a double click by the times the window system stamped on them, not by
// the frames that hand them over: a slow frame cannot tell when in it the input came, and a program
// that draws slowly may take the second press of a quick double click a frame or more after the
// first (and a slow double click in one frame). ImGui still judges the distance between them.
// A double click ends a run of clicks (the next click is a first one), so two double clicks made
// quickly at one place are two double clicks.
class ImGuiInputQueue
{
public:
    // Keys by GLFW number (the back end's key map indexes io.KeysDown with them), buttons 0 to 4.
    // `mods` (GLFW_MOD_* bits, -1 when unknown) are the modifiers held when the key changed: the
    // frame that takes a key press reads Ctrl, Shift, Alt and Super from them, since the window
    // system may deliver a press after the release of a modifier that was held for it.
    void AddKey(int key, bool down, int mods = -1);
    void AddCharacter(unsigned int codepoint);
    // `time`: when the button changed, in seconds of the window system's clock (any origin, the same
    // for every call).
    void AddMouseButton(int button, bool down, double time);
    void AddMousePosition(float x, float y);
    void AddMouseWheel(float x, float y);
    // The pointer left the window: until it moves in again, the back end's cursor holds.
    void AddMouseLeave();

    // Between the platform back end's new frame and ImGui's: this frame's share of the events into
    // the io, the key, button and cursor state as the handed-over events left it, and the clock.
    // The cursor is the back end's until the first move and after the pointer leaves the window.
    // `io` is the current context's.
    void Feed(ImGuiIO& io);

    // Events still waiting for a frame.
    std::size_t Waiting() const { return events.size(); }

private:
    enum class Kind
    {
        Key,
        Character,
        Button,
        Move,
        Leave,
        Wheel,
    };
    struct Event
    {
        Kind kind;
        int code = 0; // key, button, or character
        bool down = false;
        float x = 0.0f, y = 0.0f;
        int mods = -1;
        double time = 0.0; // a button's
    };
    // What the frame being fed has taken so far.
    struct Frame
    {
        std::array<bool, 512> keyChanged{};
        std::array<bool, 5> buttonChanged{};
        int keyPresses = 0; // non-modifier keys that went down
        int pressMods = -1; // the modifiers of the last of them, when known
        bool lastWasKeyPress = false;
        bool tookCharacters = false;
        bool buttonsChanged = false, moved = false, wheeled = false;
        std::array<bool, 5> repeatedPress{}; // a press within the double-click time of the one before
    };

    bool Fits(const Event& event, const Frame& frame, bool holdCharacters) const;
    void Take(const Event& event, Frame& frame, ImGuiIO& io);

    std::deque<Event> events;
    std::array<bool, 512> keys{};
    std::array<bool, 5> buttons{};
    std::array<std::optional<double>, 5> lastPress; // each button's, by the window system's clock
    float cursorX = 0.0f, cursorY = 0.0f;
    bool cursorKnown = false;
};
