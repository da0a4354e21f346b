// Every act that changes a document, in every kind of editor window, as the user makes it: the
// window turns unsaved, and Ctrl+S then writes the change into the document's file.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include "ShippedEditorFixture.h"
#include "ai/BehaviorTree.h"
#include "ai/Leaves.h"
#include "assets/Archetype.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "debug/PropertyInspector.h"
#include "editor/AssetWindow.h"
#include "editor/BTEditorProperties.h"
#include "editor/BTNode.h"
#include "editor/BehaviorTreeEditor.h"
#include "editor/BuildAndRun.h"
#include "editor/ContentBrowser.h"
#include "editor/ContentFiles.h"
#include "editor/DockView.h"
#include "editor/Editor.h"
#include "editor/EditorHost.h"
#include "editor/EmitterDetails.h"
#include "editor/LevelEditor.h"
#include "editor/LevelEditorMapping.h"
#include "editor/LogWindow.h"
#include "editor/OpenAsset.h"
#include "editor/Outliner.h"
#include "editor/ParticleEditor.h"
#include "editor/PropertiesWindow.h"
#include "editor/RecoveryCopies.h"
#include "editor/ShapeWindow.h"
#include "editor/UndoRedo.h"
#include "editor/WindowInput.h"
#include "editor/WorldView.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"
#include "gl/graphics/render/RendererTestSupport.h"
#include "graphics/camera/Camera.h"
#include "graphics/particles/ParticleEmitter.h"
#include "graphics/render/Light.h"
#include "physics/Physics.h"
#include "physics/Shape.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "support/ContentBrowserDriver.h"
#include "support/HeadlessImGui.h"
#include "support/ShippedContentSession.h"
#include "support/TestSupport.h"

namespace EditorActsTest
{
    using EDITOR::BTNode;
    using json = nlohmann::json;

    // The editor as the host runs it: the docks drawn by the dock view over the whole display, the
    // shown dock the one of the opened document.
    struct Session
    {
        TestSupport::HeadlessImGui gui;
        EDITOR::Editor editor;
        EDITOR::DockView view;
        std::string dock;
        std::function<void()> draw = [this] { view.Draw(editor); };

        // A window is brought forward as the host brings it (an undo's, a file opened again).
        Session()
        {
            editor.showWindow = [this](const EDITOR::EditorWindow* window) { view.ShowWindow(editor, window); };
        }

        void Frame(int count = 1)
        {
            for (int i = 0; i < count; ++i)
                gui.Frame(draw);
        }
        void Press(int key) { gui.Press(key, draw); }
        void Click(glm::vec2 at) { gui.Click(at.x, at.y, draw); }
        void MoveTo(glm::vec2 at)
        {
            ImGui::GetIO().MousePos = ImVec2(at.x, at.y);
            Frame();
        }
        // Press at `from`, move to `to` with the button held, release there.
        void Drag(glm::vec2 from, glm::vec2 to)
        {
            ImGuiIO& io = ImGui::GetIO();
            MoveTo(from);
            io.MouseDown[0] = true;
            Frame();
            for (float t : {0.5f, 1.0f, 1.0f})
                MoveTo(from + (to - from) * t);
            io.MouseDown[0] = false;
            Frame(2);
        }
        void CtrlS()
        {
            ImGui::GetIO().KeyCtrl = true;
            Press(GLFW_KEY_S);
            ImGui::GetIO().KeyCtrl = false;
            Frame();
        }

        std::vector<std::shared_ptr<EDITOR::EditorWindow>> Windows()
        {
            EDITOR::Dock* held = editor.FindDock(dock);
            return held == nullptr ? std::vector<std::shared_ptr<EDITOR::EditorWindow>>{} : held->windows;
        }
        // The window of the dock's centre pane: the one that shows its document.
        std::shared_ptr<EDITOR::EditorWindow> Document()
        {
            for (const auto& window : Windows())
                if (EDITOR::PaneOf(window->name) == EDITOR::Pane::Centre)
                    return window;
            return nullptr;
        }
        template <typename T> std::shared_ptr<T> Find()
        {
            for (const auto& window : Windows())
                if (auto found = std::dynamic_pointer_cast<T>(window))
                    return found;
            return nullptr;
        }
        // The region the dock view gives the window's contents.
        static ImGuiWindow* Region(const EDITOR::EditorWindow& window)
        {
            for (ImGuiWindow* drawn : GImGui->Windows)
                if (drawn->Active && std::string(drawn->Name).find("/" + window.name + "_") != std::string::npos)
                    return drawn;
            return nullptr;
        }
        // Types into the inspector's field for the named property of the object (of that type) that
        // the window draws: hovered down the region's right half, Ctrl+clicked (a number's drag field
        // turns into a text field), the text replacing the field's, Enter ending the edit.
        bool TypeInto(const EDITOR::EditorWindow& window, const void* object, const Reflection::TypeInfo& type,
                      const std::string& property, const std::string& text)
        {
            return TypeInto(Region(window), object, type, property, text);
        }
        // The same for an entity in the properties window, which keys it by its identity first.
        bool TypeIntoEntity(const EDITOR::EditorWindow& window, const ECS::Archetype& entity,
                            const std::string& property, const std::string& text)
        {
            return TypeInto(Region(window), &entity, Reflection::Database::GetType<ECS::Archetype>(), property, text,
                            EDITOR::EntityKey(entity));
        }
        // The same in a child region of the window's (found by its name).
        bool TypeInto(const EDITOR::EditorWindow& window, const std::string& child, const void* object,
                      const Reflection::TypeInfo& type, const std::string& property, const std::string& text)
        {
            return TypeInto(ChildRegion(window, child), object, type, property, text);
        }
        bool TypeInto(const ImGuiWindow* region, const void* object, const Reflection::TypeInfo& type,
                      const std::string& property, const std::string& text, const void* key = nullptr)
        {
            if (!TypeWithoutEnter(region, object, type, property, text, key))
                return false;
            gui.Press(GLFW_KEY_ENTER, draw);
            Frame();
            return true;
        }
        // The same without the Enter: the text stays in the field, its edit under way.
        bool TypeWithoutEnter(const ImGuiWindow* region, const void* object, const Reflection::TypeInfo& type,
                              const std::string& property, const std::string& text, const void* key = nullptr)
        {
            if (!TakeField(region, FieldId(region, object, type, property, "##VarInput", key), true))
                return false;
            gui.TypeWithoutEnter(text, draw);
            return true;
        }
        static const ImGuiWindow* ChildRegion(const EDITOR::EditorWindow& window, const std::string& child)
        {
            const ImGuiWindow* region = Region(window);
            for (ImGuiWindow* drawn : GImGui->Windows)
                if (region != nullptr && drawn->Active && drawn->ParentWindow == region &&
                    std::string(drawn->Name).find("/" + child + "_") != std::string::npos)
                    return drawn;
            return nullptr;
        }
        // The id seed of the row the inspector draws a property of the object in (the object, the
        // property's group, its place), after the `key` its window pushes first (when not null).
        static ImGuiID PropertySeed(const ImGuiWindow* region, const void* object, const Reflection::TypeInfo& type,
                                    const std::string& property, const void* key = nullptr)
        {
            const auto& properties = type.properties;
            const auto found = std::find_if(properties.begin(), properties.end(),
                                            [&](const Reflection::Property& p) { return p.name == property; });
            if (region == nullptr || found == properties.end())
                return 0;
            const int place = static_cast<int>(found - properties.begin());
            ImGuiID seed = key != nullptr ? ImHashData(&key, sizeof(key), region->ID) : region->ID;
            seed = ImHashData(&object, sizeof(object), seed);
            seed = ImHashStr(found->group.c_str(), 0, seed);
            return ImHashData(&place, sizeof(place), seed);
        }
        static ImGuiID FieldId(const ImGuiWindow* region, const void* object, const Reflection::TypeInfo& type,
                               const std::string& property, const char* label, const void* key = nullptr)
        {
            return ImHashStr(label, 0, PropertySeed(region, object, type, property, key));
        }
        // Hovers the region (down its right half first, then row by row) until the item is hovered
        // and clicks it there, with Ctrl held when `ctrl` (a number's drag field turns into a text field).
        bool TakeField(const ImGuiWindow* region, ImGuiID id, bool ctrl)
        {
            if (region == nullptr || id == 0)
                return false;
            const auto take = [&](glm::vec2 at)
            {
                ImGui::GetIO().KeyCtrl = ctrl;
                Click(at);
                ImGui::GetIO().KeyCtrl = false;
                foundAt[id] = at;
                return true;
            };
            // Where it was found before, first.
            if (const auto known = foundAt.find(id); known != foundAt.end())
            {
                MoveTo(known->second);
                if (GImGui->HoveredId == id)
                    return take(known->second);
            }
            for (const float along : {0.75f, 0.0f})
                for (float y = region->Pos.y + 2.0f; y < region->Pos.y + region->Size.y; y += 4.0f)
                    for (float x = region->Pos.x + (along > 0.0f ? region->Size.x * along : 4.0f);
                         x<region->Pos.x + region->Size.x; x += along> 0.0f ? region->Size.x : 8.0f)
                    {
                        MoveTo({x, y});
                        if (GImGui->HoveredId == id)
                            return take({x, y});
                    }
            return false;
        }
        std::map<ImGuiID, glm::vec2> foundAt;
        // Hovers down the region's right half until the item of that id is hovered; clicks it there
        // (with Ctrl held when `ctrl`: a number's drag field turns into a text field).
        bool ClickInColumn(const EDITOR::EditorWindow& window, ImGuiID id, bool ctrl = false)
        {
            const ImGuiWindow* region = Region(window);
            if (region == nullptr)
                return false;
            const float x = region->Pos.x + region->Size.x * 0.75f;
            for (float y = region->Pos.y + 2.0f; y < region->Pos.y + region->Size.y; y += 4.0f)
            {
                MoveTo({x, y});
                if (GImGui->HoveredId != id)
                    continue;
                ImGui::GetIO().KeyCtrl = ctrl;
                Click({x, y});
                ImGui::GetIO().KeyCtrl = false;
                return true;
            }
            return false;
        }
        // The id seed inside a component's tree node, opened first when it is closed (its id: the
        // seed given, then the node's label). `object` is the component as its type is drawn.
        static ImGuiID Seed(ImGuiID seed, const void* pointer) { return ImHashData(&pointer, sizeof(pointer), seed); }
        static ImGuiID Seed(ImGuiID seed, int value) { return ImHashData(&value, sizeof(value), seed); }
        static ImGuiID Seed(ImGuiID seed, const char* text) { return ImHashStr(text, 0, seed); }
        // A tree node's label is hovered only where its text is: the row is found by the "X" button
        // that the component lists draw first on it (in the columns `left` to `right` of the region),
        // then the row is hovered rightwards until the node is; clicked there.
        bool ClickNodeBesideItsX(const EDITOR::EditorWindow& window, ImGuiID node, float left, float right,
                                 const char* typeName = "ScriptComponent")
        {
            const ImGuiWindow* region = Region(window);
            if (region == nullptr)
                return false;
            const ImGuiID button = ImHashStr("X", 0, node), label = ImHashStr(typeName, 0, node);
            // A button is a frame high (19 pixels) and at least 15 wide.
            for (float y = region->Pos.y + 2.0f; y < region->Pos.y + region->Size.y; y += 8.0f)
                for (float x = region->Pos.x + left; x < region->Pos.x + right; x += 8.0f)
                {
                    MoveTo({x, y});
                    if (GImGui->HoveredId != button)
                        continue;
                    for (float along = x; along < region->Pos.x + region->Size.x; along += 4.0f)
                    {
                        MoveTo({along, y});
                        if (GImGui->HoveredId == label)
                        {
                            Click({along, y});
                            return true;
                        }
                    }
                    return false;
                }
            return false;
        }
        // The field "##<name>" that the inspector draws for a saved script field of the component,
        // whose tree node "ScriptComponent" has the id seed `node` (its "X" button in the columns
        // `left` to `right`); the node is opened first.
        bool TypeIntoScriptField(const EDITOR::EditorWindow& window, ImGuiID node, float left, float right,
                                 const ECS::ScriptComponent* script, const std::string& name, const std::string& text,
                                 bool byHand = false)
        {
            const ImGuiID open = Seed(node, "ScriptComponent");
            if (!ClickNodeBesideItsX(window, node, left, right))
                return false;
            Frame();
            const auto& properties = Reflection::Database::GetType<ECS::ScriptComponent>().properties;
            const auto data = std::find_if(properties.begin(), properties.end(),
                                           [](const Reflection::Property& p) { return p.name == "Data"; });
            const ImGuiID seed = Seed(Seed(Seed(open, static_cast<const void*>(script)), data->group.c_str()),
                                      static_cast<int>(data - properties.begin()));
            if (!ClickInColumn(window, ImHashStr(("##" + name).c_str(), 0, seed), true))
                return false;
            if (byHand)
                gui.TypeByHand(text, draw);
            else
                gui.Type(text, draw);
            Frame();
            return true;
        }
        // Hovers a box of the window's region (from its corner), a few pixels at a time, until the
        // item is hovered; clicks it there.
        bool ClickItem(const EDITOR::EditorWindow& window, ImGuiID id, glm::vec2 from, glm::vec2 size)
        {
            const ImGuiWindow* region = Region(window);
            if (region == nullptr)
                return false;
            const glm::vec2 corner = glm::vec2(region->Pos.x, region->Pos.y) + from;
            for (float y = corner.y + 2.0f; y < corner.y + size.y; y += 4.0f)
                for (float x = corner.x + 2.0f; x < corner.x + size.x; x += 8.0f)
                {
                    MoveTo({x, y});
                    if (GImGui->HoveredId == id)
                    {
                        Click({x, y});
                        return true;
                    }
                }
            return false;
        }

        // A dock's tab closed with the middle button, as ImGui lets the user close a tab.
        bool CloseDock(const std::string& name)
        {
            const ImGuiWindow* host = ImGui::FindWindowByName("##Editor");
            ImGuiTabBar* tabs = host == nullptr ? nullptr : GImGui->TabBars.GetByKey(ImHashStr("##Docks", 0, host->ID));
            if (tabs == nullptr)
                return false;
            for (const ImGuiTabItem& tab : tabs->Tabs)
                // A dock's tab is labelled "<title>###<dock's name>".
                if (const std::string label = tabs->GetTabName(&tab);
                    label.size() > name.size() && label.ends_with("###" + name))
                {
                    MoveTo({tabs->BarRect.Min.x + tab.Offset + tab.Width * 0.5f,
                            (tabs->BarRect.Min.y + tabs->BarRect.Max.y) * 0.5f});
                    ImGui::GetIO().MouseDown[2] = true;
                    Frame();
                    ImGui::GetIO().MouseDown[2] = false;
                    Frame();
                    return true;
                }
            return false;
        }
        // The modal's button (0 Save all, 1 Discard, 2 Cancel; the browser's "Delete?": 0 OK, 1 Cancel),
        // on its last row, 120 pixels wide each.
        bool Answer(int button, const char* modalName = EDITOR::DockView::ModalName)
        {
            Frame(2); // an auto-sized window takes its size and place over its first frames
            const ImGuiWindow* modal = ImGui::FindWindowByName(modalName);
            if (modal == nullptr || !modal->Active)
                return false;
            const ImGuiStyle& style = ImGui::GetStyle();
            Click({modal->Pos.x + style.WindowPadding.x + static_cast<float>(button) * (120.0f + style.ItemSpacing.x) +
                       60.0f,
                   modal->Pos.y + modal->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f});
            Frame();
            return true;
        }

        // The tree editor's graph node showing the behaviour node of that name, and points on it.
        BTNode* TreeNode(const std::string& name)
        {
            for (const auto& shown : Find<EDITOR::BehaviorTreeEditor>()->graph.nodes)
                if (auto* box = dynamic_cast<BTNode*>(shown.get()); box != nullptr && box->node->Name == name)
                    return box;
            return nullptr;
        }
        // Below the input bar, on the node's own row: the box, not a pin.
        glm::vec2 OnBox(const std::string& name)
        {
            const BTNode* box = TreeNode(name);
            return box->node->Position + Find<EDITOR::BehaviorTreeEditor>()->graph.pan +
                   glm::vec2(BTNode::Width * 0.5f, BTNode::BarHeight + box->topGap + 4.0f);
        }
    };

    // The id seed of the "ScriptComponent" tree node of the entity's component list in the
    // properties window: the entity's key, the archetype, its components' group and place, the
    // component and its type's name.
    ImGuiID ScriptNodeInProperties(const EDITOR::EditorWindow& properties, const ECS::Archetype& entity,
                                   const ECS::Component* component, const char* typeName = "ScriptComponent")
    {
        const ImGuiWindow* region = Session::Region(properties);
        const auto& fields = Reflection::Database::GetType<ECS::Archetype>().properties;
        const auto list = std::find_if(fields.begin(), fields.end(),
                                       [](const Reflection::Property& p) { return p.name == "components"; });
        const auto place = std::find(entity.components.begin(), entity.components.end(), component);
        if (region == nullptr || list == fields.end() || place == entity.components.end())
            return 0;
        ImGuiID seed =
            Session::Seed(Session::Seed(region->ID, EDITOR::EntityKey(entity)), static_cast<const void*>(&entity));
        seed = Session::Seed(Session::Seed(seed, list->group.c_str()), static_cast<int>(list - fields.begin()));
        return Session::Seed(Session::Seed(seed, static_cast<const void*>(component)), typeName);
    }

    // The entity's script component and, through `component`, the list's pointer to it.
    const ECS::ScriptComponent* ScriptOf(const ECS::Archetype& entity, const ECS::Component** component)
    {
        for (const ECS::Component* held : entity.components)
            if (const auto* script = dynamic_cast<const ECS::ScriptComponent*>(held))
            {
                *component = held;
                return script;
            }
        return nullptr;
    }

    // MainScene's player, whatever it is named by then: the entity whose script saves a `speed`.
    bool IsThePlayer(const ECS::Archetype& entity)
    {
        const ECS::Component* component = nullptr;
        const ECS::ScriptComponent* script = ScriptOf(entity, &component);
        return script != nullptr && script->Data.HasField("speed");
    }

    struct Act
    {
        const char* name;
        std::function<void(Session&)> act;
    };

    struct Document
    {
        const char* file; // under Content
        std::vector<Act> acts;
    };

    // A file of Content (as "BehaviorTrees/GuardPatrol.json") as the browser names it, and as the
    // asset manager's key.
    std::string BrowserPath(const std::string& file)
    {
        std::string path = ".\\Content\\" + file;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }
    std::string ContentKey(const std::string& file)
    {
        return Platform::ToLowerAscii(BrowserPath(file));
    }
} // namespace EditorActsTest

// Every act test edits a copy of the shipped content.
class EditorActs : public ShippedEditorTest
{
};

TEST_F(EditorActs, EveryActMarksItsWindowUnsavedAndCtrlSWritesIt)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
    io.KeyMap[ImGuiKey_RightArrow] = GLFW_KEY_RIGHT;

    const auto tree = [](Session& s) { return s.Find<EDITOR::BehaviorTreeEditor>(); };
    const auto level = [](Session& s) { return s.Find<EDITOR::LevelEditor>(); };
    const Document documents[] = {
        {"BehaviorTrees/GuardPatrol.json",
         {
             {"a node added",
              [&](Session& s)
              {
                  s.MoveTo((tree(s)->graphMin + tree(s)->graphMax) * 0.5f);
                  ASSERT_TRUE(tree(s)->CreateNode("WaitNode")); // what "Add Node" chooses
              }},
             {"a link dragged from the root's output to the new node's input",
              [&](Session& s) { s.Drag(s.TreeNode("Guard")->output->anchor, s.TreeNode("NewNode")->input->anchor); }},
             {"the link cut with Ctrl+click",
              [&](Session& s)
              {
                  const glm::vec2 middle =
                      (s.TreeNode("Guard")->output->anchor + s.TreeNode("NewNode")->input->anchor) * 0.5f;
                  ImGui::GetIO().KeyCtrl = true;
                  s.Click(middle);
                  ImGui::GetIO().KeyCtrl = false;
              }},
             {"a node dragged",
              [&](Session& s) { s.Drag(s.OnBox("NewNode"), s.OnBox("NewNode") + glm::vec2(30, 20)); }},
             {"a node nudged with an arrow key",
              [&](Session& s)
              {
                  s.Click(s.OnBox("NewNode"));
                  s.Press(GLFW_KEY_RIGHT);
              }},
             {"an unlinked node deleted",
              [&](Session& s)
              {
                  s.Click(s.OnBox("NewNode"));
                  s.Press(GLFW_KEY_DELETE);
              }},
             {"the root deleted",
              [&](Session& s)
              {
                  s.Click(s.OnBox("Guard"));
                  s.Press(GLFW_KEY_DELETE);
              }},
             {"a field typed in the properties",
              [&](Session& s)
              {
                  s.Click(s.OnBox("Look around"));
                  auto* wait = static_cast<WaitNode*>(s.TreeNode("Look around")->node);
                  ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::BTEditorProperties>(), wait,
                                         Reflection::Database::GetType<WaitNode>(), "WaitTime", "7"));
                  EXPECT_EQ(wait->WaitTime, 7.0f);
              }},
         }},
        {"Scenes/MainScene.json",
         {
             {"an entity added with A in the view",
              [&](Session& s)
              {
                  s.Click(level(s)->viewCorner + level(s)->viewSize * 0.5f);
                  s.Press(GLFW_KEY_A);
              }},
             {"a field typed in the properties",
              [&](Session& s)
              {
                  level(s)->SelectSingle(0);
                  s.Frame();
                  ASSERT_TRUE(
                      s.TypeIntoEntity(*s.Find<EDITOR::PropertiesWindow>(), level(s)->Entities()[0], "name", "Hero"));
                  EXPECT_EQ(level(s)->Entities()[0].name, "Hero");
              }},
             {"a script field typed in the properties",
              [&](Session& s)
              {
                  auto& entities = level(s)->Entities();
                  const auto player = std::find_if(entities.begin(), entities.end(), IsThePlayer);
                  ASSERT_NE(player, entities.end());
                  level(s)->SelectSingle(static_cast<std::size_t>(player - entities.begin()));
                  s.Frame();
                  const ECS::Component* component = nullptr;
                  const ECS::ScriptComponent* script = ScriptOf(*player, &component);
                  ASSERT_NE(script, nullptr);
                  const auto properties = s.Find<EDITOR::PropertiesWindow>();
                  // The component list's buttons lie two indents in (the archetype's fields, their group).
                  ASSERT_TRUE(s.TypeIntoScriptField(*properties,
                                                    ScriptNodeInProperties(*properties, *player, component), 30.0f,
                                                    90.0f, script, "speed", "3.5"));
                  EXPECT_EQ(script->Data.table["speed"].ToNumber(), 3.5);
              }},
             {"an entity moved with the gizmo",
              [&](Session& s)
              {
                  level(s)->SelectSingle(0);
                  level(s)->currentTool = 1; // move
                  s.Frame();
                  // Where the gizmo is drawn: the view shows the renderer's output stretched.
                  const glm::vec2 output = ECS::Camera::WorldToScreen({level(s)->SelectionCentre(), 0.0f});
                  const glm::vec2 centre =
                      level(s)->viewCorner + level(s)->viewSize * output / EDITOR::LevelMapping::OutputSize();
                  s.Drag(centre, centre + glm::vec2(40.0f, 0.0f));
                  level(s)->currentTool = 0;
              }},
             {"entities duplicated",
              [&](Session& s)
              {
                  level(s)->SelectSingle(0);
                  level(s)->DuplicateEntity(); // Ctrl+D and the options' "Duplicate"
              }},
             {"an entity deleted",
              [&](Session& s)
              {
                  level(s)->DeleteEntity(static_cast<int>(level(s)->Entities().size()) - 1); // Delete, "Delete"
              }},
             {"the deletion undone", [](Session&) { EDITOR::Undo(); }},
             {"and redone", [](Session&) { EDITOR::Redo(); }},
         }},
        {"Shapes/Boulder.json",
         {
             {"mag typed in the sidebar",
              [&](Session& s)
              {
                  const auto shape = s.Find<EDITOR::ShapeWindow>();
                  ASSERT_TRUE(s.TypeInto(*shape, "Sidebar", &shape->shown,
                                         Reflection::Database::GetType<ECS::ShapeData>(), "mag", "30"));
                  EXPECT_EQ(shape->shown.magX, 30.0f);
              }},
             {"the points cleared with Delete",
              [&](Session& s)
              {
                  const glm::vec2 origin = s.Find<EDITOR::ShapeWindow>()->origin;
                  s.Click(origin + glm::vec2(150.0f, 150.0f));
                  s.Press(GLFW_KEY_DELETE);
              }},
             {"a point placed with A",
              [&](Session& s)
              {
                  s.MoveTo(s.Find<EDITOR::ShapeWindow>()->origin + glm::vec2(50.0f, 0.0f));
                  s.Press(GLFW_KEY_A);
              }},
             {"the point undone", [](Session&) { EDITOR::Undo(); }},
         }},
        {"Particles/Sparks.json",
         {
             {"a field typed in the details",
              [&](Session& s)
              {
                  const ECS::ParticleEmitter* emitter = s.Find<EDITOR::ParticleEditor>()->Emitter();
                  ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::EmitterDetails>(), emitter,
                                         Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "3"));
                  EXPECT_EQ(emitter->duration, 3.0f);
              }},
         }},
        {"Archetypes/Crate.json",
         {
             {"a component removed with its X",
              [&](Session& s)
              {
                  const auto window = s.Find<EDITOR::AssetWindow>();
                  const auto* crate = static_cast<const ECS::Archetype*>(window->asset);
                  ASSERT_FALSE(crate->components.empty());
                  const ECS::Component* first = crate->components.front();
                  const ImGuiWindow* region = Session::Region(*window);
                  ASSERT_NE(region, nullptr);
                  const ImGuiID id = ImHashStr("X", 0, ImHashData(&first, sizeof(first), region->ID));
                  // Its buttons stand beside the preview.
                  ASSERT_TRUE(s.ClickItem(*window, id, {960.0f, 0.0f}, {80.0f, 200.0f}));
              }},
             {"a script field typed in its ScriptComponent",
              [&](Session& s)
              {
                  const auto window = s.Find<EDITOR::AssetWindow>();
                  const auto* crate = static_cast<const ECS::Archetype*>(window->asset);
                  const ECS::Component* component = nullptr;
                  const ECS::ScriptComponent* script = ScriptOf(*crate, &component);
                  ASSERT_NE(script, nullptr);
                  const ImGuiWindow* region = Session::Region(*window);
                  ASSERT_NE(region, nullptr);
                  // Its buttons stand beside the preview.
                  ASSERT_TRUE(s.TypeIntoScriptField(*window,
                                                    Session::Seed(region->ID, static_cast<const void*>(component)),
                                                    960.0f, 1040.0f, script, "quietTime", "0.75"));
                  // The same component, edited where it lies: nothing was reloaded under the window.
                  EXPECT_EQ(ScriptOf(*crate, &component), script);
                  EXPECT_EQ(script->Data.table["quietTime"].ToNumber(), 0.75);
              }},
         }},
        {"Scripts/PressCounter.json",
         {
             {"a field typed in the asset window",
              [&](Session& s)
              {
                  const auto window = s.Find<EDITOR::AssetWindow>();
                  ASSERT_TRUE(s.TypeInto(*window, window->asset, Reflection::Database::GetTypeByName(window->typeName),
                                         "scriptFile", ".\\content\\scripts\\gate.lua"));
              }},
         }},
    };

    for (const Document& document : documents)
    {
        SCOPED_TRACE(document.file);
        const std::filesystem::path file = content->Path() / "Content" / document.file;
        const std::string key = ContentKey(document.file);
        EDITOR::OpenAsset(key, false);
        session.dock = file.filename().string();
        ASSERT_NE(session.editor.FindDock(session.dock), nullptr);
        session.view.shownDock = session.dock;
        session.Frame(3);
        for (const Act& act : document.acts)
        {
            SCOPED_TRACE(act.name);
            for (const auto& window : session.Windows())
                ASSERT_TRUE(window->saved) << window->name << " before the act";
            const json before = json::parse(TestSupport::ReadFile(file));
            act.act(session);
            session.Frame();
            // The document's own window carries the mark: its tab shows it, closing asks about it.
            for (const auto& window : session.Windows())
                if (window->name == key)
                {
                    EXPECT_FALSE(window->saved) << window->name;
                }
            session.CtrlS();
            for (const auto& window : session.Windows())
                EXPECT_TRUE(window->saved) << window->name << " after Ctrl+S";
            EXPECT_FALSE(json::diff(before, json::parse(TestSupport::ReadFile(file))).empty())
                << "Ctrl+S wrote nothing new";
        }
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// Every edit is an undo step of the window that made it, whatever window or field made it: Ctrl+Z
// right after it takes back that edit (and shows its window), never an older step of another
// document, which stays as it was and saved; Ctrl+Y gives the edit back, and Ctrl+S writes what is
// shown each time.
TEST_F(EditorActs, EveryEditIsOneUndoStepOfItsOwnWindow)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    ASSERT_TRUE(WriteSpotPreset(*content));

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;

    const auto open = [&](const std::string& file)
    {
        EDITOR::OpenAsset(ContentKey(file), false);
        session.dock = std::filesystem::path(file).filename().string();
        // As the host brings an open document forward.
        for (const auto& window : session.Windows())
            if (window->name == ContentKey(file))
                session.view.ShowWindow(session.editor, window.get());
        session.Frame(3);
    };
    const auto documentWindow = [&](const std::string& file) -> std::shared_ptr<EDITOR::EditorWindow>
    {
        for (const auto& window : session.Windows())
            if (window->name == ContentKey(file))
                return window;
        return nullptr;
    };
    const auto level = [](Session& s) { return s.Find<EDITOR::LevelEditor>(); };
    // The older step, of another document, saved after it was made: what a stray Ctrl+Z would take back.
    const Act olderSceneStep{"an entity added to MainScene",
                             [&](Session& s) { level(s)->AddEntity(ECS::Archetype{}); }};
    const Act olderShapeStep{"Boulder's mag typed", [&](Session& s)
                             {
                                 const auto shape = s.Find<EDITOR::ShapeWindow>();
                                 ASSERT_TRUE(s.TypeInto(*shape, "Sidebar", &shape->shown,
                                                        Reflection::Database::GetType<ECS::ShapeData>(), "mag",
                                                        shape->shown.magX == 40.0f ? "44" : "40"));
                             }};
    struct Row
    {
        const char* file;
        const char* otherFile;
        const Act* older;
        Act edit;
        // What the edit starts from (an entity selected: a step of its own), when anything.
        std::function<void(Session&)> prepare = nullptr;
    };
    const auto selectFirst = [&](Session& s)
    {
        level(s)->SelectSingle(0);
        s.Frame();
    };
    const auto player = [&](Session& s)
    {
        auto& entities = level(s)->Entities();
        return std::find_if(entities.begin(), entities.end(), IsThePlayer);
    };
    const auto selectPlayer = [&](Session& s)
    {
        ASSERT_NE(player(s), level(s)->Entities().end());
        level(s)->SelectSingle(static_cast<std::size_t>(player(s) - level(s)->Entities().begin()));
        s.Frame();
    };
    const Row rows[] = {
        {"BehaviorTrees/GuardPatrol.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"a node's field typed in the tree's properties",
          [&](Session& s)
          {
              s.Click(s.OnBox("Look around"));
              auto* wait = static_cast<WaitNode*>(s.TreeNode("Look around")->node);
              ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::BTEditorProperties>(), wait,
                                     Reflection::Database::GetType<WaitNode>(), "WaitTime", "7"));
          }}},
        {"BehaviorTrees/GuardPatrol.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"a node dragged in the graph",
          [&](Session& s) { s.Drag(s.OnBox("Look around"), s.OnBox("Look around") + glm::vec2(30, 20)); }}},
        {"BehaviorTrees/GuardPatrol.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"a node deleted in the graph",
          [&](Session& s)
          {
              s.Click(s.OnBox("Look around"));
              s.Press(GLFW_KEY_DELETE);
          }}},
        {"Scenes/MainScene.json",
         "Shapes/Boulder.json",
         &olderShapeStep,
         {"an entity's name typed in the properties",
          [&](Session& s)
          {
              ASSERT_TRUE(s.TypeIntoEntity(*s.Find<EDITOR::PropertiesWindow>(), level(s)->Entities()[0], "name",
                                           level(s)->Entities()[0].name == "Hero" ? "Heroine" : "Hero"));
          }},
         selectFirst},
        {"Scenes/MainScene.json",
         "Shapes/Boulder.json",
         &olderShapeStep,
         {"a script field typed in the properties",
          [&](Session& s)
          {
              const ECS::Component* component = nullptr;
              const ECS::ScriptComponent* script = ScriptOf(*player(s), &component);
              ASSERT_NE(script, nullptr);
              const auto properties = s.Find<EDITOR::PropertiesWindow>();
              ASSERT_TRUE(s.TypeIntoScriptField(*properties, ScriptNodeInProperties(*properties, *player(s), component),
                                                30.0f, 90.0f, script, "speed", "3.5"));
          }},
         selectPlayer},
        {"Scenes/MainScene.json",
         "Shapes/Boulder.json",
         &olderShapeStep,
         {"a Transform's rotation typed in the properties (a step of its own)",
          [&](Session& s)
          {
              ECS::Archetype& entity = *player(s);
              ECS::Transform* transform = EDITOR::LevelMapping::OwnTransform(entity);
              const auto held = std::find_if(entity.components.begin(), entity.components.end(),
                                             [](const ECS::Component* c)
                                             { return dynamic_cast<const ECS::Transform*>(c) != nullptr; });
              ASSERT_TRUE(transform != nullptr && held != entity.components.end());
              const auto properties = s.Find<EDITOR::PropertiesWindow>();
              const ImGuiID node = ScriptNodeInProperties(*properties, entity, *held, "Transform");
              ASSERT_TRUE(s.ClickNodeBesideItsX(*properties, node, 30.0f, 90.0f, "Transform"));
              s.Frame();
              const auto& fields = Reflection::Database::GetType<ECS::Transform>().properties;
              const auto rotation = std::find_if(fields.begin(), fields.end(),
                                                 [](const Reflection::Property& p) { return p.name == "rotation"; });
              const void* object = transform;
              const ImGuiID seed = Session::Seed(
                  Session::Seed(Session::Seed(Session::Seed(node, "Transform"), object), rotation->group.c_str()),
                  static_cast<int>(rotation - fields.begin()));
              ASSERT_TRUE(s.ClickInColumn(*properties, ImHashStr("##VarInput", 0, seed), true));
              s.gui.Type(transform->rotation == 33.0f ? "34" : "33", s.draw);
              s.Frame();
          }},
         selectPlayer},
        {"Scenes/MainScene.json",
         "Shapes/Boulder.json",
         &olderShapeStep,
         {"a component added with the properties' Add",
          [&](Session& s)
          {
              EDITOR::LevelEditor::chosenComponentType = &Reflection::Database::GetType<ECS::Light>();
              EDITOR::LevelEditor::chosenComponentPreset.clear();
              level(s)->usePreset = false;
              level(s)->addComponentRequest = true;
              s.Frame(3);
              ASSERT_FALSE(GImGui->OpenPopupStack.empty());
              const ImGuiWindow* popup = GImGui->OpenPopupStack.back().Window;
              ASSERT_NE(popup, nullptr);
              const ImGuiID add = ImHashStr("Add", 0, popup->ID);
              bool clicked = false;
              for (float y = popup->Pos.y + 2.0f; y < popup->Pos.y + popup->Size.y && !clicked; y += 4.0f)
                  for (float x = popup->Pos.x + 4.0f; x < popup->Pos.x + popup->Size.x && !clicked; x += 8.0f)
                  {
                      s.MoveTo({x, y});
                      if (GImGui->HoveredId == add)
                      {
                          s.Click({x, y});
                          clicked = true;
                      }
                  }
              ASSERT_TRUE(clicked);
              EXPECT_NE(level(s)->Entities()[0].GetComponent<ECS::Light>(), nullptr);
          }},
         selectFirst},
        {"Shapes/Boulder.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"the points cleared with Delete",
          [&](Session& s)
          {
              s.Click(s.Find<EDITOR::ShapeWindow>()->origin + glm::vec2(150.0f, 150.0f));
              s.Press(GLFW_KEY_DELETE);
          }}},
        {"Particles/Sparks.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"a field typed in the emitter's details",
          [&](Session& s)
          {
              const ECS::ParticleEmitter* emitter = s.Find<EDITOR::ParticleEditor>()->Emitter();
              ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::EmitterDetails>(), emitter,
                                     Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "3"));
          }}},
        {"Archetypes/Crate.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"a component removed with its X",
          [&](Session& s)
          {
              const auto window = s.Find<EDITOR::AssetWindow>();
              const auto* crate = static_cast<const ECS::Archetype*>(window->asset);
              ASSERT_FALSE(crate->components.empty());
              const ECS::Component* first = crate->components.front();
              const ImGuiWindow* region = Session::Region(*window);
              ASSERT_NE(region, nullptr);
              const ImGuiID id = ImHashStr("X", 0, ImHashData(&first, sizeof(first), region->ID));
              ASSERT_TRUE(s.ClickItem(*window, id, {960.0f, 0.0f}, {80.0f, 200.0f}));
          }}},
        {"Archetypes/Crate.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"a script field typed in its ScriptComponent",
          [&](Session& s)
          {
              const auto window = s.Find<EDITOR::AssetWindow>();
              const auto* crate = static_cast<const ECS::Archetype*>(window->asset);
              const ECS::Component* component = nullptr;
              const ECS::ScriptComponent* script = ScriptOf(*crate, &component);
              ASSERT_NE(script, nullptr);
              const ImGuiWindow* region = Session::Region(*window);
              ASSERT_NE(region, nullptr);
              ASSERT_TRUE(s.TypeIntoScriptField(*window, Session::Seed(region->ID, static_cast<const void*>(component)),
                                                960.0f, 1040.0f, script, "quietTime", "0.75"));
          }}},
        {"Presets/Spot.json",
         "Scenes/MainScene.json",
         &olderSceneStep,
         {"a field typed in the asset window",
          [&](Session& s)
          {
              const auto window = s.Find<EDITOR::AssetWindow>();
              ASSERT_TRUE(s.TypeInto(*window, window->asset, Reflection::Database::GetType<ECS::Transform>(),
                                     "rotation", "45"));
          }}},
    };

    const auto fileOf = [&](const std::string& file)
    { return json::parse(TestSupport::ReadFile(content->Path() / "Content" / file)); };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.file) + ": " + row.edit.name);
        open(row.otherFile);
        row.older->act(session);
        session.Frame();
        session.CtrlS();
        const auto other = documentWindow(row.otherFile);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(other->saved);
        const json otherFile = fileOf(row.otherFile);

        open(row.file);
        const auto window = documentWindow(row.file);
        ASSERT_NE(window, nullptr);
        if (row.prepare)
            row.prepare(session);
        session.CtrlS();
        const json before = fileOf(row.file);
        const std::size_t steps = EDITOR::UndoCount();
        row.edit.act(session);
        session.Frame();
        EXPECT_EQ(EDITOR::UndoCount(), steps + 1) << "one step for the edit";
        session.CtrlS();
        const json edited = fileOf(row.file);
        ASSERT_FALSE(json::diff(before, edited).empty()) << "the edit changed nothing";

        EXPECT_EQ(EDITOR::Undo(), window.get()) << "Ctrl+Z names the edited window";
        session.Frame();
        EXPECT_FALSE(window->saved);
        EXPECT_TRUE(other->saved) << "the other document was changed";
        session.CtrlS();
        EXPECT_EQ(fileOf(row.file), before) << "Ctrl+S after Ctrl+Z writes what the file held";

        EXPECT_EQ(EDITOR::Redo(), window.get()) << "Ctrl+Y names the edited window";
        session.Frame();
        EXPECT_FALSE(window->saved);
        session.CtrlS();
        EXPECT_EQ(fileOf(row.file), edited) << "Ctrl+S after Ctrl+Y writes the edit";
        EXPECT_TRUE(other->saved);
        EXPECT_EQ(fileOf(row.otherFile), otherFile);
        // Saving the other document now leaves it as it was, and its line says that nothing was written.
        open(row.otherFile);
        other->saved = false;
        const auto stamp = std::filesystem::last_write_time(content->Path() / "Content" / row.otherFile);
        TestSupport::LogCapture log;
        session.CtrlS();
        EXPECT_EQ(fileOf(row.otherFile), otherFile) << "the other document holds what it held";
        EXPECT_EQ(std::filesystem::last_write_time(content->Path() / "Content" / row.otherFile), stamp);
        const std::string otherName = std::filesystem::path(row.otherFile).filename().string();
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{"[Message]: Nothing to write: " + otherName +
                                                         " already held what is shown"}));
        EXPECT_TRUE(other->saved);
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// A number typed into a script's field past the float range would be saved as null, which the next
// game start replaces with the script's default. Typed a key at a time ("1e4" is 10000 on the way to
// "1e40"), the field goes back to the value it held when it was taken, says so, and the scene saves that.
TEST_F(EditorActs, AScriptNumberThatIsNotFiniteIsRefusedAndTheSceneKeepsItsValue)
{
    using namespace EditorActsTest;
    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();

    EDITOR::OpenAsset(".\\content\\scenes\\mainscene.json", false);
    session.dock = "MainScene.json";
    session.view.shownDock = session.dock;
    session.Frame(3);
    const auto level = session.Find<EDITOR::LevelEditor>();
    ASSERT_NE(level, nullptr);
    auto& entities = level->Entities();
    const auto player = std::find_if(entities.begin(), entities.end(), IsThePlayer);
    ASSERT_NE(player, entities.end());
    level->SelectSingle(static_cast<std::size_t>(player - entities.begin()));
    session.Frame();
    const ECS::Component* component = nullptr;
    const ECS::ScriptComponent* script = ScriptOf(*player, &component);
    ASSERT_NE(script, nullptr);
    const double before = script->Data.table["speed"].ToNumber();

    const auto properties = session.Find<EDITOR::PropertiesWindow>();
    TestSupport::LogCapture log;
    ASSERT_TRUE(session.TypeIntoScriptField(*properties, ScriptNodeInProperties(*properties, *player, component), 30.0f,
                                            90.0f, script, "speed", "1e40", true));
    EXPECT_EQ(script->Data.table["speed"].ToNumber(), before);
    EXPECT_TRUE(level->saved) << "a refused number leaves nothing unsaved";
    EXPECT_TRUE(properties->saved);
    const auto texts = log.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) {
                                return text.rfind("[Warning]: speed: the number typed is not a finite number", 0) == 0;
                            }),
              1)
        << ::testing::PrintToString(texts);

    session.CtrlS();
    const json scene = json::parse(TestSupport::ReadFile(content->Path() / "Content/Scenes/MainScene.json"));
    bool found = false;
    for (const json& entity : scene["Data"]["entities"]["Data"])
        if (entity["Data"]["name"]["Data"] == player->name)
            for (const json& held : entity["Data"]["components"]["Data"])
                if (held["Type"] == "ScriptComponent")
                {
                    const json& speed = held["Data"]["Data"]["Data"]["speed"]["Data"];
                    ASSERT_TRUE(speed.is_number()) << speed.dump();
                    EXPECT_EQ(speed.get<double>(), before);
                    found = true;
                }
    EXPECT_TRUE(found);
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// Discard puts every document that a window edits in place (a behaviour tree, an archetype, an
// emitter, a shape's fields, any other asset) back as its file holds it: reopened, the window shows
// the file and is not marked, and saving it writes what the file held.
// A document whose file another program wrote since it was opened is not written over by the first
// Ctrl+S: the refusal names the file as its tab does and is said once, whichever of the dock's
// windows hold the edit (a tree's and an emitter's side panels, a scene's properties, save through
// their document window), and nothing is said saved. The second Ctrl+S writes, once, and says so in
// one line.
TEST_F(EditorActs, ASaveRefusedForAFileChangedOnDiskIsSaidOnceNamingTheFile)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    {
        // The emitter names a texture that does not read, a reference the editor keeps: each write of it says
        // once that it kept that reference.
        AssetManager::Get().KeepUnreadReferences(true);
        const std::filesystem::path sparks = content->Path() / "Content" / "Particles" / "Sparks.json";
        json emitter = json::parse(TestSupport::ReadFile(sparks));
        emitter["Data"]["texture"] = {{"Data", ".\\content\\textures\\gone.json"},
                                      {"Embedded", false},
                                      {"Instance", false},
                                      {"Name", "texture"},
                                      {"Type", "Texture"}};
        TestSupport::WriteFile(sparks, emitter.dump(4));
    }

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();

    const Document documents[] = {
        {"BehaviorTrees/GuardPatrol.json",
         {{"a field typed in the tree's properties",
           [&](Session& s)
           {
               s.Click(s.OnBox("Look around"));
               auto* wait = static_cast<WaitNode*>(s.TreeNode("Look around")->node);
               ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::BTEditorProperties>(), wait,
                                      Reflection::Database::GetType<WaitNode>(), "WaitTime", "7"));
           }}}},
        {"Particles/Sparks.json",
         {{"a field typed in the details",
           [&](Session& s)
           {
               ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::EmitterDetails>(), s.Find<EDITOR::ParticleEditor>()->Emitter(),
                                      Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "3"));
           }}}},
        {"Scripts/PressCounter.json",
         {{"a field typed in the asset window",
           [&](Session& s)
           {
               const auto window = s.Find<EDITOR::AssetWindow>();
               ASSERT_TRUE(s.TypeInto(*window, window->asset, Reflection::Database::GetTypeByName(window->typeName),
                                      "scriptFile", ".\\content\\scripts\\gate.lua"));
           }}}},
        // In its own dock, its properties beside it: their edit is the scene's, and so is their save.
        {"Scenes/MainScene.json",
         {{"a field typed in the properties",
           [&](Session& s)
           {
               const auto level = s.Find<EDITOR::LevelEditor>();
               level->SelectSingle(0);
               s.Frame();
               ASSERT_TRUE(s.TypeIntoEntity(*s.Find<EDITOR::PropertiesWindow>(), level->Entities()[0], "name", "Hero"));
           }}}},
    };
    for (const Document& document : documents)
    {
        SCOPED_TRACE(document.file);
        const std::filesystem::path file = content->Path() / "Content" / document.file;
        const std::string key = ContentKey(document.file);
        EDITOR::OpenAsset(key, false);
        session.dock = file.filename().string();
        session.view.shownDock = session.dock;
        session.Frame(3);
        for (const Act& act : document.acts)
            act.act(session);
        session.Frame();

        // Another program's copy, a second later than what the windows saw.
        const std::string theirs = TestSupport::ReadFile(file) + "\n";
        TestSupport::WriteFile(file, theirs);
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));

        const std::string refused = "[Warning]: " + file.filename().string() +
                                    " was not saved: its file was changed on disk after this window loaded it, and "
                                    "saving would replace that change. Save again to write over it, or close the "
                                    "window without saving and open the file again";
        {
            TestSupport::LogCapture log;
            session.CtrlS();
            const auto texts = log.Texts();
            EXPECT_EQ(texts, std::vector<std::string>{refused});
            EXPECT_EQ(TestSupport::ReadFile(file), theirs) << "the other program's file was written over";
            const auto windows = session.Windows();
            EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const auto& w) { return !w->saved; }));
        }
        {
            // The second writes, and says so in one line naming the file; a kept reference is told once.
            TestSupport::LogCapture log;
            session.CtrlS();
            const auto texts = log.Texts();
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "[Message]: Saved " + file.filename().string()), 1)
                << ::testing::PrintToString(texts);
            EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                    [](const std::string& text) { return text.rfind("[Message]: Saved ", 0) == 0; }),
                      1)
                << ::testing::PrintToString(texts);
            EXPECT_LE(log.ProblemsHolding(": written with the ").size(), 1u) << ::testing::PrintToString(texts);
            if (std::string(document.file) == "Particles/Sparks.json")
            {
                EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                        [](const std::string& text) {
                                            return text.find("sparks.json: written with the 1 reference") !=
                                                   std::string::npos;
                                        }))
                    << ::testing::PrintToString(texts);
            }
        }
        for (const auto& window : session.Windows())
            EXPECT_TRUE(window->saved) << window->name << " after the second Ctrl+S";
        EXPECT_NE(TestSupport::ReadFile(file), theirs) << "the second Ctrl+S wrote nothing";
    }
    AssetManager::Get().KeepUnreadReferences(false);
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

TEST_F(EditorActs, DiscardPutsEachDocumentBackAsItsFileHoldsIt)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
    // A scene's dock stays open beside each document's: the docks' tab bar shows.
    EDITOR::OpenAsset(".\\content\\scenes\\mainscene.json", false);
    session.Frame(3);

    const auto tree = [](Session& s) { return s.Find<EDITOR::BehaviorTreeEditor>(); };
    const Document documents[] = {
        {"BehaviorTrees/GuardPatrol.json",
         {{"a linked node deleted in the graph",
           [&](Session& s)
           {
               s.Click(s.OnBox("Patrol"));
               ASSERT_EQ(tree(s)->graph.Selected(), s.TreeNode("Patrol"));
               s.Press(GLFW_KEY_DELETE);
               ASSERT_EQ(s.TreeNode("Patrol"), nullptr);
               ASSERT_EQ(tree(s)->tree->Nodes.size(), 5u);
           }}}},
        {"Archetypes/Crate.json",
         {{"its ParticleEmitter removed as its X removes it",
           [&](Session& s)
           {
               const auto window = s.Find<EDITOR::AssetWindow>();
               auto* crate = static_cast<ECS::Archetype*>(window->asset);
               ASSERT_GE(crate->components.size(), 5u);
               ASSERT_NE(dynamic_cast<const ECS::ParticleEmitter*>(crate->components[4]), nullptr);
               crate->RemoveComponentAt(4);
               window->MarkDirty();
           }}}},
        {"Particles/Sparks.json",
         {{"a field typed in the details",
           [&](Session& s)
           {
               const ECS::ParticleEmitter* emitter = s.Find<EDITOR::ParticleEditor>()->Emitter();
               ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::EmitterDetails>(), emitter,
                                      Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "3"));
               ASSERT_EQ(emitter->duration, 3.0f);
           }}}},
        {"Shapes/Boulder.json",
         {{"its extents set as its sidebar sets them",
           [&](Session& s)
           {
               const auto window = s.Find<EDITOR::ShapeWindow>();
               ASSERT_NE(window->shape, nullptr);
               window->shape->magX = window->shape->magY = 30.0f;
               window->MarkDirty();
           }}}},
        {"Scripts/PressCounter.json",
         {{"a field typed in the asset window",
           [&](Session& s)
           {
               const auto window = s.Find<EDITOR::AssetWindow>();
               ASSERT_TRUE(s.TypeInto(*window, window->asset, Reflection::Database::GetTypeByName(window->typeName),
                                      "scriptFile", ".\\content\\scripts\\gate.lua"));
           }}}},
    };

    for (const Document& document : documents)
    {
        SCOPED_TRACE(document.file);
        const std::filesystem::path file = content->Path() / "Content" / document.file;
        const std::string key = ContentKey(document.file);
        const std::string held = TestSupport::ReadFile(file);
        const auto open = [&]
        {
            EDITOR::OpenAsset(key, false);
            session.dock = file.filename().string();
            session.view.shownDock = session.dock;
            session.Frame(3);
        };
        open();
        ASSERT_FALSE(session.Windows().empty());
        for (const Act& act : document.acts)
        {
            SCOPED_TRACE(act.name);
            act.act(session);
        }
        session.Frame();
        const auto edited = session.Windows();
        ASSERT_TRUE(std::any_of(edited.begin(), edited.end(), [](const auto& window) { return !window->saved; }));

        ASSERT_TRUE(session.CloseDock(session.dock));
        session.Frame();
        ASSERT_TRUE(session.Answer(1)); // Discard
        session.Frame();
        ASSERT_TRUE(session.Windows().empty()) << "the dock's windows closed";
        EXPECT_EQ(TestSupport::ReadFile(file), held) << "nothing written";

        open();
        const auto windows = session.Windows();
        ASSERT_FALSE(windows.empty());
        for (const auto& window : windows)
            EXPECT_TRUE(window->saved) << window->name;
        if (const auto shape = session.Find<EDITOR::ShapeWindow>())
        {
            // Its save rebuilds the file from the canvas: the loaded shape is compared instead.
            const json stored = json::parse(held)["Data"];
            EXPECT_FLOAT_EQ(shape->shape->magX, stored["mag"]["Data"].get<float>());
            EXPECT_FLOAT_EQ(shape->shape->magY, stored["mag"]["Data"].get<float>());
        }
        else
        {
            for (const auto& window : windows)
                if (window->name == key)
                    window->Save();
            EXPECT_TRUE(json::diff(json::parse(held), json::parse(TestSupport::ReadFile(file))).empty())
                << "saved again, the document is what its file held: " << TestSupport::ReadFile(file);
        }
        if (const auto reopened = tree(session))
        {
            EXPECT_NE(session.TreeNode("Patrol"), nullptr) << "the graph shows the node again";
        }
        ASSERT_TRUE(session.CloseDock(session.dock));
        session.Frame(2);
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

namespace EditorActsTest
{
    // How a typed edit ends.
    enum class Ending
    {
        Return,
        Tab,
        ClickElsewhere,
        CtrlS,
        Escape,
    };

    const char* EndingName(Ending ending)
    {
        switch (ending)
        {
        case Ending::Return:
            return "Return";
        case Ending::Tab:
            return "Tab";
        case Ending::ClickElsewhere:
            return "a click elsewhere";
        case Ending::CtrlS:
            return "Ctrl+S";
        case Ending::Escape:
            return "Escape";
        }
        return "";
    }

    std::string Shown(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    // The key a list's element is drawn under by the inspector, as ImGui's id stack takes it.
    const void* ElementKeyOf(const std::vector<glm::vec2>& list, std::size_t index)
    {
        return reinterpret_cast<const void*>(
            static_cast<std::uintptr_t>(EDITOR::SequenceElementKeys(&list, list.size())[index]));
    }

    // A typed field of a document's windows: how the user takes it (a click, with Ctrl on a number's
    // drag field), and what the document holds where the field shows it.
    struct TypedField
    {
        const char* name;
        const char* file; // under Content
        std::function<bool(Session&)> take;
        std::function<std::string(Session&)> value;
        // What is typed for each ending, in the order of Ending: each another value than the last.
        std::vector<std::string> typed;
    };
} // namespace EditorActsTest

// The one rule of every typed field, in every window: what is typed is applied when the edit ends by
// Return, Tab, a click elsewhere or Ctrl+S (the document is then marked, and Ctrl+S writes it), and
// dropped only by Escape (nothing changes, nothing is marked). The shape sidebar's fields show a copy
// of what a save writes, rebuilt every frame: they used to drop what Tab or Ctrl+S ended.
TEST_F(EditorActs, ATypedValueIsTakenWhenItsEditEndsAndDroppedOnlyByEscape)
{
    using namespace EditorActsTest;
    using Reflection::Database;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();

    const auto shape = [](Session& s) { return s.Find<EDITOR::ShapeWindow>(); };
    const auto level = [](Session& s) { return s.Find<EDITOR::LevelEditor>(); };
    const auto player = [&](Session& s) -> ECS::Archetype&
    {
        auto& entities = level(s)->Entities();
        return *std::find_if(entities.begin(), entities.end(), IsThePlayer);
    };
    const auto speedOf = [&](Session& s)
    {
        const ECS::Component* component = nullptr;
        return ScriptOf(player(s), &component)->Data.table["speed"];
    };
    const auto archetype = [](const char* name) { return std::string(".\\content\\archetypes\\") + name + ".json"; };
    const auto waitNode = [](Session& s) { return static_cast<WaitNode*>(s.TreeNode("Look around")->node); };
    const auto stringField = [](void* object, const Reflection::TypeInfo& type, const char* name) -> std::string&
    {
        const auto& fields = type.properties;
        const auto found =
            std::find_if(fields.begin(), fields.end(), [&](const Reflection::Property& p) { return p.name == name; });
        return *reinterpret_cast<std::string*>(static_cast<char*>(object) + found->offset);
    };

    // A saved script field of the player ("##" and its name), its ScriptComponent opened in the properties
    // (a number's drag field with Ctrl, which turns it into a text field).
    const auto takeScriptField = [&](Session& s, const char* label, bool number)
    {
        ECS::Archetype& entity = player(s);
        auto& entities = level(s)->Entities();
        level(s)->SelectSingle(static_cast<std::size_t>(&entity - entities.data()));
        s.Frame();
        const auto properties = s.Find<EDITOR::PropertiesWindow>();
        auto* region = const_cast<ImGuiWindow*>(Session::Region(*properties));
        const ECS::Component* component = nullptr;
        const ECS::ScriptComponent* script = ScriptOf(entity, &component);
        const ImGuiID node = Session::Seed(ScriptNodeInProperties(*properties, entity, component), "ScriptComponent");
        region->StateStorage.SetInt(node, 1); // the ScriptComponent opened
        s.Frame();
        const auto& data = Database::GetType<ECS::ScriptComponent>().properties;
        const auto held = std::find_if(data.begin(), data.end(), [](const auto& p) { return p.name == "Data"; });
        const ImGuiID seed =
            Session::Seed(Session::Seed(Session::Seed(node, static_cast<const void*>(script)), held->group.c_str()),
                          static_cast<int>(held - data.begin()));
        return s.TakeField(region, ImHashStr(label, 0, seed), number);
    };

    const TypedField fields[] = {
        {"the shape sidebar's mag",
         "Shapes/Boulder.json",
         [&](Session& s)
         {
             const ImGuiWindow* sidebar = Session::ChildRegion(*shape(s), "Sidebar");
             return s.TakeField(
                 sidebar,
                 Session::FieldId(sidebar, &shape(s)->shown, Database::GetType<ECS::ShapeData>(), "mag", "##VarInput"),
                 true);
         },
         [&](Session& s) { return Shown(shape(s)->Written().magX); },
         {"28", "30", "32", "20", "36"}},
        {"the shape sidebar's X of vertex 1",
         "Shapes/Boulder.json",
         [&](Session& s)
         {
             auto* sidebar = const_cast<ImGuiWindow*>(Session::ChildRegion(*shape(s), "Sidebar"));
             const auto& shown = shape(s)->shown;
             const ImGuiID entry =
                 Session::Seed(Session::PropertySeed(sidebar, &shown, Database::GetType<ECS::ShapeData>(), "verticies"),
                               ElementKeyOf(shown.verticies, 1));
             sidebar->StateStorage.SetInt(ImHashStr("##Element", 0, entry), 1); // its entry opened
             s.Frame();
             const ImGuiID x =
                 ImHashStr("", 0, Session::Seed(ImHashStr("##VecName", 0, ImHashStr("##Element", 0, entry)), 0));
             return s.TakeField(sidebar, x, true);
         },
         [&](Session& s) { return Shown(shape(s)->Written().verticies[1].x); },
         {"0.25", "0.75", "0.125", "-0.25", "0.5"}},
        {"an entity's name in the properties",
         "Scenes/MainScene.json",
         [&](Session& s)
         {
             level(s)->SelectSingle(0);
             s.Frame();
             const ECS::Archetype& entity = level(s)->Entities()[0];
             const ImGuiWindow* region = Session::Region(*s.Find<EDITOR::PropertiesWindow>());
             return s.TakeField(region,
                                Session::FieldId(region, &entity, Database::GetType<ECS::Archetype>(), "name",
                                                 "##VarInput", EDITOR::EntityKey(entity)),
                                false);
         },
         [&](Session& s) { return level(s)->Entities()[0].name; },
         {"Ann", "Bob", "Cid", "Dee", "Eve"}},
        {"an entity's BaseArchetype in the properties",
         "Scenes/MainScene.json",
         [&](Session& s)
         {
             level(s)->SelectSingle(0);
             s.Frame();
             const ECS::Archetype& entity = level(s)->Entities()[0];
             const ImGuiWindow* region = Session::Region(*s.Find<EDITOR::PropertiesWindow>());
             return s.TakeField(region,
                                Session::FieldId(region, &entity, Database::GetType<ECS::Archetype>(), "BaseArchetype",
                                                 "##AssetSearch", EDITOR::EntityKey(entity)),
                                false);
         },
         [&](Session& s) { return AssetManager::Get().GetAssetName(level(s)->Entities()[0].BaseArchetype); },
         {archetype("stoneblock"), archetype("crate"), archetype("torch"), archetype("stoneblock"),
          archetype("crate")}},
        {"the player's speed, a script field in the properties",
         "Scenes/MainScene.json",
         [&](Session& s) { return takeScriptField(s, "##speed", true); },
         [&](Session& s) { return Shown(static_cast<float>(speedOf(s).ToNumber())); },
         {"3.5", "4.5", "5.5", "6.5", "7.5"}},
        {"the player's greeting, a script text field in the properties",
         "Scenes/MainScene.json",
         [&](Session& s) { return takeScriptField(s, "##greeting", false); },
         [&](Session& s)
         {
             const ECS::Component* component = nullptr;
             return ScriptOf(player(s), &component)->Data.table["greeting"].ToString();
         },
         {"Hi", "Hello", "Hey", "Howdy", "Yo"}},
        {"an emitter's duration in its details",
         "Particles/Sparks.json",
         [&](Session& s)
         {
             const ImGuiWindow* region = Session::Region(*s.Find<EDITOR::EmitterDetails>());
             return s.TakeField(region,
                                Session::FieldId(region, s.Find<EDITOR::ParticleEditor>()->Emitter(),
                                                 Database::GetType<ECS::ParticleEmitter>(), "duration", "##VarInput"),
                                true);
         },
         [&](Session& s) { return Shown(s.Find<EDITOR::ParticleEditor>()->Emitter()->duration); },
         {"3", "4", "5", "6", "7"}},
        {"a tree node's WaitTime in the tree properties",
         "BehaviorTrees/GuardPatrol.json",
         [&](Session& s)
         {
             s.Click(s.OnBox("Look around"));
             const ImGuiWindow* region = Session::Region(*s.Find<EDITOR::BTEditorProperties>());
             return s.TakeField(
                 region, Session::FieldId(region, waitNode(s), Database::GetType<WaitNode>(), "WaitTime", "##VarInput"),
                 true);
         },
         [&](Session& s) { return Shown(waitNode(s)->WaitTime); },
         {"7", "8", "9", "10", "11"}},
        {"a script asset's file in its asset window (its name is the class's)",
         "Scripts/PressCounter.json",
         [&](Session& s)
         {
             const auto window = s.Find<EDITOR::AssetWindow>();
             const ImGuiWindow* region = Session::Region(*window);
             return s.TakeField(region,
                                Session::FieldId(region, window->asset, Database::GetTypeByName(window->typeName),
                                                 "scriptFile", "##VarInput"),
                                false);
         },
         [&](Session& s)
         {
             const auto window = s.Find<EDITOR::AssetWindow>();
             return stringField(window->asset, Database::GetTypeByName(window->typeName), "scriptFile");
         },
         {".\\content\\scripts\\gate.lua", ".\\content\\scripts\\greeter.lua", ".\\content\\scripts\\scenedoor.lua",
          ".\\content\\scripts\\torchflicker.lua", ".\\content\\scripts\\cratedust.lua"}},
    };

    const Ending endings[] = {Ending::Return, Ending::Tab, Ending::ClickElsewhere, Ending::CtrlS, Ending::Escape};
    ImGuiIO& io = ImGui::GetIO();
    // The scene's dock stays open beside each other document's: the docks' tab bar shows.
    EDITOR::OpenAsset(".\\content\\scenes\\mainscene.json", false);
    session.Frame(3);
    for (const TypedField& field : fields)
    {
        SCOPED_TRACE(field.name);
        const std::filesystem::path file = content->Path() / "Content" / field.file;
        const std::string key = ContentKey(field.file);
        EDITOR::OpenAsset(key, false);
        session.dock = file.filename().string();
        session.view.shownDock = session.dock;
        session.Frame(3);
        for (std::size_t e = 0; e < std::size(endings); ++e)
        {
            const Ending ending = endings[e];
            SCOPED_TRACE(EndingName(ending));
            const std::string before = field.value(session);
            const std::string stored = TestSupport::ReadFile(file);
            ASSERT_TRUE(field.take(session));
            io.KeyCtrl = true; // all selected: the typed text replaces the field's
            session.Press(GLFW_KEY_A);
            io.KeyCtrl = false;
            for (const char c : field.typed[e])
            {
                io.AddInputCharacter(static_cast<unsigned char>(c));
                session.Frame();
            }
            switch (ending)
            {
            case Ending::Return:
                session.Press(GLFW_KEY_ENTER);
                break;
            case Ending::Tab:
                session.Press(GLFW_KEY_TAB);
                break;
            case Ending::ClickElsewhere:
                session.Click({960.0f, 1075.0f}); // the status line
                break;
            case Ending::CtrlS:
                session.CtrlS();
                break;
            case Ending::Escape:
                session.Press(GLFW_KEY_ESCAPE);
                break;
            }
            session.Frame(2);
            if (ending == Ending::Escape)
            {
                EXPECT_EQ(field.value(session), before) << "dropped";
                for (const auto& window : session.Windows())
                    EXPECT_TRUE(window->saved) << window->name << " marked by an edit left with Escape";
                EXPECT_EQ(TestSupport::ReadFile(file), stored);
                continue;
            }
            EXPECT_EQ(field.value(session), field.typed[e]) << "was " << before;
            if (ending != Ending::CtrlS)
            {
                for (const auto& window : session.Windows())
                    if (window->name == key)
                    {
                        EXPECT_FALSE(window->saved) << window->name << " not marked";
                    }
                session.CtrlS();
            }
            for (const auto& window : session.Windows())
                EXPECT_TRUE(window->saved) << window->name << " after Ctrl+S";
            EXPECT_FALSE(json::diff(json::parse(stored), json::parse(TestSupport::ReadFile(file))).empty())
                << "Ctrl+S wrote nothing new";
        }
        if (session.dock != "MainScene.json")
        {
            ASSERT_TRUE(session.CloseDock(session.dock));
        }
        session.Frame(2);
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// A field stands for what it edits, never for a place in a list: when the list closes up over a
// removed entry (an entity deleted, a point taken off the canvas), the entry that takes the place is
// shown and edited by widgets of its own, and a field being typed in never writes into it.
TEST_F(EditorActs, AFieldNeverHandsWhatItHeldToTheEntryThatTakesItsPlace)
{
    using namespace EditorActsTest;
    using Reflection::Database;
    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    ImGuiIO& io = ImGui::GetIO();
    EDITOR::OpenAsset(".\\content\\scenes\\mainscene.json", false);
    session.dock = "MainScene.json";
    session.view.shownDock = session.dock;
    session.Frame(3);
    const auto level = session.Find<EDITOR::LevelEditor>();
    const auto properties = session.Find<EDITOR::PropertiesWindow>();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(properties, nullptr);
    auto& entities = level->Entities();
    const auto row = [&](const std::string& name)
    {
        const auto found =
            std::find_if(entities.begin(), entities.end(), [&](const auto& e) { return e.name == name; });
        return static_cast<std::size_t>(found - entities.begin());
    };
    const auto typeByHand = [&](const std::string& text)
    {
        for (const char c : text)
        {
            io.AddInputCharacter(static_cast<unsigned char>(c));
            session.Frame();
        }
    };

    {
        SCOPED_TRACE("the properties of the entity after a deleted one");
        const std::filesystem::path scene = content->Path() / "Content/Scenes/MainScene.json";
        // A torch (based on the Torch archetype) shown, then deleted as the outliner's Delete does; the
        // entity after it (Sky, based on nothing) takes its row.
        const std::size_t torch = row("Torch") + 1;
        ASSERT_EQ(entities[torch].name, "Torch");
        ASSERT_NE(entities[torch].BaseArchetype, nullptr);
        level->SelectSingle(torch);
        session.Frame(2);
        level->EmptySelection();
        level->DeleteEntity(static_cast<int>(torch));
        level->selection = {0};
        level->SelectSingle(torch);
        session.Frame(2);
        session.CtrlS();
        const std::string stored = TestSupport::ReadFile(scene);
        ECS::Archetype& sky = entities[torch];
        ASSERT_EQ(sky.name, "Sky");
        ASSERT_EQ(sky.BaseArchetype, nullptr);

        const ImGuiWindow* region = Session::Region(*properties);
        const ImGuiID base = Session::FieldId(region, &sky, Database::GetType<ECS::Archetype>(), "BaseArchetype",
                                              "##AssetSearch", EDITOR::EntityKey(sky));
        ASSERT_TRUE(session.TakeField(region, base, false));
        const ImGuiInputTextState* state = ImGui::GetInputTextState(base);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(std::string(state->InitialTextA.Data != nullptr ? state->InitialTextA.Data : ""), "")
            << "Sky's base is none";
        session.Press(GLFW_KEY_ENTER);
        session.Frame();
        EXPECT_EQ(sky.BaseArchetype, nullptr);
        EXPECT_TRUE(level->saved) << "a field left as it was changes nothing";
        session.CtrlS();
        EXPECT_EQ(TestSupport::ReadFile(scene), stored);
    }
    {
        SCOPED_TRACE("a name being typed when an entity before it goes");
        // The guard's name being typed; an earlier entity leaves the scene under the field (the guard's
        // row closes up, the gate comes to the row the guard had and that the selection still names).
        const std::size_t guard = row("Guard");
        ASSERT_EQ(entities[guard + 1].name, "Gate");
        level->SelectSingle(guard);
        session.Frame(2);
        const ImGuiWindow* region = Session::Region(*properties);
        ASSERT_TRUE(session.TakeField(region,
                                      Session::FieldId(region, &entities[guard], Database::GetType<ECS::Archetype>(),
                                                       "name", "##VarInput", EDITOR::EntityKey(entities[guard])),
                                      false));
        typeByHand("X"); // the click put the cursor after the name
        level->DeleteEntity(static_cast<int>(row("Ground")));
        session.Frame();
        typeByHand("Y");
        session.Press(GLFW_KEY_ENTER);
        session.Frame(2);
        EXPECT_EQ(entities[row("GuardX")].name, "GuardX") << "what was typed stays the guard's";
        EXPECT_EQ(entities[guard].name, "Gate") << "the gate took the row, not the edit";
        EXPECT_EQ(row("Gate"), guard);
    }
    {
        SCOPED_TRACE("a vertex being typed when a point before it goes");
        EDITOR::OpenAsset(".\\content\\shapes\\boulder.json", false);
        session.dock = "Boulder.json";
        session.view.shownDock = session.dock;
        session.Frame(3);
        const auto shape = session.Find<EDITOR::ShapeWindow>();
        ASSERT_NE(shape, nullptr);
        const std::vector<glm::vec2> before = shape->Written().verticies;
        auto* sidebar = const_cast<ImGuiWindow*>(Session::ChildRegion(*shape, "Sidebar"));
        const ImGuiID entry = Session::Seed(
            Session::PropertySeed(sidebar, &shape->shown, Database::GetType<ECS::ShapeData>(), "verticies"),
            ElementKeyOf(shape->shown.verticies, 2));
        sidebar->StateStorage.SetInt(ImHashStr("##Element", 0, entry), 1); // vertex 2's entry opened
        session.Frame();
        ASSERT_TRUE(session.TakeField(
            sidebar, ImHashStr("", 0, Session::Seed(ImHashStr("##VecName", 0, ImHashStr("##Element", 0, entry)), 0)),
            true));
        io.KeyCtrl = true;
        session.Press(GLFW_KEY_A);
        io.KeyCtrl = false;
        typeByHand("0.3");
        // Point 1 leaves the canvas under the field: vertex 3 comes to place 2.
        shape->points.erase(shape->points.begin() + 1);
        session.Frame();
        session.Press(GLFW_KEY_ENTER);
        session.Frame(2);
        const std::vector<glm::vec2> after = shape->Written().verticies;
        ASSERT_EQ(after.size(), before.size() - 1);
        for (std::size_t i = 2; i < after.size(); ++i)
            EXPECT_EQ(after[i].x, before[i + 1].x) << "vertex " << i + 1 << " took what was typed into " << i;
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

namespace EditorActsTest
{
    // The editor's "Main" dock as the program makes it: the browser, and MainScene in a level editor
    // with its properties and outliner.
    std::shared_ptr<EDITOR::ContentBrowser> AddMainDock(Session& session)
    {
        EDITOR::Editor& editor = session.editor;
        editor.AddDock("Main", false, false);
        auto browser = std::make_shared<EDITOR::ContentBrowser>("");
        auto level = std::make_shared<EDITOR::LevelEditor>("MainScene.json");
        level->NoteFileTime();
        editor.AddWindow("Main", browser);
        editor.AddWindow("Main", level);
        editor.AddWindow("Main", std::make_shared<EDITOR::PropertiesWindow>(level));
        editor.AddWindow("Main", std::make_shared<EDITOR::Outliner>(level));
        return browser;
    }

    // The window's document is the file (of Content, as "Scenes/MainScene.json"), whatever name the
    // window knows it by.
    bool ShowsFile(const EDITOR::EditorWindow& window, const std::string& file)
    {
        const auto shown = window.DocumentFile();
        const auto native = Platform::ContentPath(BrowserPath(file));
        std::error_code ec;
        return shown && native && std::filesystem::equivalent(*shown, *native, ec);
    }

    // The dock whose window shows the file's document ("Main" for MainScene); empty when none does.
    std::string DockShowing(Session& session, const std::string& file)
    {
        for (const EDITOR::Dock& dock : session.editor.docks)
            for (const auto& window : dock.windows)
                if (ShowsFile(*window, file))
                    return dock.name;
        return {};
    }

    std::string Joined(const std::vector<std::string>& words)
    {
        std::string text;
        for (const std::string& word : words)
            text += (text.empty() ? "" : ", ") + word;
        return text;
    }

    // The names the level editor's copy of the scene holds.
    std::string EntityNames(const EDITOR::LevelEditor& level)
    {
        std::vector<std::string> names;
        for (const ECS::Archetype& entity : level.Entities())
            names.push_back(entity.name);
        return Joined(names);
    }

    std::string FileEntityNames(const json& scene)
    {
        std::vector<std::string> names;
        for (const json& entity : scene["Data"]["entities"]["Data"])
            names.push_back(entity["Data"]["name"]["Data"].get<std::string>());
        return Joined(names);
    }

    // A document kind, what a reload must show of its file, an edit the reload drops and one after it.
    struct ReloadCase
    {
        const char* file; // under Content
        // What another program changes in the file while it is open.
        std::function<void(json&)> change;
        // That part of the document as its windows show it, and as the file holds it.
        std::function<std::string(Session&)> shown;
        std::function<std::string(const json&)> held;
        Act unsaved;
        Act after;
    };

    std::vector<ReloadCase> ReloadCases()
    {
        const auto tree = [](Session& s) { return s.Find<EDITOR::BehaviorTreeEditor>(); };
        const auto level = [](Session& s) { return s.Find<EDITOR::LevelEditor>(); };
        const auto shape = [](Session& s) { return s.Find<EDITOR::ShapeWindow>(); };
        const auto emitter = [](Session& s) { return s.Find<EDITOR::ParticleEditor>()->Emitter(); };
        const auto asset = [](Session& s) { return s.Find<EDITOR::AssetWindow>(); };
        const auto typeInto = [asset](Session& s, const char* field, const char* text)
        {
            const auto window = asset(s);
            ASSERT_TRUE(
                s.TypeInto(*window, window->asset, Reflection::Database::GetTypeByName(window->typeName), field, text));
        };
        const auto deletePatrol = [](Session& s)
        {
            ASSERT_NE(s.TreeNode("Patrol"), nullptr);
            s.Click(s.OnBox("Patrol"));
            s.Press(GLFW_KEY_DELETE);
        };
        return {
            {"BehaviorTrees/GuardPatrol.json",
             [](json& file) { file["Data"]["Nodes"]["Data"][5]["Data"]["Name"]["Data"] = "Nap"; },
             [tree](Session& s)
             {
                 // The graph's boxes (each of a node of the tree) and the panel's list of the tree's nodes.
                 std::vector<std::string> boxes, nodes;
                 for (const auto& shown : tree(s)->graph.nodes)
                     if (const auto* box = dynamic_cast<const BTNode*>(shown.get()); !box->IsEntry())
                         boxes.push_back(box->node->Name +
                                         (tree(s)->tree->IndexOf(box->node) < 0 ? " (not in the tree)" : ""));
                 for (const BehaviorNode* node : tree(s)->tree->Nodes)
                     nodes.push_back(node->Name);
                 return "graph: " + Joined(boxes) + "; panel: " + Joined(nodes);
             },
             [](const json& file)
             {
                 std::vector<std::string> names;
                 for (const json& node : file["Data"]["Nodes"]["Data"])
                     names.push_back(node["Data"]["Name"]["Data"].get<std::string>());
                 return "graph: " + Joined(names) + "; panel: " + Joined(names);
             },
             {"a linked node deleted in the graph", deletePatrol},
             {"the same node deleted again", deletePatrol}},
            {"Scenes/MainScene.json",
             [](json& file) { file["Data"]["entities"]["Data"][0]["Data"]["name"]["Data"] = "Renamed"; },
             [level](Session& s) { return EntityNames(*level(s)); },
             FileEntityNames,
             {"an entity added with A in the view",
              [level](Session& s)
              {
                  s.Click(level(s)->viewCorner + level(s)->viewSize * 0.5f);
                  s.Press(GLFW_KEY_A);
              }},
             {"an entity deleted",
              [level](Session& s) { level(s)->DeleteEntity(static_cast<int>(level(s)->Entities().size()) - 1); }}},
            {"Shapes/Boulder.json",
             [](json& file) { file["Data"]["mag"]["Data"] = 28.0; },
             [shape](Session& s)
             {
                 const ECS::ShapeData written = shape(s)->Written();
                 return "mag " + std::to_string(written.magX) + ", " + std::to_string(written.verticies.size()) +
                        " points";
             },
             [](const json& file)
             {
                 return "mag " + std::to_string(file["Data"]["mag"]["Data"].get<float>()) + ", " +
                        std::to_string(file["Data"]["verticies"]["Data"].size()) + " points";
             },
             {"mag typed in the sidebar",
              [shape](Session& s)
              {
                  ASSERT_TRUE(s.TypeInto(*shape(s), "Sidebar", &shape(s)->shown,
                                         Reflection::Database::GetType<ECS::ShapeData>(), "mag", "30"));
              }},
             {"mag typed again",
              [shape](Session& s)
              {
                  ASSERT_TRUE(s.TypeInto(*shape(s), "Sidebar", &shape(s)->shown,
                                         Reflection::Database::GetType<ECS::ShapeData>(), "mag", "20"));
              }}},
            {"Particles/Sparks.json",
             [](json& file) { file["Data"]["duration"]["Data"] = 4.0; },
             [emitter](Session& s) { return "duration " + std::to_string(emitter(s)->duration); },
             [](const json& file)
             { return "duration " + std::to_string(file["Data"]["duration"]["Data"].get<float>()); },
             {"a field typed in the details",
              [emitter](Session& s)
              {
                  ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::EmitterDetails>(), emitter(s),
                                         Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "3"));
              }},
             {"the field typed again",
              [emitter](Session& s)
              {
                  ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::EmitterDetails>(), emitter(s),
                                         Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "6"));
              }}},
            {"Archetypes/Crate.json",
             [](json& file)
             { file["Data"]["components"]["Data"].erase(file["Data"]["components"]["Data"].size() - 1); },
             [asset](Session& s) {
                 return std::to_string(static_cast<const ECS::Archetype*>(asset(s)->asset)->components.size()) +
                        " components";
             },
             [](const json& file) { return std::to_string(file["Data"]["components"]["Data"].size()) + " components"; },
             {"a component removed",
              [asset](Session& s)
              {
                  static_cast<ECS::Archetype*>(asset(s)->asset)->RemoveComponentAt(0);
                  asset(s)->MarkDirty();
              }},
             {"a component removed with its X",
              [asset](Session& s)
              {
                  const auto window = asset(s);
                  const ECS::Component* first = static_cast<const ECS::Archetype*>(window->asset)->components.front();
                  const ImGuiWindow* region = Session::Region(*window);
                  ASSERT_NE(region, nullptr);
                  const ImGuiID id = ImHashStr("X", 0, ImHashData(&first, sizeof(first), region->ID));
                  ASSERT_TRUE(s.ClickItem(*window, id, {960.0f, 0.0f}, {80.0f, 200.0f}));
              }}},
            // Any other asset: a component preset.
            {"Presets/Spot.json",
             [](json& file) { file["Data"]["rotation"]["Data"] = 45.0; },
             [asset](Session& s)
             { return "rotation " + std::to_string(static_cast<const ECS::Transform*>(asset(s)->asset)->rotation); },
             [](const json& file)
             { return "rotation " + std::to_string(file["Data"]["rotation"]["Data"].get<float>()); },
             {"a field typed in the asset window", [typeInto](Session& s) { typeInto(s, "rotation", "30"); }},
             {"the field typed again", [typeInto](Session& s) { typeInto(s, "rotation", "60"); }}},
        };
    }
} // namespace EditorActsTest

// The browser's Reload with a file open, in every kind of window that edits a document: a file that
// no longer reads as its document leaves the asset and the window as they were; a clean window shows
// the file as another program changed it; an unsaved one is named in a question first and then shows
// the file, saved. Edits after the reload are marked and written: no window keeps what the reload ended.
TEST_F(EditorActs, AReloadedFileIsShownByItsWindowsWhichThenEditAndSaveIt)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    ASSERT_TRUE(WriteSpotPreset(*content));

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    ImGui::GetIO().KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
    const auto browser = AddMainDock(session);
    session.Frame(2); // Main is there before the documents open: each comes forward as it opens

    for (const ReloadCase& kind : ReloadCases())
    {
        SCOPED_TRACE(kind.file);
        const std::filesystem::path file = content->Path() / "Content" / kind.file;
        const std::string path = BrowserPath(kind.file);
        const std::string key = ContentKey(kind.file);
        EDITOR::OpenAsset(key, false);
        session.dock = DockShowing(session, kind.file);
        session.view.shownDock = session.dock;
        session.Frame(3);
        browser->selection = {path};
        const auto allSaved = [&]
        {
            const auto windows = session.Windows();
            return !windows.empty() &&
                   std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w->saved; });
        };
        const json original = json::parse(TestSupport::ReadFile(file));
        ASSERT_EQ(kind.shown(session), kind.held(original));

        {
            SCOPED_TRACE("a damaged file");
            TestSupport::WriteFile(file, "{ \"Type\": ");
            TestSupport::LogCapture log;
            browser->RequestReloadSelection();
            session.Frame(2);
            EXPECT_TRUE(browser->ReloadUnsavedFiles().empty());
            const std::string warning =
                "[Warning]: " + key + " was not reloaded: its file does not read as a document: ";
            const auto texts = log.Texts();
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const std::string& text) { return text.rfind(warning, 0) == 0; }))
                << ::testing::PrintToString(texts);
            EXPECT_EQ(kind.shown(session), kind.held(original));
            EXPECT_TRUE(allSaved());
        }
        {
            SCOPED_TRACE("changed by another program, the window clean");
            json changed = original;
            kind.change(changed);
            TestSupport::WriteFile(file, changed.dump(4));
            browser->RequestReloadSelection();
            session.Frame(2);
            EXPECT_TRUE(browser->ReloadUnsavedFiles().empty()) << "nothing to ask about";
            EXPECT_EQ(kind.shown(session), kind.held(changed));
            EXPECT_TRUE(allSaved());
        }
        {
            SCOPED_TRACE(kind.unsaved.name);
            const std::string held = TestSupport::ReadFile(file);
            kind.unsaved.act(session);
            session.Frame();
            ASSERT_FALSE(allSaved());
            const std::string edited = kind.shown(session);
            ASSERT_NE(edited, kind.held(json::parse(held)));
            browser->RequestReloadSelection();
            session.Frame(2);
            EXPECT_EQ(browser->ReloadUnsavedFiles(), std::vector<std::string>{file.filename().string()});
            EXPECT_EQ(kind.shown(session), edited) << "nothing is reloaded before the user says so";
            // The question is the browser's, in Main: answered there, then the document is brought back.
            session.view.ShowWindow(session.editor, browser.get());
            session.Frame();
            ASSERT_TRUE(session.Answer(0, "Reload?"));
            session.view.ShowWindow(session.editor, session.Document().get());
            session.Frame(2);
            EXPECT_EQ(kind.shown(session), kind.held(json::parse(held)));
            EXPECT_TRUE(allSaved());
            EXPECT_EQ(TestSupport::ReadFile(file), held) << "a reload writes nothing";
        }
        {
            SCOPED_TRACE(kind.after.name);
            const json before = json::parse(TestSupport::ReadFile(file));
            kind.after.act(session);
            session.Frame();
            EXPECT_FALSE(allSaved()) << "the edit is marked";
            session.CtrlS();
            EXPECT_TRUE(allSaved());
            const json saved = json::parse(TestSupport::ReadFile(file));
            EXPECT_FALSE(json::diff(before, saved).empty()) << "Ctrl+S wrote nothing new";
            EXPECT_EQ(kind.shown(session), kind.held(saved));
            // The steps made before the reload went with it: Ctrl+Z takes back this edit, to the
            // document as the reload left it.
            EDITOR::Undo();
            session.Frame();
            EXPECT_EQ(kind.shown(session), kind.held(before)) << "Ctrl+Z after the reload";
        }
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// Delete in the browser with the file open in a window holding unsaved changes, for every kind of
// window that edits a file: the question names the file and that its changes will be lost; OK
// deletes it and closes its windows (a dock opened for it closes whole, Main keeps its browser), so
// no later Ctrl+S writes the deleted file back.
TEST_F(EditorActs, DeletingAFileOpenWithUnsavedChangesNamesItAndClosesItsWindows)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    ASSERT_TRUE(WriteSpotPreset(*content));

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    ImGui::GetIO().KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
    const auto browser = AddMainDock(session);
    session.Frame(2); // Main is there before the documents open: each comes forward as it opens

    for (const ReloadCase& kind : ReloadCases())
    {
        SCOPED_TRACE(kind.file);
        const std::filesystem::path file = content->Path() / "Content" / kind.file;
        const std::string path = BrowserPath(kind.file);
        EDITOR::OpenAsset(path, false); // as the browser opens it
        session.dock = DockShowing(session, kind.file);
        // The file under its name in any letter case (a path's case is not kept by every writer).
        const auto fileThere = [&]
        {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec))
                if (Platform::ToLowerAscii(entry.path().filename().string()) ==
                    Platform::ToLowerAscii(file.filename().string()))
                    return true;
            return false;
        };
        session.view.shownDock = session.dock;
        session.Frame(3);
        kind.unsaved.act(session);
        session.Frame();
        const auto windows = session.Windows();
        ASSERT_TRUE(std::any_of(windows.begin(), windows.end(), [](const auto& w) { return !w->saved; }));

        // Main's browser, its grid clicked (which empties the selection) and the file selected; Delete.
        session.view.ShowWindow(session.editor, browser.get());
        session.Frame(2);
        ASSERT_EQ(session.view.shownDock, "Main");
        const ImGuiWindow* grid = nullptr;
        for (ImGuiWindow* drawn : GImGui->Windows)
            if (drawn->Active && std::string(drawn->Name).find("##ThisThing") != std::string::npos)
                grid = drawn;
        ASSERT_NE(grid, nullptr);
        // A point of the grid with no tile under it.
        glm::vec2 empty(-1.0f);
        for (float y = grid->Pos.y + grid->Size.y - 6.0f; y > grid->Pos.y && empty.x < 0.0f; y -= 20.0f)
            for (float x = grid->Pos.x + grid->Size.x - 20.0f; x > grid->Pos.x && empty.x < 0.0f; x -= 40.0f)
            {
                session.MoveTo({x, y});
                if (GImGui->HoveredWindow == grid && GImGui->HoveredId == 0)
                    empty = {x, y};
            }
        ASSERT_GE(empty.x, 0.0f);
        session.Click(empty);
        browser->selection = {path};
        session.MoveTo(empty);
        session.Press(GLFW_KEY_DELETE);
        session.Frame();
        EXPECT_EQ(browser->DeleteOpenFiles(),
                  std::vector<std::string>{file.filename().string() + ": its unsaved changes will be lost"});
        TestSupport::LogCapture log;
        ASSERT_TRUE(session.Answer(0, "Delete?")); // OK
        session.Frame(2);

        EXPECT_FALSE(fileThere());
        if (session.dock != "Main")
        {
            EXPECT_TRUE(session.Windows().empty()) << "the file's dock closed";
        }
        EXPECT_TRUE(session.editor.WindowsOfFile(path).empty());
        EXPECT_TRUE(log.Contains("[Message]: Deleted " + path +
                                 " and closed the windows that showed it, dropping their unsaved changes"))
            << ::testing::PrintToString(log.Texts());
        const auto& main = session.editor.FindDock("Main")->windows;
        EXPECT_NE(std::find(main.begin(), main.end(), browser), main.end()) << "Main keeps its browser";
        for (const EDITOR::Dock& dock : std::vector<EDITOR::Dock>(session.editor.docks))
            if (!dock.windows.empty())
            {
                session.view.ShowWindow(session.editor, dock.windows.front().get());
                session.Frame(2);
                ASSERT_EQ(session.view.shownDock, dock.name);
                session.CtrlS();
            }
        EXPECT_FALSE(fileThere()) << "a save wrote the deleted file back";
    }
    // Deleting MainScene closed Main's level editor of it, with its properties and outliner.
    EXPECT_EQ(session.editor.FindDock("Main")->windows.size(), 1u);
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// The editor ended without asking (a signal) keeps each kind of document it holds unsaved as a
// recovery copy in the per-user folder: the document's file stays byte for byte, and the copy holds
// exactly what Ctrl+S then writes. A document whose file did not read is copied nowhere.
TEST_F(EditorActs, AnEditorEndedWithoutAskingKeepsEachUnsavedDocumentAsARecoveryCopy)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    TestSupport::ScopedUserFolders user;
    const std::filesystem::path recovery = user.Roaming() / "Recovery";

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();

    const auto level = [](Session& s) { return s.Find<EDITOR::LevelEditor>(); };
    const std::pair<const char*, std::function<void(Session&)>> documents[] = {
        {"BehaviorTrees/GuardPatrol.json",
         [](Session& s)
         {
             const auto tree = s.Find<EDITOR::BehaviorTreeEditor>();
             s.MoveTo((tree->graphMin + tree->graphMax) * 0.5f);
             ASSERT_TRUE(tree->CreateNode("WaitNode"));
         }},
        {"Scenes/MainScene.json",
         [&](Session& s)
         {
             s.Click(level(s)->viewCorner + level(s)->viewSize * 0.5f);
             s.Press(GLFW_KEY_A);
         }},
        {"Shapes/Boulder.json",
         [](Session& s)
         {
             const auto shape = s.Find<EDITOR::ShapeWindow>();
             ASSERT_TRUE(s.TypeInto(*shape, "Sidebar", &shape->shown, Reflection::Database::GetType<ECS::ShapeData>(),
                                    "mag", "30"));
         }},
        {"Particles/Sparks.json",
         [](Session& s)
         {
             const ECS::ParticleEmitter* emitter = s.Find<EDITOR::ParticleEditor>()->Emitter();
             ASSERT_TRUE(s.TypeInto(*s.Find<EDITOR::EmitterDetails>(), emitter,
                                    Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "3"));
         }},
        {"Scripts/PressCounter.json",
         [](Session& s)
         {
             const auto window = s.Find<EDITOR::AssetWindow>();
             ASSERT_TRUE(s.TypeInto(*window, window->asset, Reflection::Database::GetTypeByName(window->typeName),
                                    "scriptFile", ".\\content\\scripts\\gate.lua"));
         }},
    };
    const std::string kept = "[Warning]: Ended by SIGTERM with unsaved changes in ";
    const std::string keptIn = ": they are kept in the recovery copy ";
    for (const auto& [name, act] : documents)
    {
        SCOPED_TRACE(name);
        const std::filesystem::path file = content->Path() / "Content" / name;
        EDITOR::OpenAsset(ContentKey(name), false);
        session.dock = file.filename().string();
        ASSERT_NE(session.editor.FindDock(session.dock), nullptr);
        session.view.shownDock = session.dock;
        session.Frame(3);
        const std::string before = TestSupport::ReadFile(file);
        act(session);
        session.Frame();

        TestSupport::LogCapture log;
        EDITOR::EditorHost::KeepUnsavedDocuments(session.editor, "SIGTERM");
        EXPECT_EQ(TestSupport::ReadFile(file), before) << "written over unasked";
        std::vector<std::string> lines;
        for (const std::string& text : log.Texts())
            if (text.rfind(kept, 0) == 0)
                lines.push_back(text);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.Texts());
        const std::size_t at = lines[0].find(keptIn);
        ASSERT_NE(at, std::string::npos) << lines[0];
        const std::string rest = lines[0].substr(at + keptIn.size());
        const std::string copy = rest.substr(0, rest.find("; "));
        EXPECT_EQ(rest.substr(rest.find("; ") + 2),
                  std::filesystem::absolute(file).lexically_normal().string() + " stays as last saved");
        EXPECT_EQ(std::filesystem::path(copy).parent_path().parent_path(), recovery);
        EXPECT_EQ(std::filesystem::path(copy).filename(), file.filename());

        session.CtrlS();
        for (const auto& window : session.Windows())
            ASSERT_TRUE(window->saved) << window->name;
        EXPECT_NE(TestSupport::ReadFile(file), before);
        EXPECT_EQ(json::parse(TestSupport::ReadFile(copy)), json::parse(TestSupport::ReadFile(file)))
            << "the copy is not what the save wrote";
    }
    EXPECT_EQ(EDITOR::RecoveryCopies::List(recovery).size(), std::size(documents));

    // A scene whose file does not parse when its window loads it (as Main's at the start: opening it
    // from the browser is refused) holds none of it; an entity added to that is no document to keep.
    const std::filesystem::path cellar = content->Path() / "Content" / "Scenes" / "Cellar.json";
    std::string damaged = TestSupport::ReadFile(cellar);
    damaged.insert(damaged.find('{') + 1, "NaN,");
    TestSupport::WriteFile(cellar, damaged);
    const auto cellarLevel = std::make_shared<EDITOR::LevelEditor>(ContentKey("Scenes/Cellar.json"));
    cellarLevel->NoteFileTime();
    session.editor.AddWindow("Cellar.json", cellarLevel);
    session.dock = "Cellar.json";
    session.view.shownDock = session.dock;
    session.Frame(3);
    if (const auto opened = level(session))
    {
        session.Click(opened->viewCorner + opened->viewSize * 0.5f);
        session.Press(GLFW_KEY_A);
        session.Frame();
    }
    TestSupport::LogCapture log;
    EDITOR::EditorHost::KeepUnsavedDocuments(session.editor, "SIGTERM");
    EXPECT_EQ(TestSupport::ReadFile(cellar), damaged);
    for (const std::string& text : log.Texts())
        EXPECT_EQ(text.find("Cellar.json: they are kept"), std::string::npos) << text;
    EXPECT_EQ(EDITOR::RecoveryCopies::List(recovery).size(), std::size(documents));

    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// A name still being typed when the editor is ended (no Enter yet) is ended as a click elsewhere
// ends it, and the recovery copy holds it.
TEST_F(EditorActs, ANameStillBeingTypedWhenTheEditorEndsIsInItsRecoveryCopy)
{
    using namespace EditorActsTest;
    TestSupport::ScopedUserFolders user;
    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();

    const std::filesystem::path file = content->Path() / "Content" / "Scenes" / "MainScene.json";
    const std::string before = TestSupport::ReadFile(file);
    EDITOR::OpenAsset(ContentKey("Scenes/MainScene.json"), false);
    session.dock = "MainScene.json";
    session.view.shownDock = session.dock;
    session.Frame(3);
    const auto level = session.Find<EDITOR::LevelEditor>();
    ASSERT_NE(level, nullptr);
    level->SelectSingle(0);
    session.Frame();
    const std::string name = level->Entities()[0].name;
    const ImGuiWindow* region = Session::Region(*session.Find<EDITOR::PropertiesWindow>());
    ASSERT_TRUE(session.TakeField(region,
                                  Session::FieldId(region, &level->Entities()[0],
                                                   Reflection::Database::GetType<ECS::Archetype>(), "name",
                                                   "##VarInput", EDITOR::EntityKey(level->Entities()[0])),
                                  true));
    for (const char c : std::string("Keeper"))
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
    session.Frame(2);
    ASSERT_TRUE(EDITOR::EditingText()) << "the field was left";

    session.view.EndTextEdit();
    session.Frame();
    EXPECT_FALSE(EDITOR::EditingText());
    TestSupport::LogCapture log;
    EDITOR::EditorHost::KeepUnsavedDocuments(session.editor, "SIGINT");
    EXPECT_EQ(TestSupport::ReadFile(file), before);
    const auto copies = EDITOR::RecoveryCopies::List(user.Roaming() / "Recovery");
    ASSERT_EQ(copies.size(), 1u) << ::testing::PrintToString(log.Texts());
    const json copy = json::parse(TestSupport::ReadFile(copies[0].copy));
    ASSERT_NE(name, "Keeper");
    EXPECT_EQ(copy["Data"]["entities"]["Data"][0]["Data"]["name"]["Data"], "Keeper"); // the click selected all

    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

namespace EditorActsTest
{
    // The ways a file that the user owns stops reading, and the line the reader names for each.
    struct Damage
    {
        const char* name;
        std::function<std::string(const std::string& text)> apply;
        std::function<int(const std::string& text)> line; // 0: any line
    };

    // Where the first scalar value of a "Data" member is written.
    std::size_t FirstScalarValue(const std::string& text)
    {
        std::smatch found;
        static const std::regex scalar("\"Data\": (\"[^\"]*\"|-?[0-9][0-9.eE+-]*|true|false)");
        return std::regex_search(text, found, scalar) ? static_cast<std::size_t>(found.position(1)) : std::string::npos;
    }

    std::vector<Damage> Damages()
    {
        return {
            {"a value written as NaN",
             [](const std::string& text)
             {
                 const std::size_t at = FirstScalarValue(text);
                 const std::size_t end = text.find_first_of(",\n", at);
                 return text.substr(0, at) + "NaN" + text.substr(end);
             },
             [](const std::string& text)
             { return 1 + static_cast<int>(std::count(text.begin(), text.begin() + FirstScalarValue(text), '\n')); }},
            {"the closing brace missing", [](const std::string& text) { return text.substr(0, text.rfind('}')); },
             [](const std::string&) { return 0; }},
            {"the markers a merge conflict leaves",
             [](const std::string& text)
             { return "<<<<<<< HEAD\n" + text + "\n=======\n" + text + "\n>>>>>>> theirs\n"; },
             [](const std::string&) { return 1; }},
        };
    }

    // What the dock view drew this frame, as text.
    std::string DrawnText(Session& session)
    {
        std::string drawn;
        session.gui.Frame(
            [&]
            {
                // Logged until the host's own window ends; the clipboard then holds it.
                ImGui::LogToClipboard(0);
                session.view.Draw(session.editor);
                ImGui::LogFinish();
            });
        if (const char* text = ImGui::GetClipboardText())
            drawn = text;
        return drawn;
    }

    // The script asset's kind, beside those the reload table holds.
    ReloadCase ScriptAssetCase()
    {
        const auto asset = [](Session& s) { return s.Find<EDITOR::AssetWindow>(); };
        return {"Scripts/PressCounter.json",
                {},
                [asset](Session& s)
                {
                    const auto window = asset(s);
                    return window->asset == nullptr ? std::string("(no asset)")
                                                    : "name " + static_cast<const Script*>(window->asset)->name;
                },
                [](const json& file) { return "name " + file["Data"]["name"]["Data"].get<std::string>(); },
                {"a field typed in the asset window",
                 [asset](Session& s)
                 {
                     const auto window = asset(s);
                     // The name is read from the script's class line; the file it names is typed.
                     ASSERT_TRUE(s.TypeInto(*window, window->asset,
                                            Reflection::Database::GetTypeByName(window->typeName), "scriptFile",
                                            ".\\content\\scripts\\gate.lua"));
                 }},
                {}};
    }

    // Every kind of document window: the reload table's and the script asset's.
    std::vector<ReloadCase> EveryDocumentKind()
    {
        std::vector<ReloadCase> kinds = ReloadCases();
        kinds.push_back(ScriptAssetCase());
        return kinds;
    }

    // The editor as it starts, with an emitter and a component preset beside the shipped content:
    // Main's dock drawn, Delete mapped. Main's browser.
    std::shared_ptr<EDITOR::ContentBrowser> StartMain(Session& session, TestSupport::ShippedContentSession& content)
    {
        EXPECT_TRUE(WriteSparksEmitter(content));
        EXPECT_TRUE(WriteSpotPreset(content));
        EDITOR::Editor::SetActive(&session.editor);
        EDITOR::ClearHistory();
        ImGui::GetIO().KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
        const auto browser = AddMainDock(session);
        session.Frame(2);
        return browser;
    }
} // namespace EditorActsTest

// Text typed into a field of a document's window and left there, the window hidden before its edit
// was taken (its dock's tab left for Main's), is a change of the document: the browser's Reload
// question names it, and the reload drops it. The field never writes it, nor what it held before,
// into the document read again: in every kind of window that has typed fields, for text and numbers,
// for a field of the document and for one of a copy rebuilt every frame.
TEST_F(EditorActs, TextLeftTypedInAFieldIsDroppedByAReloadOfItsDocument)
{
    using namespace EditorActsTest;
    Session session;
    const auto browser = StartMain(session, *content);
    const auto level = [](Session& s) { return s.Find<EDITOR::LevelEditor>(); };
    const auto asset = [](Session& s) { return s.Find<EDITOR::AssetWindow>(); };
    const std::map<std::string, Act> typed{
        {"BehaviorTrees/GuardPatrol.json",
         {"a node's name in the properties",
          [](Session& s)
          {
              // A logic node's own fields are drawn first, its name among them.
              s.Click(s.OnBox("Next post"));
              ASSERT_TRUE(s.TypeWithoutEnter(Session::Region(*s.Find<EDITOR::BTEditorProperties>()),
                                             s.TreeNode("Next post")->node,
                                             Reflection::Database::GetType<BehaviorNode>(), "Name", "Doze"));
          }}},
        {"Scenes/MainScene.json",
         {"an entity's name in the properties",
          [level](Session& s)
          {
              level(s)->SelectSingle(0);
              s.Frame();
              const ECS::Archetype& entity = level(s)->Entities()[0];
              ASSERT_TRUE(s.TypeWithoutEnter(Session::Region(*s.Find<EDITOR::PropertiesWindow>()), &entity,
                                             Reflection::Database::GetType<ECS::Archetype>(), "name", "Hero",
                                             EDITOR::EntityKey(entity)));
          }}},
        {"Shapes/Boulder.json",
         {"mag in the sidebar",
          [](Session& s)
          {
              const auto shape = s.Find<EDITOR::ShapeWindow>();
              ASSERT_TRUE(s.TypeWithoutEnter(Session::ChildRegion(*shape, "Sidebar"), &shape->shown,
                                             Reflection::Database::GetType<ECS::ShapeData>(), "mag", "30"));
          }}},
        {"Particles/Sparks.json",
         {"duration in the details",
          [](Session& s)
          {
              ASSERT_TRUE(s.TypeWithoutEnter(Session::Region(*s.Find<EDITOR::EmitterDetails>()),
                                             s.Find<EDITOR::ParticleEditor>()->Emitter(),
                                             Reflection::Database::GetType<ECS::ParticleEmitter>(), "duration", "3"));
          }}},
        {"Presets/Spot.json",
         {"rotation in the asset window",
          [asset](Session& s)
          {
              const auto window = asset(s);
              ASSERT_TRUE(s.TypeWithoutEnter(Session::Region(*window), window->asset,
                                             Reflection::Database::GetTypeByName(window->typeName), "rotation", "30"));
          }}},
    };

    for (const ReloadCase& kind : ReloadCases())
    {
        const auto field = typed.find(kind.file);
        if (field == typed.end())
            continue; // no typed field shows what the case looks at
        SCOPED_TRACE(kind.file);
        SCOPED_TRACE(field->second.name);
        const std::filesystem::path file = content->Path() / "Content" / kind.file;
        const std::string name = file.filename().string();
        EDITOR::OpenAsset(ContentKey(kind.file), false);
        session.dock = DockShowing(session, kind.file);
        session.view.ShowWindow(session.editor, session.Document().get());
        session.Frame(3);
        browser->selection = {BrowserPath(kind.file)};
        const json original = json::parse(TestSupport::ReadFile(file));
        ASSERT_EQ(kind.shown(session), kind.held(original));

        field->second.act(session);
        ASSERT_NE(ImGui::GetActiveID(), 0u) << "the typed text is still the field's";
        // Main's tab, and the file changed by another program and reloaded from its tile there.
        session.view.ShowWindow(session.editor, browser.get());
        session.Frame(2);
        json changed = original;
        kind.change(changed);
        TestSupport::WriteFile(file, changed.dump(4));
        browser->RequestReloadSelection();
        session.Frame(2);
        EXPECT_EQ(browser->ReloadUnsavedFiles(), std::vector<std::string>{name}) << "the question names the text";
        if (!browser->ReloadUnsavedFiles().empty())
        {
            ASSERT_TRUE(session.Answer(0, "Reload?"));
        }
        session.view.ShowWindow(session.editor, session.Document().get());
        session.Frame(3);
        EXPECT_EQ(kind.shown(session), kind.held(changed));
        for (const auto& window : session.Windows())
            EXPECT_TRUE(window->saved) << window->name;
        session.CtrlS();
        EXPECT_EQ(json::parse(TestSupport::ReadFile(file)), changed);
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

namespace EditorActsTest
{
    // The log's lines that refuse a save over the named file because it does not read.
    int RefusalsNaming(const TestSupport::LogCapture& log, const std::string& file)
    {
        const auto texts = log.Texts();
        return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                              [&](const std::string& text) {
                                                  return text.find(file + " was not saved: its file does not read (") !=
                                                         std::string::npos;
                                              }));
    }

    bool Logged(const TestSupport::LogCapture& log, const std::string& part)
    {
        const auto texts = log.Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(part) != std::string::npos; });
    }

    // Every window of every dock.
    std::vector<std::shared_ptr<EDITOR::EditorWindow>> AllWindows(const EDITOR::Editor& editor)
    {
        std::vector<std::shared_ptr<EDITOR::EditorWindow>> windows;
        for (const EDITOR::Dock& dock : editor.docks)
            windows.insert(windows.end(), dock.windows.begin(), dock.windows.end());
        return windows;
    }
} // namespace EditorActsTest

// A file that stops reading under its open windows, in every kind of window and by each kind of
// damage: no save writes over it (Ctrl+S, Save all when its dock closes), the browser's Reload shows
// that it does not read, with the reader's line and column, in place of the document, and keys and
// clicks then edit nothing; mended, Reload shows the file again.
TEST_F(EditorActs, AFileThatDoesNotReadIsShownSoAndNeverWrittenOver)
{
    using namespace EditorActsTest;
    Session session;
    const auto browser = StartMain(session, *content);
    const std::vector<ReloadCase> kinds = EveryDocumentKind();
    const std::regex position("parse error at line ([0-9]+), column [0-9]+");

    for (const ReloadCase& kind : kinds)
    {
        SCOPED_TRACE(kind.file);
        const std::filesystem::path file = content->Path() / "Content" / kind.file;
        const std::string path = BrowserPath(kind.file);
        const std::string original = TestSupport::ReadFile(file);
        const auto open = [&]
        {
            EDITOR::OpenAsset(ContentKey(kind.file), false);
            session.dock = DockShowing(session, kind.file);
            ASSERT_NE(session.editor.FindDock(session.dock), nullptr);
            session.view.shownDock = session.dock;
            session.Frame(3);
        };
        open();
        browser->selection = {path};
        kind.unsaved.act(session);
        session.Frame();
        const auto windows = session.Windows();
        ASSERT_TRUE(std::any_of(windows.begin(), windows.end(), [](const auto& w) { return !w->saved; }));

        std::string damaged;
        int line = 0;
        for (const Damage& damage : Damages())
        {
            SCOPED_TRACE(damage.name);
            damaged = damage.apply(original);
            line = damage.line(original);
            TestSupport::WriteFile(file, damaged);
            TestSupport::LogCapture log;
            session.CtrlS();
            session.CtrlS(); // a file changed on disk is written by a second save: not one that does not read
            EXPECT_EQ(TestSupport::ReadFile(file), damaged) << "Ctrl+S wrote over the file";
            const auto texts = log.Texts();
            EXPECT_TRUE(
                std::any_of(texts.begin(), texts.end(),
                            [](const std::string& text)
                            { return text.find(" was not saved: its file does not read (") != std::string::npos; }))
                << ::testing::PrintToString(texts);
        }

        // The browser's Reload, as the question about the unsaved window's edits answers it.
        browser->ReloadSelection();
        session.view.shownDock = session.dock;
        session.Frame(2);
        // The document's window and the tool windows that edit it beside it.
        const auto editsTheFile = [&](const std::shared_ptr<EDITOR::EditorWindow>& window)
        {
            return ShowsFile(*window, kind.file) || std::dynamic_pointer_cast<EDITOR::PropertiesWindow>(window) ||
                   std::dynamic_pointer_cast<EDITOR::Outliner>(window) ||
                   std::dynamic_pointer_cast<EDITOR::EmitterDetails>(window) ||
                   std::dynamic_pointer_cast<EDITOR::BTEditorProperties>(window);
        };
        for (const auto& window : session.Windows())
            if (editsTheFile(window))
            {
                std::smatch said;
                const std::string fault = window->ReadFault();
                ASSERT_TRUE(std::regex_search(fault, said, position)) << window->name << ": " << fault;
                if (line > 0)
                {
                    EXPECT_EQ(said[1].str(), std::to_string(line)) << fault;
                }
            }
        const std::string drawn = DrawnText(session);
        EXPECT_NE(drawn.find(EDITOR::EditorWindow::UnreadableTitle), std::string::npos) << drawn;
        EXPECT_TRUE(std::regex_search(drawn, position)) << drawn;

        // Keys and clicks over the window reach no document, and Play (F1) starts no game on it.
        std::vector<std::vector<std::string>> started;
        const EDITOR::ProcessStarter previous = EDITOR::SetProcessStarter(
            [&started](const std::vector<std::string>& arguments)
            {
                started.push_back(arguments);
                return true;
            });
        std::uint64_t changes = 0;
        for (const auto& window : session.Windows())
            changes += window->changes;
        for (const auto& window : session.Windows())
            if (const ImGuiWindow* region = Session::Region(*window); region != nullptr && editsTheFile(window))
            {
                session.Click({region->Pos.x + region->Size.x * 0.5f, region->Pos.y + region->Size.y * 0.5f});
                session.Press(GLFW_KEY_A);
                session.Press(GLFW_KEY_DELETE);
                session.Press(GLFW_KEY_F1);
            }
        EDITOR::SetProcessStarter(previous);
        EXPECT_TRUE(started.empty()) << "Play started a game on a scene that does not read";
        std::uint64_t changesAfter = 0;
        for (const auto& window : session.Windows())
            changesAfter += window->changes;
        EXPECT_EQ(changesAfter, changes) << "an edit reached a document that is not shown";

        // Ctrl+S, then the dock closed with "Save all": refused, the question stays; "Discard" closes it.
        // ("Main", which shows MainScene, is not closed.)
        session.CtrlS();
        if (session.dock != "Main")
        {
            ASSERT_TRUE(session.CloseDock(session.dock));
            ASSERT_TRUE(session.Answer(0)); // Save all
            EXPECT_NE(session.editor.FindDock(session.dock), nullptr);
            EXPECT_FALSE(session.Windows().empty()) << "closed though its save was refused";
            ASSERT_TRUE(session.Answer(1)); // Discard
            session.Frame(2);
            EXPECT_TRUE(session.Windows().empty());
        }
        EXPECT_EQ(TestSupport::ReadFile(file), damaged) << "a save wrote over the file";

        // Opened again while it does not read: as for a file damaged at the start, it says why and
        // opens nothing; mended and reloaded, it opens and shows the file.
        {
            TestSupport::LogCapture log;
            EDITOR::OpenAsset(ContentKey(kind.file), false);
            if (session.dock != "Main")
            {
                EXPECT_TRUE(session.Windows().empty());
            }
            const auto texts = log.Texts();
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [](const std::string& text)
                                    { return text.find(" is not opened: it does not read: ") != std::string::npos; }))
                << ::testing::PrintToString(texts);
        }
        TestSupport::WriteFile(file, original);
        browser->RequestReloadSelection();
        if (!browser->ReloadUnsavedFiles().empty())
        {
            browser->ReloadSelection(); // the question's "Reload" ("Main" kept its window)
        }
        session.Frame(2);
        open();
        const auto document = [&]
        {
            for (const auto& window : session.Windows())
                if (ShowsFile(*window, kind.file))
                    return window;
            return std::shared_ptr<EDITOR::EditorWindow>();
        };
        ASSERT_NE(document(), nullptr);
        EXPECT_EQ(document()->ReadFault(), "");
        EXPECT_EQ(kind.shown(session), kind.held(json::parse(original)));
        EXPECT_EQ(DrawnText(session).find(EDITOR::EditorWindow::UnreadableTitle), std::string::npos);
        EXPECT_EQ(TestSupport::ReadFile(file), original);
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// Files of every kind that do not read when the editor starts: Main's level editor shows that
// MainScene does not read (line and column) and nothing saves over it; a double-click opens no empty
// document under the file's name, and the browser knows why for its tile. Mended, the browser's
// Reload indexes each file again: Main shows the scene, and a double-click opens the others.
TEST_F(EditorActs, FilesThatDoNotReadAtTheStartAreNeverShownEmptyAndOpenOnceMended)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    ASSERT_TRUE(WriteSpotPreset(*content));
    std::vector<ReloadCase> kinds = ReloadCases();
    kinds.push_back(ScriptAssetCase());
    const Damage nan = Damages().front();
    std::map<std::string, std::string> originals, damaged;
    for (const ReloadCase& kind : kinds)
    {
        const std::filesystem::path file = content->Path() / "Content" / kind.file;
        originals[kind.file] = TestSupport::ReadFile(file);
        damaged[kind.file] = nan.apply(originals[kind.file]);
        TestSupport::WriteFile(file, damaged[kind.file]);
    }
    AssetManager::Get().UnloadAll();
    AssetDatabase::Get().Load(); // the start's scan

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    const auto browser = AddMainDock(session);
    session.dock = "Main";
    session.view.shownDock = "Main";
    session.Frame(2);
    const auto mainLevel = session.Find<EDITOR::LevelEditor>();
    ASSERT_NE(mainLevel, nullptr);
    const std::string line =
        "parse error at line " + std::to_string(nan.line(originals["Scenes/MainScene.json"])) + ", column ";
    EXPECT_NE(mainLevel->ReadFault().find(line), std::string::npos) << mainLevel->ReadFault();
    EXPECT_NE(DrawnText(session).find(line), std::string::npos);
    {
        // Ctrl+S in the window, which holds no change: nothing written, and said so.
        TestSupport::LogCapture log;
        session.CtrlS();
        EXPECT_EQ(RefusalsNaming(log, "MainScene.json"), 1) << ::testing::PrintToString(log.Texts());
    }
    mainLevel->MarkEdited(); // as if an edit had reached it
    session.CtrlS();

    for (const ReloadCase& kind : kinds)
    {
        SCOPED_TRACE(kind.file);
        const std::string key = ContentKey(kind.file);
        EXPECT_NE(AssetDatabase::Get().GetReadFault(key).find(
                      "parse error at line " + std::to_string(nan.line(originals[kind.file])) + ", column "),
                  std::string::npos)
            << AssetDatabase::Get().GetReadFault(key);
        const std::string dock = std::filesystem::path(kind.file).filename().string();
        if (dock != "MainScene.json")
        {
            TestSupport::LogCapture log;
            EDITOR::OpenAsset(BrowserPath(kind.file), false); // the tile's double-click
            EXPECT_EQ(session.editor.FindDock(dock), nullptr) << "an empty document was opened under its name";
            const auto texts = log.Texts();
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [](const std::string& text)
                                    { return text.find(" is not opened: it does not read: ") != std::string::npos; }))
                << ::testing::PrintToString(texts);
        }
        EXPECT_EQ(TestSupport::ReadFile(content->Path() / "Content" / kind.file), damaged[kind.file]);
    }

    for (const ReloadCase& kind : kinds)
    {
        SCOPED_TRACE(kind.file);
        TestSupport::WriteFile(content->Path() / "Content" / kind.file, originals[kind.file]);
        browser->selection = {BrowserPath(kind.file)};
        browser->ReloadSelection();
        EXPECT_EQ(AssetDatabase::Get().GetReadFault(ContentKey(kind.file)), "");
        EDITOR::OpenAsset(BrowserPath(kind.file), false);
        session.dock = DockShowing(session, kind.file);
        ASSERT_NE(session.editor.FindDock(session.dock), nullptr);
        session.view.shownDock = session.dock;
        session.Frame(3);
        EXPECT_EQ(kind.shown(session), kind.held(json::parse(originals[kind.file])));
    }
    EXPECT_EQ(mainLevel->ReadFault(), "");
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

namespace EditorActsTest
{
    // A document's file, the type its window edits (as the notice names it), and another kind's file
    // copied over it, with the type that one holds.
    struct KindCase
    {
        const char* file; // under Content
        const char* type;
        const char* other; // under Content
        const char* otherType;
    };

    // How a file reaches a window: Main's level editor at the editor's start, a double-click on its
    // tile, the tile's "Open In AssetWindow", the tile's "Reload" under a window opened before, or a
    // double-click once a scan (as an asset field's search makes) has indexed the file as the kind it
    // holds now, while its asset is still loaded as the kind it held before.
    enum class Opening
    {
        StartUp,
        DoubleClick,
        AssetWindow,
        Reload,
        AfterRescan,
    };

    const char* NameOf(Opening opening)
    {
        switch (opening)
        {
        case Opening::StartUp:
            return "the editor's start";
        case Opening::DoubleClick:
            return "a double-click";
        case Opening::AssetWindow:
            return "Open In AssetWindow";
        case Opening::Reload:
            return "Reload under an open window";
        case Opening::AfterRescan:
            return "a double-click after a scan, under the asset loaded before";
        }
        return "";
    }

    // The asset index and the loaded assets as an editor's start makes them, from the files as they are.
    void IndexAsAtAStart()
    {
        AssetManager::Get().UnloadAll();
        AssetDatabase::Get().Load();
    }

    // The window in the session's dock named after the file.
    std::shared_ptr<EDITOR::EditorWindow> WindowOf(Session& session, const std::string& file)
    {
        for (const auto& window : session.Windows())
            if (window->name == ContentKey(file))
                return window;
        return nullptr;
    }

    // Opens the file as the browser does (a double-click, or its menu's Open In AssetWindow), its dock shown.
    std::shared_ptr<EDITOR::EditorWindow> OpenFile(Session& session, const std::string& file, bool assetWindow)
    {
        EDITOR::OpenAsset(ContentKey(file), assetWindow);
        session.dock = std::filesystem::path(file).filename().string();
        session.view.shownDock = session.dock;
        session.Frame(3);
        return WindowOf(session, file);
    }
} // namespace EditorActsTest

// A file that holds another kind of document than its window edits, however it reaches that window (Main's
// level editor at the start; a double-click or Open In AssetWindow on a file copied over after the start
// indexed it; the browser's Reload under a window open on it): the window says what the file holds and what
// it edits, in place of an empty document; clicks and keys edit nothing; Ctrl+S, Save all and the recovery
// copies of an ending by a signal leave the file byte for byte. Indexed as it is now (the next start), the
// file opens in a window of its own kind.
TEST_F(EditorActs, AFileOfAnotherKindIsNeverShownAsAnEmptyDocumentNorWrittenOver)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    ASSERT_TRUE(WriteSpotPreset(*content));
    TestSupport::ScopedUserFolders user; // the recovery copies go there
    const KindCase kinds[] = {
        {"Scenes/MainScene.json", "ScenePreset", "Archetypes/Crate.json", "Archetype"},
        {"Archetypes/Crate.json", "Archetype", "BehaviorTrees/GuardPatrol.json", "BehaviorTree"},
        {"Presets/Spot.json", "Transform", "Archetypes/Crate.json", "Archetype"},
        {"Scripts/PressCounter.json", "Script", "Archetypes/Crate.json", "Archetype"},
        {"BehaviorTrees/GuardPatrol.json", "BehaviorTree", "Archetypes/Crate.json", "Archetype"},
        {"Shapes/Boulder.json", "ShapeData", "BehaviorTrees/GuardPatrol.json", "BehaviorTree"},
        {"Particles/Sparks.json", "ParticleEmitter", "Archetypes/Crate.json", "Archetype"},
    };
    const std::filesystem::path root = content->Path() / "Content";

    for (const KindCase& kind : kinds)
        for (const Opening opening :
             {Opening::StartUp, Opening::DoubleClick, Opening::AssetWindow, Opening::Reload, Opening::AfterRescan})
        {
            if (opening == Opening::StartUp && std::string(kind.file) != "Scenes/MainScene.json")
                continue; // the one file a window is made for at the start
            SCOPED_TRACE(std::string(kind.file) + " by " + NameOf(opening));
            const std::filesystem::path file = root / kind.file;
            const std::string original = TestSupport::ReadFile(file);
            const std::string other = TestSupport::ReadFile(root / kind.other);
            IndexAsAtAStart();
            {
                Session session;
                EDITOR::Editor::SetActive(&session.editor);
                EDITOR::ClearHistory();
                ImGui::GetIO().KeyMap[ImGuiKey_Delete] = GLFW_KEY_DELETE;
                auto browser = std::make_shared<EDITOR::ContentBrowser>("");
                std::shared_ptr<EDITOR::EditorWindow> document;
                switch (opening)
                {
                case Opening::StartUp:
                    TestSupport::WriteFile(file, other);
                    IndexAsAtAStart();
                    AddMainDock(session);
                    session.dock = "Main";
                    session.view.shownDock = "Main";
                    session.Frame(3);
                    document = session.Find<EDITOR::LevelEditor>();
                    break;
                case Opening::DoubleClick:
                case Opening::AssetWindow:
                    TestSupport::WriteFile(file, other);
                    document = OpenFile(session, kind.file, opening == Opening::AssetWindow);
                    break;
                case Opening::Reload:
                    document = OpenFile(session, kind.file, false);
                    ASSERT_NE(document, nullptr);
                    ASSERT_EQ(document->ReadFault(), "");
                    TestSupport::WriteFile(file, other);
                    browser->selection = {BrowserPath(kind.file)};
                    browser->ReloadSelection();
                    session.Frame(2);
                    break;
                case Opening::AfterRescan:
                    ASSERT_NE(AssetManager::Get().GetAsset(ContentKey(kind.file)), nullptr);
                    TestSupport::WriteFile(file, other);
                    AssetDatabase::Get().ScanDirectory(".\\Content");
                    document = OpenFile(session, kind.file, false);
                    break;
                }
                ASSERT_NE(document, nullptr);

                // What the file holds and what the window edits, in place of the document; after the scan,
                // a window of the kind the file holds now, which has no object of that kind to show.
                const std::string said =
                    opening == Opening::AfterRescan
                        ? std::string("it did not load as ") + kind.otherType + " (the log says why)"
                        : std::string("it is of type ") + kind.otherType + ", not " + kind.type;
                EXPECT_EQ(document->ReadFault(), said);
                const std::string drawn = DrawnText(session);
                EXPECT_NE(drawn.find(std::string(EDITOR::EditorWindow::UnreadableTitle) + "\n" + said),
                          std::string::npos)
                    << drawn;

                // Clicks and keys over every window of the document reach nothing.
                std::uint64_t changes = 0;
                for (const auto& window : session.Windows())
                    changes += window->changes;
                for (const auto& window : session.Windows())
                    if (const ImGuiWindow* region = Session::Region(*window);
                        region != nullptr && !std::dynamic_pointer_cast<EDITOR::ContentBrowser>(window) &&
                        !std::dynamic_pointer_cast<EDITOR::LogWindow>(window))
                    {
                        session.Click({region->Pos.x + region->Size.x * 0.5f, region->Pos.y + region->Size.y * 0.5f});
                        session.Press(GLFW_KEY_A);
                        session.Press(GLFW_KEY_DELETE);
                    }
                std::uint64_t changesAfter = 0;
                for (const auto& window : session.Windows())
                    changesAfter += window->changes;
                EXPECT_EQ(changesAfter, changes) << "an edit reached a document that is not shown";

                // As if an edit had reached it all the same: no save writes the file.
                document->MarkEdited();
                session.CtrlS();
                EXPECT_TRUE(TestSupport::ReadFile(file) == other) << "Ctrl+S wrote over the file";
                document->MarkEdited();
                EXPECT_FALSE(session.view.MayQuit(session.editor));
                ASSERT_TRUE(session.Answer(0)); // Save all
                EXPECT_TRUE(session.view.Asking()) << "the editor would close as if the file had been saved";
                EXPECT_TRUE(TestSupport::ReadFile(file) == other) << "Save all wrote over the file";
                if (session.view.Asking())
                {
                    ASSERT_TRUE(session.Answer(1)); // Discard
                }
                document->MarkEdited();
                EDITOR::EditorHost::KeepUnsavedDocuments(session.editor, "SIGTERM");
                EXPECT_TRUE(TestSupport::ReadFile(file) == other) << "the ending by a signal wrote over the file";
                EDITOR::ClearHistory();
                EDITOR::Editor::SetActive(nullptr);
            }

            // Indexed as it is now, the file opens in a window of its own kind, which shows it.
            if (opening == Opening::DoubleClick || opening == Opening::AssetWindow)
            {
                IndexAsAtAStart();
                Session session;
                EDITOR::Editor::SetActive(&session.editor);
                const auto own = OpenFile(session, kind.file, opening == Opening::AssetWindow);
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(own->DocumentType(), kind.otherType);
                EXPECT_EQ(own->ReadFault(), "");
                EXPECT_EQ(DrawnText(session).find(EDITOR::EditorWindow::UnreadableTitle), std::string::npos);
                EDITOR::Editor::SetActive(nullptr);
            }
            TestSupport::WriteFile(file, original);
        }
    IndexAsAtAStart();
}

namespace EditorActsTest
{
    // Opens the file in its own window, its dock shown as the host shows an opened document.
    void OpenShown(Session& session, const std::string& file)
    {
        EDITOR::OpenAsset(ContentKey(file), false);
        session.dock = std::filesystem::path(file).filename().string();
        for (const auto& window : session.Windows())
            if (window->name == ContentKey(file))
                session.view.ShowWindow(session.editor, window.get());
        session.Frame(3);
    }

    // The frame colour of each image button of the region's draw list, in drawing order, with the
    // point of its image's centre: the image is a 50 by 50 quad over the whole texture, its frame a
    // plain quad one frame padding further out.
    struct ImageButtonSeen
    {
        glm::vec2 centre;
        ImU32 frame;
    };
    std::vector<ImageButtonSeen> ImageButtons(const ImGuiWindow* region)
    {
        std::vector<ImageButtonSeen> seen;
        if (region == nullptr)
            return seen;
        const ImVector<ImDrawVert>& vertices = region->DrawList->VtxBuffer;
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        for (int i = 0; i + 2 < vertices.Size; ++i)
        {
            const ImDrawVert& corner = vertices[i];
            const ImDrawVert& opposite = vertices[i + 2];
            if (corner.uv.x != 0.0f || corner.uv.y != 0.0f || opposite.uv.x != 1.0f || opposite.uv.y != 1.0f ||
                opposite.pos.x - corner.pos.x != 50.0f || opposite.pos.y - corner.pos.y != 50.0f)
                continue;
            ImU32 frame = 0;
            for (const ImDrawVert& other : vertices)
                if (other.uv.x == white.x && other.uv.y == white.y && other.pos.x == corner.pos.x - padding.x &&
                    other.pos.y == corner.pos.y - padding.y)
                    frame = other.col;
            seen.push_back({{corner.pos.x + 25.0f, corner.pos.y + 25.0f}, frame});
        }
        return seen;
    }
} // namespace EditorActsTest

// The toolbar shows which tool is current: its button is drawn held, the others plain, whichever
// tool it is and whether it was chosen by its key or by a click on its button.
TEST_F(EditorActs, TheCurrentToolsButtonIsDrawnHeldHoweverItWasChosen)
{
    using namespace EditorActsTest;
    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    OpenShown(session, "Scenes/MainScene.json");
    const auto level = session.Find<EDITOR::LevelEditor>();
    ASSERT_NE(level, nullptr);
    ASSERT_FALSE(level->Entities().empty());
    level->SelectSingle(0); // the gizmo tools stay current only over a selection
    session.Frame();
    const glm::vec2 aside{960.0f, 1075.0f}; // the status line: no button hovered

    const struct
    {
        std::int32_t tool;
        int key;
    } tools[] = {{1, GLFW_KEY_W}, {2, GLFW_KEY_E}, {3, GLFW_KEY_T}, {4, GLFW_KEY_R}, {0, GLFW_KEY_Q}};
    for (const bool byClick : {false, true})
        for (const auto& t : tools)
        {
            SCOPED_TRACE(std::string(byClick ? "clicked: tool " : "key: tool ") + std::to_string(t.tool));
            if (byClick)
            {
                const auto buttons = ImageButtons(Session::ChildRegion(*level, "##Toolbar"));
                ASSERT_EQ(buttons.size(), 8u) << "play, build, grid and the five tools";
                session.Click(buttons[3 + static_cast<std::size_t>(t.tool)].centre);
            }
            else
                session.Press(t.key);
            session.MoveTo(aside);
            session.Frame();
            ASSERT_EQ(level->currentTool, t.tool);
            const auto buttons = ImageButtons(Session::ChildRegion(*level, "##Toolbar"));
            ASSERT_EQ(buttons.size(), 8u);
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_EQ(buttons[3 + i].frame,
                          ImGui::GetColorU32(static_cast<std::int32_t>(i) == t.tool ? ImGuiCol_ButtonActive
                                                                                    : ImGuiCol_Button))
                    << "the button of tool " << i;
        }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// A value typed and ended by Tab is an undo step of its own: the checkbox clicked next is another,
// and Ctrl+Z takes back the click alone, then the typed value.
TEST_F(EditorActs, AValueEndedByTabAndTheCheckboxClickedNextAreTwoUndoSteps)
{
    using namespace EditorActsTest;
    ECS::Physics body;
    body.mass = 2.0f;
    body.gravity = true;
    TestSupport::WriteFile(content->Path() / "Content" / "Presets" / "Body.json", "{}");
    AssetDatabase::Get().AddFile(".\\content\\presets\\body.json", "Physics");
    ASSERT_TRUE(AssetManager::Get().SaveAsset("Physics", ".\\content\\presets\\body.json", &body));

    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    OpenShown(session, "Presets/Body.json");
    const auto window = session.Find<EDITOR::AssetWindow>();
    ASSERT_NE(window, nullptr);
    auto* shown = static_cast<ECS::Physics*>(window->asset);
    ASSERT_NE(shown, nullptr);
    const ImGuiWindow* region = Session::Region(*window);
    const auto& type = Reflection::Database::GetType<ECS::Physics>();
    const std::size_t steps = EDITOR::UndoCount();

    ASSERT_TRUE(session.TakeField(region, Session::FieldId(region, shown, type, "Mass", "##VarInput"), true));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true;
    session.Press(GLFW_KEY_A);
    io.KeyCtrl = false;
    for (const char c : std::string("7.5"))
    {
        io.AddInputCharacter(static_cast<unsigned char>(c));
        session.Frame();
    }
    session.Press(GLFW_KEY_TAB);
    session.Frame();
    ASSERT_EQ(shown->mass, 7.5f);
    ASSERT_TRUE(session.TakeField(region, Session::FieldId(region, shown, type, "Gravity", "##VarInput"), false));
    session.MoveTo({960.0f, 1075.0f});
    session.Frame(2);
    ASSERT_FALSE(shown->gravity);

    EXPECT_EQ(EDITOR::UndoCount(), steps + 2) << "two edits, two steps";
    EXPECT_EQ(EDITOR::Undo(), window.get());
    session.Frame();
    EXPECT_TRUE(shown->gravity) << "the click taken back";
    EXPECT_EQ(shown->mass, 7.5f) << "the typed value stays";
    EXPECT_EQ(EDITOR::Undo(), window.get());
    session.Frame();
    EXPECT_EQ(shown->mass, 2.0f) << "then the typed value taken back";
    EXPECT_TRUE(shown->gravity);
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// A script's name is its class's, read from the ".lua" file at each load: the asset window shows it
// with where it comes from and takes no typing, and another file named takes that file's class, so
// what it shows is what Ctrl+S writes and what the next load shows.
TEST_F(EditorActs, AScriptsNameShowsItsClassWhichIsWhatIsSavedAndLoaded)
{
    using namespace EditorActsTest;
    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    OpenShown(session, "Scripts/PressCounter.json");
    const auto window = session.Find<EDITOR::AssetWindow>();
    ASSERT_NE(window, nullptr);
    const std::string key = ContentKey("Scripts/PressCounter.json");
    const std::filesystem::path file = content->Path() / "Content" / "Scripts" / "PressCounter.json";
    const auto script = [&] { return static_cast<Script*>(window->asset); };
    ASSERT_NE(script(), nullptr);
    ASSERT_EQ(script()->name, "PressCounter");

    const struct
    {
        const char* act;
        const char* property;
        const char* typed;
        const char* className;
    } cases[] = {
        {"a name typed", "name", "Renamed", "PressCounter"},
        {"another file named", "scriptFile", ".\\content\\scripts\\gate.lua", "Gate"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.act);
        const ImGuiWindow* region = Session::Region(*window);
        // Tried as a user would: the field is clicked and typed into when it can be.
        if (session.TakeField(
                region,
                Session::FieldId(region, script(), Reflection::Database::GetType<Script>(), c.property, "##VarInput"),
                false))
        {
            session.gui.Type(c.typed, session.draw);
            session.Frame();
        }
        window->saved = false; // written whether or not anything was taken
        session.CtrlS();
        ASSERT_TRUE(window->saved);
        const json saved = json::parse(TestSupport::ReadFile(file));
        EXPECT_EQ(script()->name, c.className) << "shown";
        EXPECT_EQ(saved["Data"]["name"]["Data"], script()->name) << "saved as shown";
        const std::string text = session.gui.CaptureText([&] { window->DoDraw(); });
        EXPECT_NE(text.find(std::string(EDITOR::AssetWindow::ScriptNameSource) + script()->scriptFile),
                  std::string::npos)
            << text;
        AssetManager::Get().ReloadAsset(key);
        EXPECT_EQ(static_cast<Script*>(AssetManager::Get().GetAsset(key))->name,
                  saved["Data"]["name"]["Data"].get<std::string>())
            << "loaded as saved";
        session.Frame();
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// A vertex typed in the shape's sidebar is written as typed, to the float's precision: 0.3 is 0.3
// in the file, and a vertex nobody touched keeps the value the file held.
TEST_F(EditorActs, AVertexTypedInTheShapeSidebarIsWrittenAsTyped)
{
    using namespace EditorActsTest;
    using Reflection::Database;
    Session session;
    EDITOR::Editor::SetActive(&session.editor);
    EDITOR::ClearHistory();
    const std::filesystem::path file = content->Path() / "Content" / "Shapes" / "Boulder.json";
    const json before = json::parse(TestSupport::ReadFile(file));
    OpenShown(session, "Shapes/Boulder.json");
    const auto shape = session.Find<EDITOR::ShapeWindow>();
    ASSERT_NE(shape, nullptr);

    auto* sidebar = const_cast<ImGuiWindow*>(Session::ChildRegion(*shape, "Sidebar"));
    ASSERT_NE(sidebar, nullptr);
    const auto& shown = shape->shown;
    ASSERT_GT(shown.verticies.size(), 2u);
    const ImGuiID entry =
        Session::Seed(Session::PropertySeed(sidebar, &shown, Database::GetType<ECS::ShapeData>(), "verticies"),
                      ElementKeyOf(shown.verticies, 1));
    sidebar->StateStorage.SetInt(ImHashStr("##Element", 0, entry), 1); // its entry opened
    session.Frame();
    const ImGuiID x = ImHashStr("", 0, Session::Seed(ImHashStr("##VecName", 0, ImHashStr("##Element", 0, entry)), 0));
    ASSERT_TRUE(session.TakeField(sidebar, x, true));
    session.gui.Type("0.3", session.draw);
    session.Frame();
    session.CtrlS();
    ASSERT_TRUE(shape->saved);

    const json after = json::parse(TestSupport::ReadFile(file));
    const json& points = after["Data"]["verticies"]["Data"];
    ASSERT_EQ(points.size(), before["Data"]["verticies"]["Data"].size());
    EXPECT_EQ(points[1]["Data"]["x"]["Data"].dump(), "0.3") << points.dump();
    for (std::size_t i = 0; i < points.size(); ++i)
        for (const char* axis : {"x", "y"})
            if (i != 1 || std::string(axis) != "x")
            {
                EXPECT_EQ(points[i]["Data"][axis]["Data"], before["Data"]["verticies"]["Data"][i]["Data"][axis]["Data"])
                    << "vertex " << i << " " << axis;
            }
    EXPECT_EQ(after["Data"]["mag"], before["Data"]["mag"]);
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// However the damage of a file open in its windows is found (a save, the browser's Reload, a scan of
// its folder, opening it again), the index knows it as it knows a file damaged at the start: the
// browser marks the tile, and a double-click says why and opens nothing. Every save the user asks for
// over a window whose file does not read writes nothing and says so, once, naming the file and why,
// changed or not: Ctrl+S, and "Save all" as the editor closes. A reload that finds the file damaged
// keeps the windows' unsaved changes, and asks nothing about them; mended, a save writes them, at the
// second save as over any file changed on disk. Every kind of window.
TEST_F(EditorActs, DamageFoundUnderOpenWindowsIsMarkedAndEveryRefusedSaveSaysWhy)
{
    using namespace EditorActsTest;
    Session session;
    const auto browser = StartMain(session, *content);
    const Damage damage = Damages().back(); // a merge's conflict markers

    // How the damage is found; the window holds unsaved changes then when `unsaved`.
    struct Finding
    {
        const char* name;
        bool unsaved;
        std::function<void(const std::string& key)> find;
    };
    const std::vector<Finding> findings = {
        {"a save of the window's changes", true, [&](const std::string&) { session.CtrlS(); }},
        {"the browser's Reload over unsaved changes", true,
         [&](const std::string&)
         {
             browser->RequestReloadSelection();
             session.Frame(2);
         }},
        {"the browser's Reload", false,
         [&](const std::string&)
         {
             browser->RequestReloadSelection();
             session.Frame(2);
         }},
        {"a scan of its folder", false,
         [](const std::string& key) { AssetDatabase::Get().ScanDirectory(key.substr(0, key.rfind('\\'))); }},
        {"opening it again", false, [](const std::string& key) { EDITOR::OpenAsset(key, false); }},
    };

    for (const ReloadCase& kind : EveryDocumentKind())
    {
        SCOPED_TRACE(kind.file);
        const std::filesystem::path file = content->Path() / "Content" / kind.file;
        const std::string path = BrowserPath(kind.file), key = ContentKey(kind.file);
        const std::string name = file.filename().string();
        // MainScene is Main's document already; every other file opens in a dock of its own.
        const auto document = [&] { return session.Document(); };
        if (name == "MainScene.json")
        {
            session.dock = "Main";
            session.view.ShowWindow(session.editor, document().get());
            session.Frame(3);
        }
        else
            OpenShown(session, kind.file);
        browser->selection = {path};
        ASSERT_NE(document(), nullptr);

        for (const Finding& finding : findings)
        {
            SCOPED_TRACE(finding.name);
            const std::string before = TestSupport::ReadFile(file);
            std::string edited;
            if (finding.unsaved)
            {
                kind.unsaved.act(session);
                session.Frame();
                ASSERT_FALSE(document()->saved);
                edited = kind.shown(session);
            }
            const std::string damaged = damage.apply(before);
            TestSupport::WriteFile(file, damaged);
            finding.find(key);

            // The browser's mark follows the index; a double-click (from Main's browser) says why and opens
            // nothing: the window that shows the file comes forward, and the step named is the one that keeps
            // what it holds, a save for unsaved changes (a reload would drop them).
            EXPECT_NE(AssetDatabase::Get().GetReadFault(key), "") << "the tile is not marked";
            const std::size_t windows = AllWindows(session.editor).size();
            {
                const std::string shown = session.dock;
                session.view.ShowWindow(session.editor, browser.get());
                session.Frame(3);
                TestSupport::LogCapture log;
                EDITOR::OpenAsset(path, false);
                session.Frame(3);
                EXPECT_TRUE(Logged(log, path + " is not opened: it does not read: "))
                    << ::testing::PrintToString(log.Texts());
                EXPECT_TRUE(Logged(log, finding.unsaved ? "Its window is brought forward. Its window keeps its "
                                                          "unsaved changes: mend the file, then save them over it"
                                                        : "Its window is brought forward. Mend it, then Reload it"))
                    << ::testing::PrintToString(log.Texts());
                EXPECT_EQ(session.view.shownDock, shown) << "the file's window was not brought forward";
                EXPECT_EQ(AllWindows(session.editor).size(), windows) << "a window was opened on it";
            }

            // Ctrl+S, and Save all as the editor closes with another document unsaved: refused aloud.
            {
                TestSupport::LogCapture log;
                session.CtrlS();
                EXPECT_EQ(RefusalsNaming(log, name), 1) << ::testing::PrintToString(log.Texts());
            }
            {
                browser->MarkDirty();
                TestSupport::LogCapture log;
                ASSERT_FALSE(session.view.MayQuit(session.editor));
                session.Frame();
                ASSERT_TRUE(session.Answer(0)); // Save all
                EXPECT_EQ(RefusalsNaming(log, name), 1) << ::testing::PrintToString(log.Texts());
                EXPECT_TRUE(browser->saved);
                if (session.view.Asking())
                {
                    ASSERT_TRUE(session.Answer(2)); // the refused window is still unsaved: Cancel
                }
            }
            EXPECT_EQ(TestSupport::ReadFile(file), damaged) << "written over";

            if (finding.unsaved)
            {
                // Kept, and said so where the document was.
                EXPECT_FALSE(document()->saved);
                EXPECT_TRUE(document()->KeepsChanges());
                EXPECT_EQ(kind.shown(session), edited);
                EXPECT_NE(DrawnText(session).find(EDITOR::EditorWindow::UnreadableKeptAdvice), std::string::npos);
            }
            if (std::string(finding.name) == "the browser's Reload over unsaved changes")
            {
                // Nothing was dropped, so nothing was asked; mended, a save writes the changes: at once when
                // the file holds again what the window read (nothing on disk is lost), else at the second save,
                // as over any file changed on disk.
                EXPECT_TRUE(browser->ReloadUnsavedFiles().empty());
                EXPECT_EQ(browser->ReloadKeptFiles(), std::vector<std::string>{name});
                TestSupport::WriteFile(file, before + "\n");
                {
                    TestSupport::LogCapture log;
                    session.CtrlS();
                    EXPECT_TRUE(Logged(log, name + " was not saved: its file was changed on disk"))
                        << ::testing::PrintToString(log.Texts());
                }
                EXPECT_EQ(TestSupport::ReadFile(file), before + "\n");
                TestSupport::WriteFile(file, before);
                {
                    TestSupport::LogCapture log;
                    session.CtrlS();
                    EXPECT_FALSE(Logged(log, "changed on disk")) << ::testing::PrintToString(log.Texts());
                }
                EXPECT_EQ(kind.held(json::parse(TestSupport::ReadFile(file))), edited);
                EXPECT_TRUE(document()->saved);
            }
            else
            {
                // Mended and reloaded: the question names the changes a reload now drops.
                TestSupport::WriteFile(file, before);
                browser->RequestReloadSelection();
                session.Frame(2);
                EXPECT_EQ(browser->ReloadUnsavedFiles(),
                          finding.unsaved ? std::vector<std::string>{name} : std::vector<std::string>{});
                EXPECT_TRUE(browser->ReloadKeptFiles().empty());
                if (finding.unsaved)
                {
                    // The question is the browser's, in Main: answered there.
                    session.view.ShowWindow(session.editor, browser.get());
                    session.Frame();
                    ASSERT_TRUE(session.Answer(0, "Reload?"));
                    session.view.ShowWindow(session.editor, document().get());
                }
                session.Frame(2);
                EXPECT_EQ(kind.shown(session), kind.held(json::parse(before)));
            }
            EXPECT_EQ(AssetDatabase::Get().GetReadFault(key), "");
            for (const auto& window : session.Windows())
                EXPECT_EQ(window->ReadFault(), "") << window->name;
            EXPECT_TRUE(document()->saved);
        }
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

namespace EditorActsTest
{
    // A document's file, what another program changes in it while the editor runs, and that part of the
    // document as a file (or a window's document, as its save would write it) holds it.
    struct ChangedFile
    {
        const char* file; // under Content
        std::function<void(json&)> change;
        std::function<std::string(const json&)> held;
    };

    std::vector<ChangedFile> ChangedFiles()
    {
        const auto nodeNames = [](const json& file)
        {
            std::vector<std::string> names;
            for (const json& node : file["Data"]["Nodes"]["Data"])
                names.push_back(node["Data"]["Name"]["Data"].get<std::string>());
            return Joined(names);
        };
        const auto number = [](const char* member)
        {
            return [member](const json& file)
            { return std::string(member) + " " + std::to_string(file["Data"][member]["Data"].get<float>()); };
        };
        const auto text = [](const char* member)
        {
            return [member](const json& file)
            { return std::string(member) + " " + file["Data"][member]["Data"].get<std::string>(); };
        };
        return {
            {"BehaviorTrees/GuardPatrol.json",
             [](json& file) { file["Data"]["Nodes"]["Data"][5]["Data"]["Name"]["Data"] = "Nap"; }, nodeNames},
            {"Scenes/Cellar.json",
             [](json& file) { file["Data"]["entities"]["Data"][0]["Data"]["name"]["Data"] = "Renamed"; },
             FileEntityNames},
            {"Scenes/MainScene.json",
             [](json& file) { file["Data"]["entities"]["Data"][0]["Data"]["name"]["Data"] = "Renamed"; },
             FileEntityNames},
            {"Archetypes/Crate.json",
             [](json& file) { file["Data"]["components"]["Data"].erase(file["Data"]["components"]["Data"].size() - 1); },
             [](const json& file) { return std::to_string(file["Data"]["components"]["Data"].size()) + " components"; }},
            {"Shapes/Boulder.json", [](json& file) { file["Data"]["mag"]["Data"] = 28.0; }, number("mag")},
            {"Particles/Sparks.json", [](json& file) { file["Data"]["duration"]["Data"] = 4.0; }, number("duration")},
            {"Presets/Spot.json", [](json& file) { file["Data"]["rotation"]["Data"] = 45.0; }, number("rotation")},
            // A script's name is its class's: another file named is what changes it.
            {"Scripts/PressCounter.json",
             [](json& file) { file["Data"]["scriptFile"]["Data"] = ".\\content\\scripts\\gate.lua"; },
             text("scriptFile")},
            {"Textures/Doorway.json",
             [](json& file) { file["Data"]["tex"]["Data"] = "./Content/RawAssets/Textures/kerb.png"; }, text("tex")},
        };
    }

    // How a window comes to a file that the editor loaded before it changed on disk.
    enum class Way
    {
        MainAtTheStart,
        DoubleClick,
        AssetWindow,
        ClosedAndOpenedAgain,
    };

    const char* NameOf(Way way)
    {
        switch (way)
        {
        case Way::MainAtTheStart:
            return "Main's level editor as the editor starts";
        case Way::DoubleClick:
            return "a double-click";
        case Way::AssetWindow:
            return "Open In AssetWindow";
        case Way::ClosedAndOpenedAgain:
            return "a double-click after its window was saved and closed";
        }
        return "";
    }
} // namespace EditorActsTest

// A file changed on disk while the editor runs (a `git pull`, another editor, a recovery copy copied over
// it) after the editor loaded it: a window then opened on it shows the file as it is now, for every kind of
// document and every way a window opens, and an edit saved there is written onto the changed file, never
// over it from the copy loaded before. Changed once more under the open window, the file is written over
// only by a second Ctrl+S, as any file changed on disk.
TEST_F(EditorActs, AWindowOpensOnItsFileAsItIsOnDiskNowAndItsSaveKeepsThatChange)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    ASSERT_TRUE(WriteSpotPreset(*content));
    const std::filesystem::path root = content->Path() / "Content";

    for (const ChangedFile& kind : ChangedFiles())
        for (const Way way : {Way::MainAtTheStart, Way::DoubleClick, Way::AssetWindow, Way::ClosedAndOpenedAgain})
        {
            // MainScene is Main's document, which no other way opens: Main shows it already.
            const bool mainScene = std::string(kind.file) == "Scenes/MainScene.json";
            if (mainScene != (way == Way::MainAtTheStart))
                continue;
            SCOPED_TRACE(std::string(kind.file) + " by " + NameOf(way));
            const std::filesystem::path file = root / kind.file;
            const std::string original = TestSupport::ReadFile(file);
            const std::string key = ContentKey(kind.file);
            IndexAsAtAStart();
            {
                Session session;
                EDITOR::Editor::SetActive(&session.editor);
                EDITOR::ClearHistory();
                // The start loads what MainScene uses (the tree, the archetypes, the scripts); the others
                // are loaded as a window or a scene using them would load them.
                ASSERT_NE(AssetManager::Get().GetAsset(key), nullptr);
                if (!mainScene)
                {
                    AddMainDock(session);
                    session.Frame(2);
                }
                const auto changeOnDisk = [&]
                {
                    json changed = json::parse(TestSupport::ReadFile(file));
                    kind.change(changed);
                    TestSupport::WriteFile(file, changed.dump(4));
                    return changed;
                };

                json changed;
                std::shared_ptr<EDITOR::EditorWindow> document;
                switch (way)
                {
                case Way::MainAtTheStart:
                    changed = changeOnDisk();
                    AddMainDock(session);
                    session.dock = "Main";
                    session.view.shownDock = "Main";
                    session.Frame(3);
                    document = session.Find<EDITOR::LevelEditor>();
                    break;
                case Way::DoubleClick:
                case Way::AssetWindow:
                    changed = changeOnDisk();
                    document = OpenFile(session, kind.file, way == Way::AssetWindow);
                    break;
                case Way::ClosedAndOpenedAgain:
                {
                    const auto first = OpenFile(session, kind.file, false);
                    ASSERT_NE(first, nullptr);
                    first->MarkEdited();
                    session.CtrlS();
                    ASSERT_TRUE(first->saved);
                    ASSERT_TRUE(session.CloseDock(session.dock));
                    session.Frame(2);
                    ASSERT_EQ(WindowOf(session, kind.file), nullptr);
                    changed = changeOnDisk();
                    document = OpenFile(session, kind.file, false);
                    break;
                }
                }
                ASSERT_NE(document, nullptr);
                ASSERT_NE(kind.held(changed), kind.held(json::parse(original)));

                // Shown as the file is now.
                EXPECT_EQ(document->ReadFault(), "");
                EXPECT_EQ(kind.held(json::parse(document->DocumentText())), kind.held(changed));

                // An edit saved there keeps the other program's change, and no save was refused for it.
                {
                    TestSupport::LogCapture log;
                    document->MarkEdited();
                    session.CtrlS();
                    EXPECT_TRUE(document->saved);
                    EXPECT_FALSE(Logged(log, "changed on disk")) << ::testing::PrintToString(log.Texts());
                }
                EXPECT_EQ(kind.held(json::parse(TestSupport::ReadFile(file))), kind.held(changed));

                // Changed again under the open window (a key more, at once): the first save says so and writes
                // nothing, the second writes.
                const std::string ours = TestSupport::ReadFile(file);
                const std::string theirs = ours.substr(0, ours.rfind('}')) + ",\n    \"Theirs\": 1\n}";
                TestSupport::WriteFile(file, theirs);
                {
                    // Opened again, its window comes forward and says that it shows the file as it was.
                    TestSupport::LogCapture log;
                    EDITOR::OpenAsset(key, false);
                    EXPECT_TRUE(Logged(log, document->DocumentName() + " was changed on disk since its window read it"))
                        << ::testing::PrintToString(log.Texts());
                    session.Frame(3);
                }
                document->MarkEdited();
                {
                    TestSupport::LogCapture log;
                    session.CtrlS();
                    EXPECT_TRUE(Logged(log, document->DocumentName() + " was not saved: its file was changed on disk"))
                        << ::testing::PrintToString(log.Texts());
                }
                EXPECT_EQ(TestSupport::ReadFile(file), theirs);
                EXPECT_FALSE(document->saved);
                session.CtrlS();
                EXPECT_TRUE(document->saved);
                EXPECT_NE(TestSupport::ReadFile(file), theirs);
                EDITOR::ClearHistory();
                EDITOR::Editor::SetActive(nullptr);
            }
            TestSupport::WriteFile(file, original);
        }
    IndexAsAtAStart();
}

// The browser's Reload over a file that another kind of document was copied over, its window holding unsaved
// changes: the file does not read as the window's document, so nothing is reloaded and the window keeps its
// changes; the question lists them among those kept, never among those the reload drops. Every kind of window.
TEST_F(EditorActs, TheReloadQuestionOverAFileOfAnotherKindListsTheChangesItKeeps)
{
    using namespace EditorActsTest;
    Session session;
    const auto browser = StartMain(session, *content);
    const std::filesystem::path root = content->Path() / "Content";
    for (const ReloadCase& kind : EveryDocumentKind())
    {
        SCOPED_TRACE(kind.file);
        const std::filesystem::path file = root / kind.file;
        const std::string name = file.filename().string();
        const std::string original = TestSupport::ReadFile(file);
        // An archetype over every other kind; a tree over the archetype.
        const std::string other = TestSupport::ReadFile(
            root / (name == "Crate.json" ? "BehaviorTrees/GuardPatrol.json" : "Archetypes/Crate.json"));
        if (name == "MainScene.json")
        {
            session.dock = "Main";
            session.view.ShowWindow(session.editor, session.Find<EDITOR::LevelEditor>().get());
            session.Frame(3);
        }
        else
            OpenShown(session, kind.file);
        const auto document = session.Document();
        ASSERT_NE(document, nullptr);
        kind.unsaved.act(session);
        session.Frame();
        ASSERT_FALSE(document->saved);
        const std::string edited = kind.shown(session);

        TestSupport::WriteFile(file, other);
        browser->selection = {BrowserPath(kind.file)};
        browser->RequestReloadSelection();
        session.Frame(2);
        EXPECT_EQ(browser->ReloadUnsavedFiles(), std::vector<std::string>{}) << "listed as dropped";
        EXPECT_EQ(browser->ReloadKeptFiles(), std::vector<std::string>{name});
        EXPECT_FALSE(document->saved);
        EXPECT_TRUE(document->KeepsChanges());
        EXPECT_EQ(kind.shown(session), edited);
        EXPECT_EQ(TestSupport::ReadFile(file), other);

        // The right file back, the window's changes dropped by a reload the user answers.
        TestSupport::WriteFile(file, original);
        browser->ReloadSelection();
        session.Frame(2);
        EXPECT_TRUE(document->saved);
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

// A document's file that is a symbolic link to no file (one to nothing, or round a loop of links) is there:
// it is no missing file to be made, nor an empty document. MainScene in Main at the start shows "This file
// does not read:" with the system's reason; every other kind's tile is marked with it, and its double-click
// says it and opens nothing. No save writes through the link. Every kind of document.
TEST_F(EditorActs, ADocumentThatIsALinkToNoFileSaysItDoesNotReadWithTheSystemsReason)
{
    using namespace EditorActsTest;
    ASSERT_TRUE(WriteSparksEmitter(*content));
    ASSERT_TRUE(WriteSpotPreset(*content));
    const std::filesystem::path root = content->Path() / "Content";
    struct Link
    {
        const char* name;
        const char* target; // "" for the link's own name: a loop
        const char* reason;
    };
    // The system's reason, and where a link to nothing leads.
    const Link links[] = {
        {"a link to nothing", "Gone.json", "No such file or directory; a link to "},
        {"a loop of links", "", "Too many levels of symbolic links"},
    };

    for (const ReloadCase& kind : EveryDocumentKind())
        for (const Link& link : links)
        {
            SCOPED_TRACE(std::string(kind.file) + " as " + link.name);
            const std::filesystem::path file = root / kind.file;
            const std::string name = file.filename().string();
            const std::string original = TestSupport::ReadFile(file);
            const std::filesystem::path target = *link.target != '\0' ? link.target : name;
            std::filesystem::remove(file);
            std::filesystem::create_symlink(target, file);
            IndexAsAtAStart();
            {
                Session session;
                EDITOR::Editor::SetActive(&session.editor);
                EDITOR::ClearHistory();
                TestSupport::LogCapture log;
                AddMainDock(session);
                session.dock = "Main";
                session.view.shownDock = "Main";
                session.Frame(3);
                EXPECT_EQ(AssetDatabase::Get().GetReadFault(ContentKey(kind.file)).rfind(link.reason, 0), 0u)
                    << "the tile is not marked";
                std::shared_ptr<EDITOR::EditorWindow> document;
                if (name == "MainScene.json")
                {
                    document = session.Find<EDITOR::LevelEditor>();
                    ASSERT_NE(document, nullptr);
                    EXPECT_EQ(document->ReadFault().rfind(link.reason, 0), 0u) << document->ReadFault();
                    const std::string drawn = DrawnText(session);
                    EXPECT_NE(drawn.find(std::string(EDITOR::EditorWindow::UnreadableTitle) + "\n" + link.reason),
                              std::string::npos)
                        << drawn;
                    document->MarkEdited();
                }
                else
                {
                    const std::size_t windows = AllWindows(session.editor).size();
                    EDITOR::OpenAsset(BrowserPath(kind.file), false);
                    session.Frame();
                    EXPECT_TRUE(Logged(log, BrowserPath(kind.file) + " is not opened: it does not read: " +
                                                link.reason))
                        << ::testing::PrintToString(log.Texts());
                    EXPECT_EQ(AllWindows(session.editor).size(), windows) << "a window was opened on it";
                }
                session.CtrlS();
                EXPECT_TRUE(std::filesystem::is_symlink(file));
                EXPECT_EQ(std::filesystem::read_symlink(file), target);
                EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "Gone.json")) << "written through the link";
                EDITOR::ClearHistory();
                EDITOR::Editor::SetActive(nullptr);
            }
            std::filesystem::remove(file);
            TestSupport::WriteFile(file, original);
        }

    // The tile of a link to nothing is a file's: a double-click on it says why it opens nothing.
    const std::filesystem::path tree = root / "BehaviorTrees" / "GuardPatrol.json";
    const std::string held = TestSupport::ReadFile(tree);
    std::filesystem::remove(tree);
    std::filesystem::create_symlink("Gone.json", tree);
    IndexAsAtAStart();
    {
        Session session;
        EDITOR::Editor::SetActive(&session.editor);
        EDITOR::ContentBrowser browser("Links");
        browser.OpenFolder(".\\Content\\BehaviorTrees");
        TestSupport::ContentBrowserDriver driver(session.gui, browser);
        TestSupport::LogCapture log;
        driver.DoubleClick(driver.Tile(".\\Content\\BehaviorTrees\\GuardPatrol.json"));
        EXPECT_TRUE(Logged(log, "GuardPatrol.json is not opened: it does not read: No such file or directory"))
            << ::testing::PrintToString(log.Texts());
        EDITOR::Editor::SetActive(nullptr);
    }
    std::filesystem::remove(tree);
    TestSupport::WriteFile(tree, held);
    IndexAsAtAStart();
}

// An edit undone back to exactly the document its file holds leaves nothing unsaved: the document and the
// windows beside it are saved again, so its tab is not marked, closing the editor asks nothing and an
// ending by a signal writes no recovery copy; redone, it is unsaved again. An undo that leaves the document
// other than its file holds (past the last save) keeps it unsaved. Every kind of window with undo steps.
TEST_F(EditorActs, AnEditUndoneBackToWhatTheFileHoldsLeavesNothingUnsaved)
{
    using namespace EditorActsTest;
    TestSupport::ScopedUserFolders user; // where an ending by a signal would write recovery copies
    Session session;
    const auto browser = StartMain(session, *content);
    const auto allSaved = [&]
    {
        const auto windows = session.Windows();
        return std::all_of(windows.begin(), windows.end(), [](const auto& window) { return window->saved; });
    };
    for (const ReloadCase& kind : EveryDocumentKind())
    {
        SCOPED_TRACE(kind.file);
        if (std::filesystem::path(kind.file).filename() == "MainScene.json")
        {
            session.dock = "Main";
            session.view.ShowWindow(session.editor, session.Find<EDITOR::LevelEditor>().get());
            session.Frame(3);
        }
        else
            OpenShown(session, kind.file);
        const auto document = session.Document();
        ASSERT_NE(document, nullptr);
        const std::filesystem::path file = content->Path() / "Content" / kind.file;
        const std::string original = TestSupport::ReadFile(file);
        int undone = 0;
        for (const Act& act : {kind.unsaved, kind.after})
        {
            if (!act.act)
                continue;
            SCOPED_TRACE(act.name);
            // Each edit is made on the file as shipped, and is the one step to undo.
            TestSupport::WriteFile(file, original);
            browser->selection = {BrowserPath(kind.file)};
            browser->ReloadSelection();
            session.Frame(2);
            EDITOR::ClearHistory();
            ASSERT_TRUE(allSaved());
            act.act(session);
            session.Frame(2);
            ASSERT_FALSE(document->saved);
            if (EDITOR::UndoCount() == 0)
                continue; // the asset changed in place by the test, as no act of the user's does
            ++undone;

            EDITOR::Undo();
            session.Frame(2);
            EXPECT_TRUE(allSaved());
            EXPECT_EQ(EDITOR::DockView::UnsavedDocuments(session.editor), std::vector<std::string>{});
            EXPECT_TRUE(session.view.MayQuit(session.editor)) << "the close asks";
            EDITOR::EditorHost::KeepUnsavedDocuments(session.editor, "SIGTERM");
            EXPECT_FALSE(std::filesystem::exists(user.Roaming() / "Recovery"))
                << "an ending wrote a recovery copy";

            EDITOR::Redo();
            session.Frame(2);
            EXPECT_FALSE(document->saved) << "redone";

            // Saved with the edit, the document the undo leaves is not the file's.
            session.CtrlS();
            ASSERT_TRUE(allSaved());
            EDITOR::Undo();
            session.Frame(2);
            EXPECT_FALSE(document->saved) << "undone past the save";
            EDITOR::Redo();
            session.Frame(2);
            EXPECT_TRUE(allSaved()) << "redone to the save";
        }
        EXPECT_GT(undone, 0) << "no edit of this kind of window was undone";
    }
    EDITOR::ClearHistory();
    EDITOR::Editor::SetActive(nullptr);
}

namespace EditorActsTest
{
    // Every file below the folder, with what it holds; put back, the folder holds exactly those again.
    using FolderCopy = std::map<std::filesystem::path, std::string>;
    FolderCopy CopyOfFolder(const std::filesystem::path& folder)
    {
        FolderCopy copy;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                copy[entry.path()] = TestSupport::ReadFile(entry.path());
        return copy;
    }
    void PutFolderBack(const std::filesystem::path& folder, const FolderCopy& copy)
    {
        std::vector<std::filesystem::path> extra;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && copy.count(entry.path()) == 0)
                extra.push_back(entry.path());
        for (const auto& file : extra)
            std::filesystem::remove(file);
        for (const auto& [file, text] : copy)
            if (!std::filesystem::exists(file) || TestSupport::ReadFile(file) != text)
                TestSupport::WriteFile(file, text);
    }

    // A way the editor writes files while a document's window is open (the document under Content), and
    // what the file holds once the editor wrote it, when the write is one of the document's own file.
    struct EditorWrite
    {
        const char* name;
        const char* shown;
        std::function<void(Session&, EDITOR::ContentBrowser&)> write;
        const char* rewritten = nullptr; // a text of the file after the write (as in its JSON text)
    };

    std::vector<EditorWrite> EditorWrites()
    {
        const char* scene = "Scenes/MainScene.json";
        // A save the user asks for over every unsaved window, answered Cancel where it wrote not all.
        const auto saveAll = [](Session& s, bool quitting)
        {
            s.Find<EDITOR::ContentBrowser>()->MarkDirty(); // something unsaved, so that the question is asked
            if (quitting)
                ASSERT_FALSE(s.view.MayQuit(s.editor));
            else
                ASSERT_TRUE(s.CloseDock(s.dock));
            s.Frame();
            ASSERT_TRUE(s.Answer(0)); // Save all
            if (s.view.Asking())
            {
                ASSERT_TRUE(s.Answer(2)); // Cancel
            }
        };
        return {
            {"the references a rename follows", scene,
             [](Session&, EDITOR::ContentBrowser& browser)
             {
                 browser.selection = {BrowserPath("Archetypes/Crate.json")};
                 browser.RenameSelection("Crate2");
             },
             "content\\\\archetypes\\\\crate2.json"},
            {"the references a move follows", scene,
             [](Session&, EDITOR::ContentBrowser&) {
                 ASSERT_TRUE(
                     EDITOR::ContentFiles::MoveIntoFolder(BrowserPath("Archetypes/Crate.json"), BrowserPath("Shapes")));
             },
             "content\\\\shapes\\\\crate.json"},
            // A duplicate writes a file of a new name: over a file a window shows only when that file is gone.
            {"a duplicate", "Scenes/MainScene_Copy.json",
             [](Session&, EDITOR::ContentBrowser& browser)
             {
                 browser.selection = {BrowserPath("Scenes/MainScene.json")};
                 browser.DuplicateSelection();
             }},
            {"a delete's clean-up", scene,
             [](Session&, EDITOR::ContentBrowser& browser)
             {
                 browser.selection = {BrowserPath("Archetypes/Torch.json")};
                 browser.DeleteSelection();
             }},
            {"Save all as the editor closes", scene,
             [saveAll](Session& s, EDITOR::ContentBrowser&) { saveAll(s, true); }},
            {"the close's save of the document's dock", scene,
             [saveAll](Session& s, EDITOR::ContentBrowser&) { saveAll(s, false); }},
        };
    }
} // namespace EditorActsTest

// Every way the editor itself writes files (the references a rename or a move follows, a duplicate, a
// delete's clean-up, Save all, the close's save), under a scene's window that is saved and one with
// unsaved edits. When another program changed the scene's file first (an entity renamed; for the
// duplicate, the file deleted), the window still knows it: the save of its edit is refused once, and the
// file keeps what the other program and the editor wrote; a window the close closed opens again on the
// file as it is. When no one did, the editor's own write is no change to the window: its save writes at
// once, keeping what the editor wrote.
TEST_F(EditorActs, AnEditorsOwnWriteNeverHidesAnotherProgramsChangeFromAWindow)
{
    using namespace EditorActsTest;
    const std::filesystem::path root = content->Path() / "Content";
    {
        // The duplicate's document: a scene of the name a duplicate of MainScene takes, which differs from it.
        json copy = json::parse(TestSupport::ReadFile(root / "Scenes" / "MainScene.json"));
        copy["Data"]["entities"]["Data"][0]["Data"]["name"]["Data"] = "Copied";
        TestSupport::WriteFile(root / "Scenes" / "MainScene_Copy.json", copy.dump(4));
    }
    const FolderCopy original = CopyOfFolder(root);
    const std::string refusal = " was not saved: its file was changed on disk";

    for (const EditorWrite& path : EditorWrites())
        for (const bool unsaved : {false, true})
            for (const bool otherProgram : {true, false})
            {
                SCOPED_TRACE(std::string(path.name) + (unsaved ? ", a window with unsaved edits" : ", a saved window") +
                             (otherProgram ? ", the file changed by another program" : ""));
                PutFolderBack(root, original);
                IndexAsAtAStart();
                Session session;
                EDITOR::Editor::SetActive(&session.editor);
                EDITOR::ClearHistory();
                const std::filesystem::path file = root / path.shown;
                // Another document's dock beside it: the docks' tab bar shows, with the tab that closes its dock.
                ASSERT_NE(OpenFile(session, "BehaviorTrees/GuardPatrol.json", false), nullptr);
                auto level = std::dynamic_pointer_cast<EDITOR::LevelEditor>(OpenFile(session, path.shown, false));
                ASSERT_NE(level, nullptr);
                const auto browser = session.Find<EDITOR::ContentBrowser>();
                std::size_t entities = level->Entities().size();
                const auto edit = [&]
                {
                    ++entities;
                    ECS::Archetype added;
                    added.name = "Edited";
                    level->AddEntity(added);
                    session.Frame();
                };
                if (unsaved)
                    edit();
                // The duplicate's document is deleted (its name free for the copy); the others' changed.
                const bool deleted = otherProgram && std::string(path.shown) != "Scenes/MainScene.json";
                if (deleted)
                    std::filesystem::remove(file);
                else if (otherProgram)
                {
                    json theirs = json::parse(TestSupport::ReadFile(file));
                    theirs["Data"]["entities"]["Data"][1]["Data"]["name"]["Data"] = "GroundDisk";
                    TestSupport::WriteFile(file, theirs.dump(4));
                }

                TestSupport::LogCapture log;
                path.write(session, *browser);
                session.Frame(2);
                const std::string written = TestSupport::ReadFile(file);
                if (path.rewritten != nullptr)
                {
                    ASSERT_NE(written.find(path.rewritten), std::string::npos) << "the editor did not write the file";
                }
                // The close closed a saved window: it opens again on the file as it is now.
                const bool reopened = WindowOf(session, path.shown) == nullptr;
                if (reopened)
                    level = std::dynamic_pointer_cast<EDITOR::LevelEditor>(OpenFile(session, path.shown, false));
                ASSERT_NE(level, nullptr);
                if (!unsaved || reopened)
                    edit();
                // One save of the edit, unless the editor's own write was one that the window refused.
                const auto refused = [&] { return Logged(log, file.filename().string() + refusal); };
                if (!refused())
                    session.CtrlS();
                const std::string after = TestSupport::ReadFile(file);
                const std::string names = FileEntityNames(json::parse(after));
                EXPECT_EQ(refused(), otherProgram && !reopened) << ::testing::PrintToString(log.Texts());
                if (refused())
                {
                    EXPECT_EQ(after, written) << "the refused save wrote";
                    EXPECT_FALSE(level->saved);
                }
                else
                {
                    EXPECT_TRUE(level->saved) << ::testing::PrintToString(log.Texts());
                    EXPECT_NE(names.find("Edited"), std::string::npos) << "the edit was not written";
                    if (path.rewritten != nullptr)
                    {
                        EXPECT_NE(after.find(path.rewritten), std::string::npos) << "the editor's write was lost";
                    }
                    EXPECT_EQ(json::parse(after)["Data"]["entities"]["Data"].size(), entities);
                }
                if (otherProgram && !deleted)
                {
                    EXPECT_NE(names.find("GroundDisk"), std::string::npos) << "the other program's change was lost";
                }
                EDITOR::ClearHistory();
                EDITOR::Editor::SetActive(nullptr);
            }
    PutFolderBack(root, original);
    IndexAsAtAStart();
}

// The editor's close over a document whose save was refused because its file changed on disk (refused by a
// Ctrl+S before the close, or by the question's own Save all): the question says why it was not saved and
// what each answer keeps and loses. Discard then ends the editor with the file as the other program left
// it, and the document's unsaved changes in a recovery copy that the log names, holding what its save would
// have written; another document discarded with no refused save is dropped, as the question says.
TEST_F(EditorActs, DiscardAfterARefusedSaveKeepsTheDocumentAsARecoveryCopy)
{
    using namespace EditorActsTest;
    const std::filesystem::path root = content->Path() / "Content";
    const FolderCopy original = CopyOfFolder(root);
    for (const bool refusedByTheQuestion : {false, true})
    {
        SCOPED_TRACE(refusedByTheQuestion ? "refused by the question's Save all"
                                          : "refused by Ctrl+S before the close");
        PutFolderBack(root, original);
        IndexAsAtAStart();
        TestSupport::ScopedUserFolders user;
        Session session;
        int quits = 0;
        session.view.quit = [&quits] { ++quits; };
        StartMain(session, *content);
        session.dock = "Main";
        const auto level = session.Find<EDITOR::LevelEditor>();
        // Another document with unsaved changes, never refused.
        const auto tree = OpenFile(session, "BehaviorTrees/GuardPatrol.json", false);
        ASSERT_NE(tree, nullptr);
        tree->MarkEdited();
        session.dock = "Main";
        session.view.ShowWindow(session.editor, level.get());
        session.Frame(2);

        ECS::Archetype added;
        added.name = "Kept";
        level->AddEntity(added);
        const std::string kept = level->DocumentText();
        const std::filesystem::path file = root / "Scenes" / "MainScene.json";
        const std::string theirs = TestSupport::ReadFile(file) + "\n";
        TestSupport::WriteFile(file, theirs);
        if (!refusedByTheQuestion)
        {
            session.CtrlS();
            ASSERT_EQ(level->SaveRefusal(), EDITOR::EditorWindow::ChangedOnDisk);
        }

        TestSupport::LogCapture log;
        ASSERT_FALSE(session.view.MayQuit(session.editor));
        session.Frame();
        const auto said = [&session]
        {
            const EDITOR::DockView::Explanation explained = session.view.Explain(session.editor);
            std::string text;
            for (const auto* lines : {&explained.notSaved, &explained.answers})
                for (const std::string& line : *lines)
                    text += line + "\n";
            return text;
        };
        if (refusedByTheQuestion)
        {
            EXPECT_EQ(session.view.Explain(session.editor).notSaved, std::vector<std::string>{});
            EXPECT_NE(said().find("The unsaved changes are lost."), std::string::npos) << said();
            ASSERT_TRUE(session.Answer(0)); // Save all: the tree is written, the scene refused
            ASSERT_TRUE(session.view.Asking());
            EXPECT_TRUE(tree->saved);
        }
        EXPECT_EQ(session.view.Explain(session.editor).notSaved,
                  std::vector<std::string>{"MainScene.json: its file was changed on disk after this window loaded it"});
        for (const char* part :
             {"Save all: writes each document with unsaved changes. A file changed on disk is written "
              "over: what was changed there is lost.",
              "Discard: the editor ends without saving; every file stays as it is on disk. The "
              "changes not saved of MainScene.json are kept in a recovery copy",
              "Cancel: back to the editor"})
            EXPECT_NE(said().find(part), std::string::npos) << part << " is not said in:\n" << said();
        // The tree's changes: written by the question's Save all, else lost with the Discard, as said.
        EXPECT_EQ(said().find("those of the others are lost") != std::string::npos, !refusedByTheQuestion) << said();

        ASSERT_TRUE(session.Answer(1)); // Discard
        session.Frame();
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(TestSupport::ReadFile(file), theirs) << "the other program's file was written over";
        const auto copies = EDITOR::RecoveryCopies::List(user.Roaming() / "Recovery");
        ASSERT_EQ(copies.size(), 1u) << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(copies[0].copy.filename(), "MainScene.json");
        EXPECT_EQ(copies[0].original, std::filesystem::absolute(file).lexically_normal());
        EXPECT_EQ(json::parse(TestSupport::ReadFile(copies[0].copy)), json::parse(kept));
        EXPECT_TRUE(
            Logged(log, "[Warning]: MainScene.json was discarded with its save refused (its file was changed on "
                        "disk after this window loaded it): its unsaved changes are kept in the recovery copy " +
                            copies[0].copy.string()))
            << ::testing::PrintToString(log.Texts());
        EDITOR::ClearHistory();
        EDITOR::Editor::SetActive(nullptr);
    }
    PutFolderBack(root, original);
    IndexAsAtAStart();
}
