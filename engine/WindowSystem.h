#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/System.h"

struct GLFWwindow;
struct GLFWcursor;

// Owns the only window and its OpenGL 4.5 core context.
class WindowSystem : public SystemSingleton<WindowSystem>
{
public:
    WindowSystem() : SystemSingleton("Window System") {}
    bool Startup() override;
    void PostUpdate() override;
    void Shutdown() override;

    // GLFW's iconify and focus callbacks: minimising or losing focus outside the main menu asks
    // the game's scripts to pause.
    static void OnIconify(GLFWwindow* window, int iconified);
    static void OnFocus(GLFWwindow* window, int focused);

    int width = 1920;
    int height = 1080;
    // The largest window the window system and GL can hold: X keeps a window's extent in signed 16
    // bits, and GL draws into no more than GL_MAX_TEXTURE_SIZE and GL_MAX_VIEWPORT_DIMS (read once
    // the context exists).
    static constexpr int XSizeLimit = 32767;
    glm::ivec2 maxSize{XSizeLimit, XSizeLimit};
    int positionX = 0;
    int positionY = 0;
    std::string title = "ASHENMOOR";
    // What a quit signal does, as its first log line says it after "SIGINT received: ", and the
    // loss of the display too. A program that ends otherwise than by its window's close (the
    // editor asks nobody) says so here.
    std::string quitSignalMeaning = "the program ends as when its window is closed";
    GLFWwindow* window = nullptr;
    bool fullscreen = false;
    bool cursorHidden = false;
    bool forceCursorShown = false;

    // What the window asks of the layers above it; the program connects both at start-up.
    // Asked to pause the game when the window is minimised or loses focus.
    std::function<void()> pauseGame;
    // Told the output size once the window exists.
    std::function<void(std::uint32_t width, std::uint32_t height)> outputSizeChanged;

    // Logs, once, that the display is gone (Platform::DisplayLost), naming it, and what follows
    // (quitSignalMeaning). Safe on any thread: a frozen frame's watchdog ends the game in its place.
    void TellDisplayLost();

    // Whether the display is gone (Platform::DisplayLost). The first call that sees it lets the
    // window and its OpenGL context go without a call on the display, says so in the log and has
    // the program end with status 1; from then on nothing may call the window library, and the
    // OpenGL calls still to come go nowhere. Every call that may reach the display asks first, and
    // again after a call that may have met the loss: the window library's calls, and OpenGL's
    // drawing into the window and its swap. Without a display to lose (tests) it is false.
    bool DisplayGone();

    // Shows the frame drawn into the window (the swap); false, and nothing shown, once the display
    // is gone.
    bool ShowFrame();

    // Makes a call of the window library that asks the display, unless the display is gone; the
    // call is left where it meets the loss (Platform::LeaveAtLoss). True when it was made and the
    // display is still there. `step` names the moment for a test's display that ends then
    // (Platform::DisplayStep).
    bool AskDisplay(const char* step, const std::function<void()>& call);
    // The same for a call that goes on from a loss it meets, and must: the OpenGL driver's once its
    // context exists (binding it, the swap, the window's end), whose locks the calls after it take,
    // and the event poll, which calls the program back.
    bool AskDisplayThrough(const char* step, const std::function<void()>& call);

    // Startup has logged why there is no window (it could not open, or the display went): the
    // systems that need its context say nothing more of it.
    bool NoWindowTold() const { return noWindowTold; }

private:
    // Opens the window and its context; false once it has logged why it could not (or the display
    // went).
    bool OpenWindow();
    // Logs why the window could not open (what GLFW reported when `what` is not given); false.
    bool FailToOpen(const char* what);
    bool FailToOpen();

    GLFWcursor* cursor = nullptr;
    bool noWindowTold = false;
    bool displayLossSeen = false;
    std::atomic<bool> displayLossTold{false};
};

namespace Engine
{
    glm::vec2 GetResolution();
    void HideCursor();
    void ShowCursor();
    bool IsCursorShown();

    // The window's size as scripts set it. Each hands the size the window system then records to
    // the output-size hook (the renderer's viewport and camera). Without a window only the
    // recorded size and flag change. SetResolution refuses (logged, nothing changed) a size below
    // 1 x 1 or above MaxResolution, which would end the process in the window system or in GL.
    // Taken as 64-bit integers, as Lua holds them, so that the refusal names the size asked for.
    void SetResolution(std::int64_t width, std::int64_t height);
    glm::ivec2 MaxResolution();
    // The window on the primary monitor at its current video mode, the swap interval 1.
    void EnableFullscreen();
    // Back to a window at the stored position, at the monitor mode's size.
    void DisableFullscreen();
    bool IsFullscreen();
}
