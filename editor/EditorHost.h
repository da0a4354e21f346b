#pragma once
#include <memory>

#include "engine/System.h"

struct ImGuiContext;

namespace EDITOR
{
    class Editor;
    class EditorModule;
    struct EditorPreferences;

    // The editor program's last system: it owns the only ImGui context, the editor object and the
    // main module. Start-up (after every engine system, so that assets, scenes and the renderer
    // are ready): the context on the window, the editor made active with its saved preferences,
    // the module initialised. Each frame: the module's step, then every dock's windows.
    class EditorHost : public SystemSingleton<EditorHost>
    {
    public:
        // Out of line: the editor object is only declared here.
        EditorHost();
        ~EditorHost();
        bool Startup() override;
        void Update() override;
        void Shutdown() override;

        // The frame's contents inside the current ImGui frame. A failure outside the windows'
        // own drawing is logged and the frame is closed, so it still renders.
        void DrawFrame();

        // Takes ".\EditorAssets\Preferences.json" when it is listed as editor preferences and
        // loads; otherwise the record keeps what it holds, and a file that is there but could not
        // be taken is renamed to "Preferences.json.bad" (logged). True when the file was taken.
        static bool LoadPreferences(EditorPreferences& preferences);

        std::unique_ptr<Editor> editor;
        std::shared_ptr<EditorModule> module;
        ImGuiContext* context = nullptr;
    };
}
