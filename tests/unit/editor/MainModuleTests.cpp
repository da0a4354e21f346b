#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include "BrowserContent.h"
#include "editor/Editor.h"
#include "editor/EditorModule.h"
#include "editor/LevelEditor.h"
#include "editor/MainModule.h"
#include "editor/UndoRedo.h"
#include "support/HeadlessImGui.h"

using namespace EDITOR;

namespace MainModuleTestsLocal
{
    class MainModuleKeys : public ::testing::Test
    {
    protected:
        MainModuleKeys() { ClearHistory(); }
        ~MainModuleKeys() override { ClearHistory(); }

        void Record(const std::string& name)
        {
            RecordAction(Action{name, [this, name] { calls.push_back("redo " + name); },
                                [this, name] { calls.push_back("undo " + name); }});
        }

        // The module's step, then a window with a text field, as the host's frame has them.
        void Frame(bool focusField = false)
        {
            gui.Frame(
                [&]
                {
                    module.Update();
                    ImGui::Begin("Window");
                    if (focusField)
                        ImGui::SetKeyboardFocusHere();
                    ImGui::InputText("##field", field, sizeof(field));
                    ImGui::End();
                });
        }

        // Frames with the keys held (Ctrl as given), then one with them released.
        void Hold(std::vector<int> keys, bool ctrl, int frames = 1)
        {
            ImGuiIO& io = ImGui::GetIO();
            io.KeyCtrl = ctrl;
            for (int key : keys)
                io.KeysDown[key] = true;
            for (int i = 0; i < frames; ++i)
                Frame();
            for (int key : keys)
                io.KeysDown[key] = false;
            Frame();
            io.KeyCtrl = false;
        }

        TestSupport::HeadlessImGui gui;
        MainModule module;
        char field[32] = "";
        std::vector<std::string> calls;
    };
}
using namespace MainModuleTestsLocal;

TEST(MainModule, InitBuildsTheMainDockOnceAndAddsAFileDropHandler)
{
    EditorTests::BrowserContent content;
    Editor editor;
    struct Active
    {
        explicit Active(Editor* editor) { Editor::SetActive(editor); }
        ~Active() { Editor::SetActive(nullptr); }
    } active(&editor);
    MainModule module;
    const std::size_t handlers = FileDropHandlers().size();

    EXPECT_TRUE(module.Init());
    ASSERT_EQ(editor.docks.size(), 1u);
    const std::vector<std::shared_ptr<EditorWindow>> first = editor.docks[0].windows;
    EXPECT_TRUE(module.Init()); // the second set of windows is refused: their names are taken

    ASSERT_EQ(editor.docks.size(), 1u);
    const Dock& dock = editor.docks[0];
    EXPECT_EQ(dock.name, "Main");
    EXPECT_FALSE(dock.secondary);
    EXPECT_FALSE(dock.assetWindow);
    std::vector<std::string> names;
    for (const auto& window : dock.windows)
        names.push_back(window->name);
    EXPECT_EQ(names, (std::vector<std::string>{"ContentBrowser##", "MainScene.json", "Properties##MainScene.json",
                                               "Outliner##MainScene.json"}));
    EXPECT_EQ(dock.windows, first);
    EXPECT_NE(std::dynamic_pointer_cast<LevelEditor>(dock.windows[1]), nullptr);

    ASSERT_EQ(FileDropHandlers().size(), handlers + 2);
    EXPECT_EQ(FileDropHandlers().back().owner, &module);
    const char* paths[] = {"/tmp/dropped.png"};
    DispatchFileDrop(nullptr, 1, paths); // the module's handler takes the drop and does nothing
}

TEST_F(MainModuleKeys, CtrlZUndoesAndCtrlYRedoes)
{
    Record("Nudge");
    Record("Stretch");
    Frame();
    Hold({GLFW_KEY_Z}, false);            // without Ctrl: nothing
    Hold({GLFW_KEY_Z}, true);             // undoes Stretch
    Hold({GLFW_KEY_Y}, true);             // redoes Stretch
    Hold({GLFW_KEY_Z, GLFW_KEY_Y}, true); // both in one frame: undo first, then redo
    EXPECT_EQ(calls, (std::vector<std::string>{"undo Stretch", "redo Stretch", "undo Stretch", "redo Stretch"}));
}

TEST_F(MainModuleKeys, HoldingCtrlZRepeatsAtTheKeyRepeatRate)
{
    for (const char* name : {"a", "b", "c"})
        Record(name);
    Frame();
    // Half a second at 60 frames a second: past the repeat delay, several repeats.
    Hold({GLFW_KEY_Z}, true, 30);
    EXPECT_EQ(calls, (std::vector<std::string>{"undo c", "undo b", "undo a"}));
}

TEST_F(MainModuleKeys, WhileATextFieldIsEditedCtrlZStaysWithTheField)
{
    Record("Nudge");
    Frame(true); // the field takes the keyboard
    Frame();
    Frame();
    ASSERT_TRUE(ImGui::GetIO().WantCaptureKeyboard);
    Hold({GLFW_KEY_Z}, true);
    Hold({GLFW_KEY_Y}, true);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(UndoCount(), 1u);
}

// The newest edit of any window is taken back, and the host is asked to show that window.
TEST_F(MainModuleKeys, UndoAndRedoShowTheWindowWhoseEditTheyStep)
{
    struct Named : EditorWindow
    {
        Named() : EditorWindow("Cellar.json", true) {}
        void DoDraw() override {}
        void DoSave() override {}
    } cellar;
    Editor editor;
    Editor::SetActive(&editor);
    std::vector<const EditorWindow*> shown;
    editor.showWindow = [&](const EditorWindow* window) { shown.push_back(window); };
    RecordAction(Action{"Add Entity", [] {}, [] {}, &cellar});
    Record("elsewhere"); // no window: nothing to show
    Hold({GLFW_KEY_Z}, true);
    Hold({GLFW_KEY_Z}, true);
    Hold({GLFW_KEY_Y}, true);
    Editor::SetActive(nullptr);
    EXPECT_EQ(shown, (std::vector<const EditorWindow*>{&cellar, &cellar}));
}
