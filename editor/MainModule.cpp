#include "editor/MainModule.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "editor/ContentBrowser.h"
#include "editor/Editor.h"
#include "editor/LevelEditor.h"
#include "editor/Outliner.h"
#include "editor/PropertiesWindow.h"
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
        // The windows load their scene, icons and presets as they are made.
        auto level = std::make_shared<LevelEditor>("MainScene.json");
        level->NoteFileTime();
        auto browser = std::make_shared<ContentBrowser>("");
        editor->AddWindow("Main", browser);
        editor->AddWindow("Main", level);
        editor->AddWindow("Main", std::make_shared<PropertiesWindow>(level));
        editor->AddWindow("Main", std::make_shared<Outliner>(level));
        return true;
    }

    std::vector<std::string> MainModule::StartFiles()
    {
        return {LevelEditor::PlayIcon,  LevelEditor::MoveIcon,      LevelEditor::GridIcon,
                LevelEditor::BuildIcon, LevelEditor::SelectionIcon, LevelEditor::BlockoutIcon,
                LevelEditor::ScaleIcon, LevelEditor::RotationIcon,  Outliner::FolderIcon,
                BrowserIcons::Folder,   BrowserIcons::DefaultAsset, BrowserIcons::EntityAsset,
                BrowserIcons::Script,   BrowserIcons::RawAsset,     BrowserIcons::Forward,
                BrowserIcons::Backward};
    }

    void MainModule::Update()
    {
        const ImGuiIO& io = ImGui::GetIO();
        if (io.WantCaptureKeyboard || !io.KeyCtrl)
            return;
        // The newest edit of any window is taken back or done again, and that window is shown.
        const EditorWindow* stepped = nullptr;
        if (ImGui::IsKeyPressed(GLFW_KEY_Z, true))
            stepped = Undo();
        if (ImGui::IsKeyPressed(GLFW_KEY_Y, true))
            stepped = Redo();
        Editor* editor = Editor::Active();
        if (stepped != nullptr && editor != nullptr && editor->showWindow)
            editor->showWindow(stepped);
    }
}
