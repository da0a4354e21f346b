/*
 * Writes a small behaviour tree to disk as JSON, opens it in the tree editor and its properties
 * window, and drives both with simulated frames and mouse input. The constructor creates the
 * content before StartAssets, makes the editor active before building the windows, and ends with a
 * drawn frame, so a test begins with both windows laid out. Later frames and clicks draw through
 * DrawBoth, and ClickPopupItem relies on the popup geometry that an earlier frame left in ImGui.
 */
#include "unit/editor/TreeEditorFixture.h"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace EditorTests
{
    namespace
    {
        // Wraps a value in an object with one "Data" key. The wrapping nests: Position(100, 300)
        // becomes {"Data": {"x": {"Data": 100.0}, "y": {"Data": 300.0}}}.
        json Value(const json& data)
        {
            return json{{"Data", data}};
        }
        json Position(float x, float y)
        {
            return Value({{"x", Value(x)}, {"y", Value(y)}});
        }
        json Node(const std::string& type, json data)
        {
            return json{{"Type", type}, {"Embedded", true}, {"Instance", false}, {"Data", std::move(data)}};
        }
    } // namespace

    std::string TreeEditorFixture::TreeJson()
    {
        json nodes = json::array();
        // Children, Parent and Entry refer to nodes by their index in this array, so the push
        // order matters: Root is 0, Walk 1 and Rest 2.
        nodes.push_back(Node("Selector", {{"Name", Value("Root")},
                                          {"Position", Position(100.0f, 300.0f)},
                                          {"Children", Value(json::array({Value(1), Value(2)}))}}));
        // Built by hand because Node would add the Embedded and Instance keys, which this
        // decorator leaves out.
        json decorator = {{"Type", "Decorator"},
                          {"Data", {{"FunctionName", Value("IsOnDuty")}, {"Name", Value("On duty")}}}};
        nodes.push_back(Node("LogicNode", {{"Name", Value("Walk")},
                                           {"LogicName", Value("Patrol")},
                                           {"Parent", Value(0)},
                                           {"Position", Position(0.0f, 600.0f)},
                                           {"Decorators", Value(json::array({decorator}))}}));
        nodes.push_back(Node("WaitNode", {{"Name", Value("Rest")},
                                          {"Parent", Value(0)},
                                          {"WaitTime", Value(2.0)},
                                          {"Position", Position(400.0f, 600.0f)}}));
        json data = {{"Nodes", Value(nodes)},
                     {"Entry", Value({{"Entry", Value(0)}, {"Position", Position(100.0f, 50.0f)}})}};
        return json{{"Type", "BehaviorTree"}, {"Data", data}}.dump(4);
    }

    TreeEditorFixture::TreeEditorFixture()
    {
        // The preferences are written into EditorAssets, which the editor's install holds.
        Write("EditorAssets/Placeholder.json", R"({"Type":"Texture","Data":{}})");
        Write("Content/BehaviorTrees/Guard.json", TreeJson());
        StartAssets();
        EDITOR::Editor::SetActive(&editor);
        treeEditor = std::make_shared<EDITOR::BehaviorTreeEditor>(TreePath);
        properties = std::make_shared<EDITOR::BTEditorProperties>(treeEditor);
        ImGuiIO& io = ImGui::GetIO();
        // Rests the mouse inside the tree editor's window, with larger coordinates than any
        // position in the tree.
        io.MousePos = ImVec2(1100.0f, 1000.0f);
        Frame();
    }

    TreeEditorFixture::~TreeEditorFixture()
    {
        // The body runs before the members are destroyed, so the active editor is reset while
        // `editor` still exists.
        EDITOR::Editor::SetActive(nullptr);
    }

    std::filesystem::path TreeEditorFixture::TreeFile() const
    {
        return Root() / "Content" / "BehaviorTrees" / "Guard.json";
    }

    void TreeEditorFixture::DrawWindow(EDITOR::EditorWindow& window, float x, float width)
    {
        ImGui::SetNextWindowPos(ImVec2(x, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(width, 1080.0f));
        // Begin's result is ignored, so DoDraw runs even for a collapsed window, and ImGui
        // requires End in either case.
        ImGui::Begin(window.name.c_str(), nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
        window.DoDraw();
        ImGui::End();
    }

    void TreeEditorFixture::DrawBoth()
    {
        DrawWindow(*treeEditor, 0.0f, 1200.0f);
        DrawWindow(*properties, 1200.0f, 720.0f);
    }

    void TreeEditorFixture::ClickPopupItem(int index)
    {
        const ImGuiContext& g = *GImGui;
        // A failed ASSERT returns from this function only; the calling test carries on.
        ASSERT_FALSE(g.OpenPopupStack.empty());
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        // ImGui fills in this pointer when the popup is first drawn, so a frame must pass between
        // opening and clicking.
        ASSERT_NE(popup, nullptr);
        const ImGuiStyle& style = ImGui::GetStyle();
        const float line = ImGui::GetFontSize() + style.ItemSpacing.y;
        // Aims at the middle of the item's text, assuming every item above is one plain text line.
        // With font size 13, spacing 4 and padding 8, index 2 lies 8 + 34 + 6.5 = 48.5 below the
        // popup's top.
        const float y =
            popup->Pos.y + style.WindowPadding.y + line * static_cast<float>(index) + ImGui::GetFontSize() / 2;
        const float x = popup->Pos.x + std::min(popup->Size.x / 2.0f, 40.0f);
        ImGui::GetIO().MousePos = ImVec2(x, y);
        Frame();
        Frame(); // a menu opens on hover
        imgui.Click(x, y, [this] { DrawBoth(); });
    }
} // namespace EditorTests
