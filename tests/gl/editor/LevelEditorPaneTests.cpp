#include <imgui_internal.h>

#include "LevelEditorFixture.h"
#include "editor/DockView.h"
#include "editor/Editor.h"
#include "editor/Gizmo.h"
#include "editor/UndoRedo.h"
#include "engine/ecs/Transform.h"

namespace
{
    class Note : public EDITOR::EditorWindow
    {
    public:
        explicit Note(std::string name) : EditorWindow(std::move(name), true) {}
        void DoDraw() override {}
        void DoSave() override {}
    };
} // namespace

// A level editor as the host draws it: in the centre pane of "Main", which it shares with another
// window through a tab bar, below which it draws its toolbar and then its view.
class LevelEditorInPane : public LevelEditorTest
{
protected:
    void SetUp() override
    {
        LevelEditorTest::SetUp();
        level = MakeEditor();
        level->Entities().push_back(Entity("Target", {0, 0}));
        editor.AddDock("Main", false, false);
        editor.AddWindow("Main", level);
        editor.AddWindow("Main", std::make_shared<Note>("Cellar.json"));
        Frame(3);
        ClickAt(TabCentre("MainScene.json")); // shown
        Frame(2);
    }

    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            imgui.Frame(draw);
    }

    void ClickAt(ImVec2 point) { imgui.Click(point.x, point.y, draw); }

    void DragFrom(ImVec2 from, ImVec2 to)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = from;
        Frame();
        io.MouseDown[0] = true;
        Frame();
        for (int step = 1; step <= 3; ++step)
        {
            io.MousePos = ImVec2(from.x + (to.x - from.x) * step / 3.0f, from.y + (to.y - from.y) * step / 3.0f);
            Frame();
        }
        io.MouseDown[0] = false;
        Frame();
    }

    static const ImGuiWindow* Pane() { return ImGui::FindWindowByName("##Main/Centre"); }

    static ImGuiTabBar* Tabs()
    {
        const ImGuiWindow* pane = Pane();
        return pane == nullptr ? nullptr : GImGui->TabBars.GetByKey(ImHashStr("##Windows", 0, pane->ID));
    }

    static ImVec2 TabCentre(const std::string& name)
    {
        if (ImGuiTabBar* bar = Tabs())
            for (const ImGuiTabItem& tab : bar->Tabs)
                if (bar->GetTabName(&tab) == name)
                    return ImVec2(bar->BarRect.Min.x + tab.Offset + tab.Width * 0.5f,
                                  (bar->BarRect.Min.y + bar->BarRect.Max.y) * 0.5f);
        ADD_FAILURE() << "no tab " << name;
        return ImVec2(0.0f, 0.0f);
    }

    // Between the view's screen pixels and the world, with the view unmoved at zoom 1.
    glm::vec2 WorldAt(ImVec2 screen) const
    {
        const glm::vec2 share = (glm::vec2(screen.x, screen.y) - level->viewCorner) / level->viewSize;
        return {share.x * 1920.0f - 960.0f, 540.0f - share.y * 1080.0f};
    }
    ImVec2 ScreenAt(glm::vec2 world) const
    {
        const glm::vec2 screen =
            level->viewCorner + level->viewSize * glm::vec2((960.0f + world.x) / 1920.0f, (540.0f - world.y) / 1080.0f);
        return ImVec2(screen.x, screen.y);
    }

    ECS::Transform& Target() { return *level->Entities()[0].GetComponent<ECS::Transform>(); }

    EDITOR::Editor editor;
    EDITOR::DockView docks;
    std::shared_ptr<EDITOR::LevelEditor> level;
    std::function<void()> draw = [this] { docks.Draw(editor); };
};

TEST_F(LevelEditorInPane, TheViewLiesBelowTheTabsAndTheToolbarInsideItsPane)
{
    const ImGuiWindow* pane = Pane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(Tabs(), nullptr);
    EXPECT_GE(level->viewCorner.y, Tabs()->BarRect.Max.y + 60.0f);
    EXPECT_GE(level->viewCorner.x, pane->Pos.x);
    EXPECT_LE(level->viewCorner.x + level->viewSize.x, pane->Pos.x + pane->Size.x);
    EXPECT_LE(level->viewCorner.y + level->viewSize.y, pane->Pos.y + pane->Size.y);
    EXPECT_GT(level->viewSize.x, 800.0f);
    EXPECT_EQ(EDITOR::UndoCount(), 0u); // choosing the tab was nobody's edit
}

// A press that the tab took never reaches the tools, even with an entity or a gizmo handle under it.
TEST_F(LevelEditorInPane, APressOnATabNeverReachesTheTools)
{
    const ImVec2 tab = TabCentre("MainScene.json");
    Target().position = glm::vec3(WorldAt(tab), 0.0f);
    Frame();
    ClickAt(tab); // the selection tool
    EXPECT_TRUE(level->selection.empty());

    // The move arrow reaches 45 pixels right of the gizmo's centre: put it across the tab.
    level->selection = {0};
    level->currentTool = 1;
    Target().position = glm::vec3(WorldAt(ImVec2(tab.x - 20.0f, tab.y)), 0.0f);
    const glm::vec3 before = Target().position;
    Frame();
    DragFrom(tab, ImVec2(tab.x + 100.0f, tab.y));
    EXPECT_EQ(Target().position, before);
    EXPECT_FALSE(static_cast<EDITOR::Gizmo&>(*level->tools[1]).dragging);
    EXPECT_EQ(EDITOR::UndoCount(), 0u);
    EXPECT_TRUE(level->saved);
}

// In the view the same drag moves the entity along x by the drag's length in world units (the
// output is stretched over the view), as one undo step; the pane does not move.
TEST_F(LevelEditorInPane, DraggingTheMoveArrowInTheViewMovesXByTheDragInWorldUnits)
{
    level->selection = {0};
    level->currentTool = 1;
    Frame();
    const ImVec2 paneCorner = Pane()->Pos;
    const glm::vec2 viewCorner = level->viewCorner;
    const ImVec2 centre = ScreenAt({0.0f, 0.0f});

    DragFrom(ImVec2(centre.x + 20.0f, centre.y), ImVec2(centre.x + 170.0f, centre.y + 30.0f));
    EXPECT_NEAR(Target().position.x, 150.0f * 1920.0f / level->viewSize.x, 0.01f);
    EXPECT_EQ(Target().position.y, 0.0f);
    EXPECT_EQ(EDITOR::UndoCount(), 1u);
    EXPECT_FALSE(level->saved);
    EXPECT_EQ(Pane()->Pos.x, paneCorner.x);
    EXPECT_EQ(Pane()->Pos.y, paneCorner.y);
    EXPECT_EQ(level->viewCorner, viewCorner);

    // A drag over empty ground moves no window either.
    level->currentTool = 0;
    Frame();
    DragFrom(ScreenAt({-500.0f, 300.0f}), ScreenAt({-200.0f, 100.0f}));
    EXPECT_EQ(Pane()->Pos.x, paneCorner.x);
    EXPECT_EQ(Pane()->Pos.y, paneCorner.y);
    EXPECT_EQ(level->viewCorner, viewCorner);
}
