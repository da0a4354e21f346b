#include "editor/MainModule.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "editor/Editor.h"
#include "editor/UndoRedo.h"

namespace EDITOR
{
    bool MainModule::Init()
    {
        // Dropped files are not used yet; the entry keeps the module's place in the list.
        AddFileDropHandler(this, [](GLFWwindow*, int, const char**) {});
        Editor* editor = Editor::Active();
        if (editor == nullptr)
            return true;
        editor->AddDock("Main", false, false);
        return true;
    }

    void MainModule::Update()
    {
        const ImGuiIO& io = ImGui::GetIO();
        if (io.WantCaptureKeyboard || !io.KeyCtrl)
            return;
        if (ImGui::IsKeyPressed(GLFW_KEY_Z, true))
            Undo();
        if (ImGui::IsKeyPressed(GLFW_KEY_Y, true))
            Redo();
    }
}
