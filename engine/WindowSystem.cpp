#include "engine/WindowSystem.h"

#include <glad/gl.h>
#include <GLFW/glfw3.h>
#include <glm/common.hpp>
#include <functional>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/Save.h"
#include "engine/platform/DisplayLoss.h"
#include "engine/platform/QuitSignals.h"

namespace
{
    // What GLFW reported while the window was being opened (it says nothing unless asked), in order.
    std::string windowLibraryReport;

    void OnWindowLibraryError(int, const char* description)
    {
        if (description == nullptr || *description == '\0')
            return;
        if (!windowLibraryReport.empty())
            windowLibraryReport += "; ";
        windowLibraryReport += description;
    }
}

bool WindowSystem::FailToOpen(const char* what)
{
    LogError("Window System: the window could not open: %s", what);
    noWindowTold = true;
    glfwSetErrorCallback(nullptr);
    return false;
}

bool WindowSystem::FailToOpen()
{
    return FailToOpen(windowLibraryReport.empty() ? "the windowing library gave no reason"
                                                  : windowLibraryReport.c_str());
}

bool WindowSystem::Startup()
{
    Save::LoadFiles();

    noWindowTold = false;
    windowLibraryReport.clear();
    glfwSetErrorCallback(&OnWindowLibraryError);
    const bool opened = OpenWindow();
    glfwSetErrorCallback(nullptr);
    return opened;
}

bool WindowSystem::AskDisplay(const char* step, const std::function<void()>& call)
{
    if (DisplayGone())
        return false;
    Platform::DisplayStep(step);
    Platform::LeaveAtLoss(call);
    return !DisplayGone();
}

bool WindowSystem::AskDisplayThrough(const char* step, const std::function<void()>& call)
{
    if (DisplayGone())
        return false;
    Platform::DisplayStep(step);
    call();
    return !DisplayGone();
}

bool WindowSystem::OpenWindow()
{
    // A display that went while the library started is said as such; otherwise the library says why.
    if (!Platform::StartWindowLibrary(&glfwInit))
        return DisplayGone() ? false : FailToOpen();
    Platform::WatchDisplayLoss();

    // Each call that asks the display may meet its loss, and none runs after it: the window library
    // would read what the display no longer holds (a video mode read from the dead connection ends
    // the process).
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 5);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // Left where it meets the loss: the library then reads the configurations and visuals the
    // display no longer gave. Nothing of the driver is current or bound yet.
    if (!AskDisplay("window creation",
                    [this] { window = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr); }))
        return false;
    if (window == nullptr)
        return FailToOpen();
    const GLFWvidmode* mode = nullptr;
    if (!AskDisplay("window position", [this] { glfwGetWindowPos(window, &positionX, &positionY); }) ||
        !AskDisplayThrough("context binding", [this] { glfwMakeContextCurrent(window); }) ||
        !AskDisplay("video mode", [&mode] { mode = glfwGetVideoMode(glfwGetPrimaryMonitor()); }))
        return false;
    if (mode != nullptr)
    {
        width = mode->width;
        height = mode->height;
    }
    LogMessage("Window Created");

    if (!gladLoadGL(glfwGetProcAddress))
    {
        glfwDestroyWindow(window);
        glfwTerminate();
        window = nullptr;
        return FailToOpen("its OpenGL functions could not be loaded");
    }

    GLint textureLimit = 0;
    GLint viewportLimit[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureLimit);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportLimit);
    maxSize = glm::min(glm::ivec2(XSizeLimit), glm::min(glm::ivec2(textureLimit), glm::ivec2(viewportLimit[0], viewportLimit[1])));

    glfwSetKeyCallback(window, Input::KeyCallback);
    glfwSetMouseButtonCallback(window, Input::MouseButtonCallback);
    glfwSetCursorPosCallback(window, Input::CursorPosCallback);
    // The callback reports only moves: until the first one, the position is read here.
    double cursorX = 0.0;
    double cursorY = 0.0;
    if (!AskDisplay("pointer position", [&] { glfwGetCursorPos(window, &cursorX, &cursorY); }))
        return false;
    Input::CursorPosCallback(window, cursorX, cursorY);

    if (outputSizeChanged)
        outputSizeChanged(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));

    if (!AskDisplay("cursor", [this] {
            cursor = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
            glfwSetCursor(window, cursor);
        }))
        return false;

    glfwSetWindowIconifyCallback(window, &WindowSystem::OnIconify);
    glfwSetWindowFocusCallback(window, &WindowSystem::OnFocus);

    return AskDisplayThrough("swap interval", [] { glfwSwapInterval(1); });
}

namespace
{
    // The quit signal has been answered: the quit is asked for once.
    bool windowQuitSignalSeen = false;
}

void WindowSystem::PostUpdate()
{
    // Ctrl+C, `kill` or a closed terminal ends the program as the window's close button does.
    if (const int signal = Platform::QuitSignal(); signal != 0 && !windowQuitSignalSeen)
    {
        windowQuitSignalSeen = true;
        Platform::NoteQuitProgress();
        LogMessage("%s received: %s", Platform::QuitSignalName(signal), quitSignalMeaning.c_str());
        Engine::Quit();
    }
    // The poll is where a display that went away is most often met; the swap can meet it too.
    if (window == nullptr || !AskDisplayThrough("events", [] { glfwPollEvents(); }) || !ShowFrame())
        return;
    const int cursorMode = (cursorHidden && !forceCursorShown) ? GLFW_CURSOR_HIDDEN : GLFW_CURSOR_NORMAL;
    forceCursorShown = false;
    if (!AskDisplay("cursor mode", [this, cursorMode] { glfwSetInputMode(window, GLFW_CURSOR, cursorMode); }))
        return;
    if (glfwWindowShouldClose(window))
        Engine::Quit();
}

bool WindowSystem::ShowFrame()
{
    return window != nullptr && AskDisplayThrough("frame swap", [this] { glfwSwapBuffers(window); });
}

bool WindowSystem::DisplayGone()
{
    if (!Platform::DisplayLost())
        return false;
    if (displayLossSeen)
        return true;
    displayLossSeen = true;
    Platform::NoteDisplayLossSeen();
    // From here on nothing may ask the display anything: the window library would read garbage
    // from its dead connection (a window of 437918234 pixels), and OpenGL's software driver would
    // draw into a window of that size. The context is let go (which asks the display nothing), so
    // the GL calls still to come go nowhere, and the window is forgotten, not destroyed, so that no
    // call is made on it.
    if (window != nullptr)
        glfwMakeContextCurrent(nullptr);
    window = nullptr;
    noWindowTold = true;
    Platform::NoteQuitProgress();
    TellDisplayLost();
    // Not ended by the user: a launcher or a shell loop sees a failure.
    Engine::QuitWithStatus(1);
    return true;
}

void WindowSystem::TellDisplayLost()
{
    if (!displayLossTold.exchange(true))
        LogWarning("The display %s is gone (its X server ended, or the connection to it broke): %s",
                   Platform::WatchedDisplayName(), quitSignalMeaning.c_str());
}

void WindowSystem::Shutdown()
{
    // The saves need no window: written first, they are safe from whatever its end meets.
    Save::SaveFiles();
    Platform::NoteQuitSavesWritten();
    if (GLFWwindow* ending = window)
        AskDisplayThrough("window end", [this, ending] {
            window = nullptr;
            glfwDestroyWindow(ending);
        });
    // A display lost as the window ended (or before, unseen) ends the program as it does at any time.
    DisplayGone();
}

namespace Engine
{
    glm::vec2 GetResolution()
    {
        const auto& w = WindowSystem::Get();
        return {static_cast<float>(w.width), static_cast<float>(w.height)};
    }
    void HideCursor() { WindowSystem::Get().cursorHidden = true; }
    void ShowCursor() { WindowSystem::Get().cursorHidden = false; }
    bool IsCursorShown() { return !WindowSystem::Get().cursorHidden; }

    namespace
    {
        void ReportSize(const WindowSystem& w)
        {
            if (w.outputSizeChanged)
                w.outputSizeChanged(static_cast<std::uint32_t>(w.width), static_cast<std::uint32_t>(w.height));
        }
    }

    void SetResolution(std::int64_t width, std::int64_t height)
    {
        WindowSystem& w = WindowSystem::Get();
        // X answers a size below 1 x 1, or one past its 16 bits, with an error that ends the process;
        // GL cannot draw into a window past its limits: such a size never reaches the window.
        if (width <= 0 || height <= 0)
        {
            LogError("Engine.SetResolution: width and height must be positive, got %lld x %lld",
                     static_cast<long long>(width), static_cast<long long>(height));
            return;
        }
        if (width > w.maxSize.x || height > w.maxSize.y)
        {
            LogError("Engine.SetResolution: the window can be at most %d x %d, got %lld x %lld", w.maxSize.x,
                     w.maxSize.y, static_cast<long long>(width), static_cast<long long>(height));
            return;
        }
        if (GLFWwindow* window = w.window)
            w.AskDisplay("window size",
                         [=] { glfwSetWindowSize(window, static_cast<int>(width), static_cast<int>(height)); });
        w.width = static_cast<int>(width);
        w.height = static_cast<int>(height);
        ReportSize(w);
    }

    glm::ivec2 MaxResolution() { return WindowSystem::Get().maxSize; }

    void EnableFullscreen()
    {
        WindowSystem& w = WindowSystem::Get();
        if (GLFWwindow* window = w.window)
            w.AskDisplay("fullscreen", [window] {
                GLFWmonitor* monitor = glfwGetPrimaryMonitor();
                if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr)
                    glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
            });
        ReportSize(w);
        w.fullscreen = true;
        if (w.window != nullptr)
            w.AskDisplayThrough("swap interval", [] { glfwSwapInterval(1); });
    }

    void DisableFullscreen()
    {
        WindowSystem& w = WindowSystem::Get();
        if (GLFWwindow* window = w.window)
            w.AskDisplay("windowed", [window, &w] {
                GLFWmonitor* monitor = glfwGetPrimaryMonitor();
                if (const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr)
                    glfwSetWindowMonitor(window, nullptr, w.positionX, w.positionY, mode->width, mode->height, 0);
            });
        ReportSize(w);
        w.fullscreen = false;
    }

    bool IsFullscreen() { return WindowSystem::Get().fullscreen; }
}

namespace
{
    void PauseGame()
    {
        if (const auto& pause = WindowSystem::Get().pauseGame)
            pause();
    }
}

void WindowSystem::OnIconify(GLFWwindow*, int iconified)
{
    if (iconified != 0)
        PauseGame();
}

void WindowSystem::OnFocus(GLFWwindow*, int focused)
{
    if (focused == 0)
        PauseGame();
}
