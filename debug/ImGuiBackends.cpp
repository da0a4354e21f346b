#include "debug/ImGuiBackends.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <algorithm>
#include <imgui.h>
#include <map>
#include <memory>

#include "debug/ImGuiInputQueue.h"
#include "debug/ImGuiSettingsFile.h"
#include "engine/WindowSystem.h"
#include "engine/platform/ButtonTimes.h"

namespace
{
    // The queue on the window, the callbacks it found there (each of its own passes the event on to
    // them first) and how many contexts share it.
    struct InstalledQueue
    {
        GLFWwindow* window = nullptr;
        int contexts = 0;
        ImGuiInputQueue queue;
        GLFWkeyfun key = nullptr;
        GLFWcharfun character = nullptr;
        GLFWmousebuttonfun button = nullptr;
        GLFWcursorposfun cursor = nullptr;
        GLFWcursorenterfun enter = nullptr;
        GLFWscrollfun scroll = nullptr;
        GLFWwindowfocusfun focus = nullptr;
        // Whether the display's own stamps on the clicks are noted: else a click's time is when the
        // window library handed it over.
        bool stamped = false;
    };

    InstalledQueue& Installed()
    {
        static InstalledQueue installed;
        return installed;
    }

    // Each context's "imgui.ini" in the working folder, where ImGui kept it.
    std::map<ImGuiContext*, std::unique_ptr<ImGuiSettingsFile>>& SettingsFiles()
    {
        static std::map<ImGuiContext*, std::unique_ptr<ImGuiSettingsFile>> files;
        return files;
    }

    ImGuiSettingsFile* SettingsFileOf(ImGuiContext* context)
    {
        const auto found = SettingsFiles().find(context);
        return found == SettingsFiles().end() ? nullptr : found->second.get();
    }

    void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods)
    {
        InstalledQueue& q = Installed();
        if (q.key != nullptr)
            q.key(window, key, scancode, action, mods);
        // ImGui makes its own repeats from how long a key is held.
        if (action != GLFW_REPEAT)
            q.queue.AddKey(key, action == GLFW_PRESS, mods);
    }

    void OnCharacter(GLFWwindow* window, unsigned int codepoint)
    {
        InstalledQueue& q = Installed();
        if (q.character != nullptr)
            q.character(window, codepoint);
        q.queue.AddCharacter(codepoint);
    }

    void OnMouseButton(GLFWwindow* window, int button, int action, int mods)
    {
        InstalledQueue& q = Installed();
        if (q.button != nullptr)
            q.button(window, button, action, mods);
        const bool down = action == GLFW_PRESS;
        q.queue.AddMouseButton(button, down, q.stamped ? Platform::ButtonTime(button, down) : glfwGetTime());
    }

    void OnCursorPos(GLFWwindow* window, double x, double y)
    {
        InstalledQueue& q = Installed();
        if (q.cursor != nullptr)
            q.cursor(window, x, y);
        q.queue.AddMousePosition(static_cast<float>(x), static_cast<float>(y));
    }

    void OnScroll(GLFWwindow* window, double x, double y)
    {
        InstalledQueue& q = Installed();
        if (q.scroll != nullptr)
            q.scroll(window, x, y);
        q.queue.AddMouseWheel(static_cast<float>(x), static_cast<float>(y));
    }

    // Entering and focus stay with the back end, which polls the cursor while it is outside.
    void OnCursorEnter(GLFWwindow* window, int entered)
    {
        InstalledQueue& q = Installed();
        if (q.enter != nullptr)
            q.enter(window, entered);
        if (!entered)
            q.queue.AddMouseLeave();
        if (ImGui::GetCurrentContext() != nullptr)
            ImGui_ImplGlfw_CursorEnterCallback(window, entered);
    }

    void OnFocus(GLFWwindow* window, int focused)
    {
        InstalledQueue& q = Installed();
        if (q.focus != nullptr)
            q.focus(window, focused);
        if (ImGui::GetCurrentContext() != nullptr)
            ImGui_ImplGlfw_WindowFocusCallback(window, focused);
    }

    // A second context on the same window shares the queue: installing again would chain the
    // callbacks to themselves.
    void InstallQueue(GLFWwindow* window)
    {
        InstalledQueue& q = Installed();
        if (q.window == window)
        {
            ++q.contexts;
            return;
        }
        q = InstalledQueue{};
        q.window = window;
        q.contexts = 1;
        q.key = glfwSetKeyCallback(window, OnKey);
        q.character = glfwSetCharCallback(window, OnCharacter);
        q.button = glfwSetMouseButtonCallback(window, OnMouseButton);
        q.cursor = glfwSetCursorPosCallback(window, OnCursorPos);
        q.enter = glfwSetCursorEnterCallback(window, OnCursorEnter);
        q.scroll = glfwSetScrollCallback(window, OnScroll);
        q.focus = glfwSetWindowFocusCallback(window, OnFocus);
        q.stamped = Platform::NoteButtonTimes();
    }

    // The window gets its callbacks back from the last context, unless its display is gone: then
    // nothing calls the window library again.
    void RemoveQueue(bool displayGone)
    {
        InstalledQueue& q = Installed();
        if (q.window == nullptr || --q.contexts > 0)
            return;
        if (displayGone)
        {
            q = InstalledQueue{};
            return;
        }
        glfwSetKeyCallback(q.window, q.key);
        glfwSetCharCallback(q.window, q.character);
        glfwSetMouseButtonCallback(q.window, q.button);
        glfwSetCursorPosCallback(q.window, q.cursor);
        glfwSetCursorEnterCallback(q.window, q.enter);
        glfwSetScrollCallback(q.window, q.scroll);
        glfwSetWindowFocusCallback(q.window, q.focus);
        q = InstalledQueue{};
    }
}

namespace ImGuiBackends
{
    ImGuiContext* Create(GLFWwindow* window)
    {
        WindowSystem& windows = WindowSystem::Get();
        if (window == nullptr || windows.DisplayGone())
            return nullptr;
        ImGuiContext* context = ImGui::CreateContext();
        ImGui::SetCurrentContext(context);
        // ImGui opens its own files with a plain fopen: the layout is written by ImGuiSettingsFile, by the
        // programs' write rule, and ImGui's log to a file is never asked for.
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().LogFilename = nullptr;
        SettingsFiles()[context] = std::make_unique<ImGuiSettingsFile>("imgui.ini");
        ImGui::StyleColorsDark();
        // The window library's back end asks the display (for its cursors), and the display may go
        // then: the back ends that have not started by then never do, and the frames go on without
        // them (NewFrame). Its own callbacks would write key states straight into the io, where a
        // tap within one frame is lost: the queue takes the events instead.
        if (!windows.AskDisplay("interface back ends", [window] { ImGui_ImplGlfw_InitForOpenGL(window, false); }))
            return context;
        InstallQueue(window);
        ImGui_ImplOpenGL3_Init("#version 450");
        return context;
    }

    void NewFrame()
    {
        // Read at the first frame, as ImGui would: the settings handlers are in place by then.
        ImGuiSettingsFile* settings = SettingsFileOf(ImGui::GetCurrentContext());
        if (settings != nullptr && !settings->Loaded())
            settings->Load();
        // Once the display is gone the back ends would ask it for the window's size and the pointer,
        // and get garbage: the frame keeps the last frame's, and the queued input (a name being
        // typed) still reaches its window.
        ImGuiIO& io = ImGui::GetIO();
        WindowSystem& windows = WindowSystem::Get();
        if (!windows.DisplayGone())
        {
            const ImVec2 size = io.DisplaySize, scale = io.DisplayFramebufferScale, pointer = io.MousePos;
            ImGui_ImplOpenGL3_NewFrame();
            // The display can go while the back end asks it: the back end's frame is then left with
            // what it had not set yet, or set from nothing (a size of -21846, over which ImGui ends the
            // process).
            if (!windows.AskDisplay("interface frame", [] { ImGui_ImplGlfw_NewFrame(); }))
            {
                io.DisplaySize = size;
                io.DisplayFramebufferScale = scale;
                io.MousePos = pointer;
            }
        }
        // Gone before the first frame, the size is still ImGui's "not set" (-1 x -1), and the font
        // atlas, which the renderer's back end builds at its first frame, is not built: ImGui ends the
        // process over either. The atlas is built here then, by the processor alone.
        io.DisplaySize = ImVec2(std::max(io.DisplaySize.x, 0.0f), std::max(io.DisplaySize.y, 0.0f));
        if (!io.Fonts->IsBuilt())
        {
            unsigned char* pixels = nullptr;
            int width = 0, height = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        }
        Installed().queue.Feed(io);
        ImGui::NewFrame();
    }

    void Render()
    {
        ImGui::Render();
        if (!WindowSystem::Get().DisplayGone())
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (ImGuiSettingsFile* settings = SettingsFileOf(ImGui::GetCurrentContext()))
            settings->SaveIfAsked();
    }

    void Destroy(ImGuiContext* context)
    {
        if (context == nullptr)
            return;
        ImGui::SetCurrentContext(context);
        if (ImGuiSettingsFile* settings = SettingsFileOf(context))
            settings->SaveAtEnd();
        SettingsFiles().erase(context);
        WindowSystem& windows = WindowSystem::Get();
        RemoveQueue(windows.DisplayGone());
        if (!windows.DisplayGone())
        {
            ImGui_ImplOpenGL3_Shutdown();
            windows.AskDisplay("interface end", [] { ImGui_ImplGlfw_Shutdown(); });
        }
        if (windows.DisplayGone())
        {
            // What their shutdowns have not freed yet (the cursors, the GL objects) is on the display
            // that is gone: the process is ending, and it is left to it.
            ImGuiIO& io = ImGui::GetIO();
            io.BackendPlatformUserData = io.BackendRendererUserData = nullptr;
            io.BackendPlatformName = io.BackendRendererName = nullptr;
        }
        ImGui::DestroyContext(context);
    }

    unsigned long InputWaiting()
    {
        return Installed().window != nullptr ? Installed().queue.Waiting() : 0;
    }
}
