#pragma once
#include <functional>
#include <vector>

struct GLFWwindow;

namespace EDITOR
{
    // A part of the editor that its host creates and drives: `Init` once, after the ImGui context
    // exists and the asset manager can load; `Update` once per frame inside the ImGui frame;
    // `Shutdown` once before the host lets go of it. Held through a shared pointer; the destructor
    // is virtual, so that whoever ends a module ends all of it.
    class EditorModule
    {
    public:
        virtual ~EditorModule() = default;
        virtual bool Init() = 0;
        virtual void Update() = 0;
        virtual void Shutdown() = 0;
    };

    // GLFW's file-drop callback: the window, the number of paths, the UTF-8 paths.
    using FileDropHandler = std::function<void(GLFWwindow* window, int count, const char** paths)>;
    struct FileDropEntry
    {
        const void* owner = nullptr;
        FileDropHandler handler;
    };

    // The process-wide handlers of files dropped onto the editor's window, in the order added;
    // entries are only ever appended. The host passes every drop to each of them.
    const std::vector<FileDropEntry>& FileDropHandlers();
    void AddFileDropHandler(const void* owner, FileDropHandler handler);
    void DispatchFileDrop(GLFWwindow* window, int count, const char** paths);
}
