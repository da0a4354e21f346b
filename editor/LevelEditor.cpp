/*
 * Runs the window in which one scene is edited. Each frame DoDraw lays out the toolbar, then a
 * child region with the picture, then the entity popup. An invisible button over the picture
 * decides which presses belong to the view; the active tool, panning and zooming work from the
 * flags it leaves. Buttons and keys choose a tool through currentTool, an index into the tool
 * list. The selection also holds indexes, into the scene's entities, so code that replaces the
 * entities has to clear or filter it in the same step. Loading, snapshots and document text all
 * work on view.scene, and sceneRead records whether that scene really came from its asset.
 */
#include "editor/LevelEditor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ai/NavMesh.h"
#include "ai/NavMeshBake.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "debug/DebugSystem.h"
#include "debug/ImGuiExtensions.h"
#include "debug/NavMeshDrawing.h"
#include "editor/BuildAndRun.h"
#include "editor/ChildRegion.h"
#include "editor/ContentFiles.h"
#include "editor/Editor.h"
#include "editor/EditorIcons.h"
#include "editor/Gizmo.h"
#include "editor/LevelEditorMapping.h"
#include "editor/TypedAsset.h"
#include "editor/WindowInput.h"
#include "engine/LogSystem.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"
#include "graphics/camera/Camera.h"
#include "graphics/render/GraphicsSystem.h"
#include "physics/Collider.h"

namespace EDITOR
{
    // These five are static, so all level windows share them: a grid colour changed in one window
    // shows in the others, and the component type last chosen in the Add popup is offered again
    // for the next entity.
    bool LevelEditor::debugBuild = false;
    glm::vec4 LevelEditor::gridColor{1.0f, 1.0f, 1.0f, 0.2f};
    glm::vec4 LevelEditor::colliderColor{0.0f, 0.3f, 0.7f, 0.4f};
    // Null until the Add popup is first drawn open, which sets it to the Component base. It points
    // at an entry of the reflection database and owns nothing.
    const Reflection::TypeInfo* LevelEditor::chosenComponentType = nullptr;
    std::string LevelEditor::chosenComponentPreset;

    namespace
    {
        // Draw lists take a packed 32-bit colour, while the settings stay as four floats so that
        // the toolbar's widgets can edit them in place.
        ImU32 Colour(const glm::vec4& colour)
        {
            return ImGui::ColorConvertFloat4ToU32(ImVec4(colour.r, colour.g, colour.b, colour.a));
        }

        bool IsComponentType(const Reflection::TypeInfo& type)
        {
            return type.IsDerivedFrom<ECS::Component>();
        }

        // Leaves out the Component base itself. The Add popup starts with that base chosen, and
        // this test is what stops it from being added as if it were a concrete component.
        bool IsStrictComponentType(const Reflection::TypeInfo& type)
        {
            return type.id != Reflection::Hashing::TypeHash<ECS::Component>() && IsComponentType(type);
        }

        // The texture name is widened to the size of a pointer first, because a direct cast from a
        // 32-bit integer to a wider pointer type draws warnings. The result is a handle for the
        // renderer, not an address to read.
        ImTextureID TextureId(unsigned int texture)
        {
            return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
        }

        // An ImageButton takes its identity from its texture, so the pushed id keeps two buttons
        // apart when their icons resolve to the same one. The hover test still works after PopID,
        // since it asks about the last item submitted, not about the id stack.
        bool IconButton(const char* id, const char* iconPath, const char* tooltip)
        {
            ImGui::PushID(id);
            const bool pressed =
                ImGui::ImageButton(TextureId(IconTexture(FindIcon(iconPath))), ImVec2(50.0f, 50.0f), ImVec2(0, 0),
                                   ImVec2(1, 1), -1, ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1));
            ImGui::PopID();
            if (ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", tooltip);
            return pressed;
        }
    }

    LevelEditor::LevelEditor(const std::string& scenePath) : EditorWindow(scenePath, true), view(scenePath)
    {
        TakeFileAsItIsNow(name);
        LoadScene();

        // The order is part of the contract: currentTool indexes this list, and RunActiveTool
        // names 0 (selection) and 3 (blockout) as the tools that work with nothing selected. Add
        // new tools at the end, or change those numbers too.
        tools = {std::make_shared<SelectionTool>(this), std::make_shared<MoveTool>(this),
                 std::make_shared<ScaleTool>(this), std::make_shared<BlockoutTool>(this),
                 std::make_shared<RotateTool>(this)};

        // Loaded once here, because the toolbar only looks them up with FindIcon while drawing.
        for (const char* icon : {PlayIcon, MoveIcon, GridIcon, BuildIcon, SelectionIcon, BlockoutIcon, ScaleIcon,
                                 RotationIcon})
            LoadIcon(icon);

        // There may be no active editor, and then the path is simply not remembered.
        if (Editor* editor = Editor::Active())
            editor->preferences.AddOpenAsset(scenePath);
    }

    LevelEditor::~LevelEditor() = default;

    // Everything is reset before the lookup, so each way of failing (no match, several matches,
    // another asset type) ends the same: an empty scene with sceneRead false. Callers that already
    // have a selection must clear it first, as Reloaded does, because its indexes belong to the
    // old entities.
    void LevelEditor::LoadScene()
    {
        view.scene.entities.clear();
        view.scene.Folders.clear();
        sceneRead = false;
        // Only a scene asset may be read as one: another asset under this name is shown as a file that
        // does not read (see DocumentType), never as an empty scene that a save would write over it.
        if (AssetDatabase::Get().CountMatches(name) == 1)
            if (const auto* preset = FindTypedAsset<ECS::ScenePreset>(name))
            {
                for (const ECS::Archetype& entity : preset->entities)
                    view.scene.entities.push_back(entity);
                // Kept so that saving writes them back.
                view.scene.Folders = preset->Folders;
                // Set even when the preset holds no entities: an empty scene that was read is a
                // real document, unlike one that could not be read.
                sceneRead = true;
            }
    }

    // The text is made from the scene in the view, unsaved edits included, not from the file. When
    // the scene was not read, the result is an empty string instead of the text of an empty scene,
    // so callers can tell the two apart.
    std::string LevelEditor::DocumentText()
    {
        return sceneRead ? AssetManager::Get().DocumentText("ScenePreset", name, &view.scene) : std::string();
    }

    void LevelEditor::Reloaded()
    {
        // The selection and the last added entity name entities of the copy being replaced.
        selection.clear();
        lastAdded.reset();
        LoadScene();
    }

    namespace
    {
        // A snapshot by value, filled by CopyDocument and put back by RestoreDocument. The
        // selection belongs in it because its indexes only make sense together with the entities
        // of the same moment.
        struct LevelSceneCopy : DocumentCopy
        {
            std::vector<ECS::Archetype> entities;
            // Taken from ScenePreset itself, so this field follows if the type of Folders changes
            // there.
            decltype(ECS::ScenePreset::Folders) folders;
            std::vector<std::uint64_t> selection;
        };
    } // namespace

    std::shared_ptr<DocumentCopy> LevelEditor::CopyDocument()
    {
        auto copy = std::make_shared<LevelSceneCopy>();
        copy->entities = view.scene.entities;
        copy->folders = view.scene.Folders;
        copy->selection = selection;
        return copy;
    }

    // Puts back entities, folders and selection together. A copy made by another kind of document
    // fails the cast and leaves the current scene as it is.
    void LevelEditor::RestoreDocument(const DocumentCopy& copy)
    {
        const auto* scene = dynamic_cast<const LevelSceneCopy*>(&copy);
        if (scene == nullptr)
            return;
        view.scene.entities = scene->entities;
        view.scene.Folders = scene->folders;
        // Rebuilt after the entities, since each index is checked against the restored list: with
        // 3 entities, a stored selection of 1 and 5 comes back as just 1.
        selection.clear();
        for (std::uint64_t index : scene->selection)
            if (index < Entities().size())
                selection.push_back(index);
        // World placements are derived from the local values, so they are worked out again for the
        // restored entities before anything draws or measures them.
        view.scene.UpdateTransforms();
    }

    void LevelEditor::DoSave() { view.DoSave(); }

    // The name is held twice: loading and document text use the window's, while saving goes
    // through the view. Both have to change together, or the two would work on different assets.
    void LevelEditor::Rename(const std::string& newName)
    {
        name = newName;
        view.name = newName;
    }

    void LevelEditor::OnClose()
    {
        // Recorded actions no longer reach this window.
        alive.reset();
        // As every document window: a closed scene is not reopened at the next start.
        if (Editor* editor = Editor::Active())
            editor->preferences.RemoveOpenAsset(name);
    }

    void LevelEditor::DoDraw()
    {
        // This setting is shared by the whole graphics system, so the window writes its own zoom
        // every frame before its view is drawn. Set only on a change, it could still hold the zoom
        // of another level window.
        GraphicsSystem::fallbackZoom = zoom;
        // Has to come before DrawToolbar, which decides from it whether the shortcut keys count.
        focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows);
        DrawToolbar();
        // Scrolling is turned off because the mouse wheel zooms the view in HandleViewInput; the
        // region would otherwise move its content as well.
        DrawChildRegion("##View", 0.0f, 0.0f, false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse, [this] { DrawView(); });
        DrawEntityOptionsPopup();
    }

    // The order matters. The picture comes first, then the button over it sets the view flags,
    // which the tools and the input code need from this same frame. Grid, colliders and meshes
    // follow the tool, so they show what it has just changed. Input comes last, so a zoom or pan
    // takes effect for the whole of the next frame and never between two overlays of this one.
    void LevelEditor::DrawView()
    {
        view.DoDraw();
        const ImVec2 corner = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        viewCorner = {corner.x, corner.y};
        viewSize = {size.x, size.y};
        // The picture is an item: a press on it belongs to the tools (and never moves a window), a
        // press that another item takes never reaches them.
        ImGui::SetCursorScreenPos(corner);
        // ImGui does not accept an invisible button of zero size, so a view squeezed to nothing
        // still gets one pixel each way. The middle button is included because panning depends on
        // this item being active.
        ImGui::InvisibleButton("##Scene", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)),
                               ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
        viewHovered = ImGui::IsItemHovered();
        viewActive = ImGui::IsItemActive();
        // The item is also activated by the middle button, so the left click is asked for
        // separately; without that, starting a pan would count as a click for the tools.
        viewClicked = ImGui::IsItemActivated() && ImGui::IsMouseClicked(ImGuiMouseButton_Left, false);

        DrawDropTarget();
        RunActiveTool();
        if (showGrid)
            DrawGrid();
        if (showColliders)
            DrawColliders();
        if (showNavMeshes)
            DrawNavMeshes();
        HandleViewInput();
    }

    // Handles the shortcut keys as well as the drawing, so the keys work only in frames in which
    // the toolbar is drawn.
    void LevelEditor::DrawToolbar()
    {
        // Letters typed into a text field must not act as commands: without the second test, an
        // "a" in a text box would add an entity.
        const bool keys = focused && !ImGui::GetIO().WantTextInput;
        if (keys)
        {
            if (ImGui::IsKeyPressed(GLFW_KEY_F1, false))
                RunGame(false);
            if (ImGui::IsKeyPressed(GLFW_KEY_F2, false))
                RunGame(true);
            // Key repeat is off, so holding the key adds one entity, not one per repeat.
            if (ImGui::IsKeyPressed(GLFW_KEY_A, false))
                AddEntity(ECS::Archetype()); // marks the window unsaved
        }
        // The tool keys reach the shown scene from any of its panes: choosing an entity in the
        // outliner and pressing W takes the move tool.
        for (std::size_t i = 0; i < tools.size(); ++i)
            if (EditorKeyPressed(tools[i]->GetShortcut()))
                currentTool = static_cast<std::int32_t>(i);

        // The toolbar wraps its blocks onto more rows when the pane is too narrow for one, so every
        // control stays within reach; each block's width is the one it took last frame.
        ImGui::SetNextWindowBgAlpha(0.3f);
        // The height was worked out at the end of the previous frame, so a change in the number of
        // rows shows one frame late. EndChild is called whatever BeginChild returns, as ImGui
        // requires.
        ImGui::BeginChild("##Toolbar", ImVec2(0.0f, toolbarHeight), false, ImGuiWindowFlags_NoScrollbar);
        std::size_t block = 0;
        // Places a block beside the previous one, then moves it to a new row if its remembered
        // width would cross the right edge. With the cursor at 700, a width of 150 and the edge at
        // 800, 850 is too far and a new row starts. A block not yet measured stays on the row and
        // is placed properly from the next frame on. Widths are stored by call order, so the
        // blocks should be submitted in the same order every frame.
        const auto next = [this, &block](float gap, const std::function<void()>& draw)
        {
            if (block > 0)
            {
                ImGui::SameLine(0.0f, gap);
                if (block < toolbarWidths.size() &&
                    ImGui::GetCursorPosX() + toolbarWidths[block] > ImGui::GetWindowContentRegionMax().x)
                    ImGui::NewLine();
            }
            // Grouping turns all the widgets of a block into one item, which is why
            // GetItemRectSize below gives the width of the whole block and not of its last widget.
            ImGui::BeginGroup();
            draw();
            ImGui::EndGroup();
            if (block >= toolbarWidths.size())
                toolbarWidths.resize(block + 1, 0.0f);
            toolbarWidths[block++] = ImGui::GetItemRectSize().x;
        };
        const float spacing = ImGui::GetStyle().ItemSpacing.x;
        next(spacing, [this] {
            if (IconButton("Play", PlayIcon, "Run"))
                RunGame(false);
        });
        next(spacing, [this] {
            if (IconButton("Build", BuildIcon, "Build & Run"))
                RunGame(true);
        });
        next(spacing, [] { ImGui::Checkbox("Debug", &debugBuild); });
        next(spacing, [this] {
            if (IconButton("Grid", GridIcon, "Toggle Grid"))
                showGrid = !showGrid;
        });
        next(spacing, [this] {
            ImGui::SetNextItemWidth(200.0f);
            // Equal limits switch clamping off in DragInt, so 0 can be entered; DrawGrid reads it
            // as 1.
            ImGui::DragInt("GridStep", &gridStep, 1.0f, 0, 0, "%d");
            ImGui::SetNextItemWidth(200.0f);
            // ColorEdit4 wants four floats in a row; the members of a glm::vec4 lie next to each
            // other, so the address of the first will do. The collider colour below relies on the
            // same layout.
            ImGui::ColorEdit4("Grid Color", &gridColor.r);
        });
        next(50.0f + 2.0f * spacing, [this] {
            for (std::size_t i = 0; i < tools.size(); ++i)
            {
                if (i > 0)
                    ImGui::SameLine();
                const unsigned int texture = IconTexture(tools[i]->GetIcon());
                ImGui::PushID(static_cast<int>(i)); // missing icons share the texture name 0
                ImGui::PushID(static_cast<int>(texture));
                // The current tool's button is drawn held, however the tool was chosen.
                const bool current = currentTool == static_cast<std::int32_t>(i);
                if (current)
                {
                    const ImVec4 held = ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive);
                    ImGui::PushStyleColor(ImGuiCol_Button, held);
                    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, held);
                }
                if (ImGui::ImageButton(TextureId(texture), ImVec2(50.0f, 50.0f), ImVec2(0, 0), ImVec2(1, 1), -1,
                                       ImVec4(0, 0, 0, 0), ImVec4(1, 1, 1, 1)))
                    currentTool = static_cast<std::int32_t>(i);
                // Uses the value taken before the button was drawn. Asking currentTool again
                // would, on the frame of a click, pop two colours that were never pushed.
                if (current)
                    ImGui::PopStyleColor(2);
                ImGui::PopID();
                ImGui::PopID();
                if (ImGui::IsItemHovered())
                    ImGui::SetTooltip("%s", tools[i]->GetName());
            }
        });
        next(50.0f + 2.0f * spacing, [this] {
            ImGui::Checkbox("Show Colliders", &showColliders);
            ImGui::SameLine();
            if (ImGui::Button("Bake Nav"))
                BakeNavMeshes();
            ImGui::SameLine();
            ImGui::Checkbox("Show NavMeshes", &showNavMeshes);
            ImGui::SetNextItemWidth(200.0f);
            ImGui::InputFloat4("Collider Color", &colliderColor.r, "%.3f");
        });
        // One row keeps the height the view has always lain below; more rows take what they need.
        toolbarHeight = std::max(ToolbarRowHeight, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
        ImGui::EndChild();
    }

    void LevelEditor::RunGame(bool build)
    {
        // Configuration 0 is "Debug", 1 "Release".
        const int configuration = debugBuild ? 0 : 1;
        // The member has the same name as the free function and hides it, so the call below needs
        // the namespace in front.
        if (build)
            BuildAndRunGame(name, configuration);
        else
            EDITOR::RunGame(name, configuration);
    }

    // Bakes each entity that has both a NavMesh and a Transform, one after another, and returns
    // when all are done, so the editor waits meanwhile. A failure is logged for its entity and the
    // loop goes on with the next. The scene is marked edited once at the end, if a bake was at
    // least attempted.
    void LevelEditor::BakeNavMeshes()
    {
        // The areas as the properties show them: a scale typed this frame is in no global scale yet.
        view.scene.UpdateTransforms();
        bool baked = false;
        for (const ECS::Archetype& entity : Entities())
        {
            auto* transform = entity.GetComponent<ECS::Transform>();
            auto* mesh = entity.GetComponent<ECS::NavMeshComponent>();
            // Named as the outliner lists it.
            const std::string shown = entity.name.empty() ? "No_Name" : entity.name;
            // Only a mesh without a Transform is worth a warning; an entity without a mesh is the
            // ordinary case and is passed over silently.
            if (mesh != nullptr && transform == nullptr)
                LogWarning("Bake Nav: %s has a NavMesh but no Transform to give its area; not baked", shown.c_str());
            if (transform == nullptr || mesh == nullptr)
                continue;
            // Inside the toolbar's child region: a failure must not leave the ImGui stack open.
            try
            {
                baked = true; // a bake that fails half way may still have changed the mesh
                const auto start = std::chrono::steady_clock::now();
                // The returned text is the reason why nothing was baked, and empty means success.
                // Only then are the nodes counted.
                const std::string nothingBecause = ECS::BakeNavigationMesh(*mesh, transform, &view.scene);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (!nothingBecause.empty())
                {
                    LogWarning("Bake Nav: %s baked nothing: %s", shown.c_str(), nothingBecause.c_str());
                    continue;
                }
                // Links are summed over the nodes' own lists, so a connection stored at both ends
                // counts twice. The ground count takes every node that is not Air and serves only
                // the warning below.
                std::size_t links = 0, ground = 0;
                for (const ECS::NavNode& node : mesh->Data)
                {
                    links += node.Links.size();
                    ground += node.NodeType != ECS::NavNode::Air ? 1 : 0;
                }
                LogMessage("Bake Nav: %s baked %zu nodes and %zu links in %.3f s", shown.c_str(), mesh->Data.size(),
                           links, seconds);
                // Nodes that all float are a mesh nothing can walk on: most likely no floor reaches the area.
                if (!mesh->Data.empty() && ground == 0)
                    LogWarning("Bake Nav: %s found no ground: no collider of the scene blocks a cell of its area, "
                               "so every node is Air and joined by Fly links (a floor needs a collider, its own "
                               "or its archetype's, inside the area)",
                               shown.c_str());
            }
            catch (const std::exception& e)
            {
                LogError("Bake Nav failed for %s: %s", shown.c_str(), e.what());
            }
        }
        // The meshes are saved with the scene.
        if (baked)
            MarkEdited();
        else
            // The component by the name the Add list shows.
            LogWarning("Bake Nav: %s has no entity with a NavMesh and a Transform; nothing was baked "
                       "(add a NavMesh to an entity whose Transform covers the area)",
                       name.c_str());
    }

    // The target is the rectangle of the whole region and not a single item, so a file can be
    // dropped anywhere on the picture. EndDragDropTarget may be called only when the begin call
    // returned true, hence the early return.
    void LevelEditor::DrawDropTarget()
    {
        const ImVec2 position = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        const ImRect rect(position, ImVec2(position.x + size.x, position.y + size.y));
        if (!ImGui::BeginDragDropTargetCustom(rect, ImGui::GetID("Deez")))
            return;
        // The path is built from the payload's size, without looking for a terminating zero, so
        // whoever sends a "File" payload has to count the characters of the path alone.
        if (const ImGuiPayload* payload = ImGui::AcceptDragDropPayload("File"))
            if (payload->Data != nullptr && payload->DataSize > 0)
                DropFile(std::string(static_cast<const char*>(payload->Data), static_cast<std::size_t>(payload->DataSize)));
        ImGui::EndDragDropTarget();
    }

    // An archetype becomes a new entity based on it, placed at the mouse; a component asset
    // becomes a new entity holding that component; other types are ignored. The entity is put
    // together as a local value first, so a drop that fails leaves the scene untouched.
    void LevelEditor::DropFile(const std::string& path)
    {
        const std::string type = AssetDatabase::Get().GetTypeString(path);
        if (type == "Raw")
            return;
        if (type == "Archetype")
        {
            // The static_cast checks nothing itself; it relies on the type string compared just
            // above.
            auto* dropped = static_cast<ECS::Archetype*>(AssetManager::Get().GetAsset(path));
            if (dropped == nullptr)
                return;
            ECS::Archetype entity;
            entity.BaseArchetype = dropped;
            entity.ownsCopies = true;
            // The file's name stands in for an archetype that names nothing.
            entity.name = UniqueEntityName(dropped->name.empty() ? ContentFiles::Stem(path) : dropped->name);
            if (const ECS::Transform* source = dropped->GetComponent<ECS::Transform>())
            {
                // The entity gets a Transform of its own only if the archetype has one. Its
                // position comes from the drop point, at depth 0, while scale and rotation are
                // taken over, so the entity looks like its archetype but stands under the mouse.
                entity.AddComponent(ECS::ComponentId<ECS::Transform>());
                ECS::Transform* placed = LevelMapping::OwnTransform(entity);
                if (placed != nullptr)
                {
                    const glm::vec2 world = ECS::Camera::ScreenToWorld(LevelMapping::MouseInOutput());
                    placed->position = glm::vec3(world, 0.0f);
                    placed->scale = source->scale;
                    placed->rotation = source->rotation;
                }
            }
            AddEntity(entity);
            view.scene.UpdateTransforms();
            MarkDirty();
            return;
        }
        const Reflection::TypeInfo* reflected = nullptr;
        try
        {
            // This runs between the begin and end calls of the drop target, so an exception is
            // caught and logged here; let through, it would skip EndDragDropTarget.
            reflected = &Reflection::Database::GetTypeByName(type);
        }
        catch (const std::exception& e)
        {
            LogError("%s", e.what());
            return;
        }
        if (!IsComponentType(*reflected))
            return;
        ECS::Archetype entity;
        // A negative result means that no component was added, and the unfinished entity is
        // dropped.
        if (entity.AddAssetComponent(path) < 0)
            return;
        AddEntity(entity);
        MarkDirty();
    }

    // With nothing selected only tools 0 and 3 run. Any other choice falls back to 0, which starts
    // working in the next frame; in a scene without entities the choice is kept, so a tool picked
    // early is still current once something is added and selected.
    void LevelEditor::RunActiveTool()
    {
        if (selection.empty() && currentTool != 0 && currentTool != 3)
        {
            if (!Entities().empty())
                currentTool = 0;
            return;
        }
        // The index is checked against the list before use, and the tool pauses while text is
        // being typed.
        if (currentTool >= 0 && static_cast<std::size_t>(currentTool) < tools.size() && !ImGui::GetIO().WantTextInput)
            tools[static_cast<std::size_t>(currentTool)]->Update();
    }

    // The pointers refer to the database's own entries and are valid only as long as those stay in
    // place. The list is built and sorted anew on each call.
    std::vector<const Reflection::TypeInfo*> LevelEditor::AddableComponentTypes()
    {
        // The database is kept by type id: its order means nothing to the user.
        std::vector<const Reflection::TypeInfo*> types;
        for (const auto& [id, info] : Reflection::Database::Get())
            if (IsStrictComponentType(info))
                types.push_back(&info);
        std::sort(types.begin(), types.end(),
                  [](const Reflection::TypeInfo* a, const Reflection::TypeInfo* b)
                  {
                      // Names that differ only in case fall back to an exact comparison, which
                      // keeps the order fixed: "Light" and "light" tie in lower case, and then the
                      // capital sorts first.
                      const std::string left = Platform::ToLowerAscii(a->name), right = Platform::ToLowerAscii(b->name);
                      return left != right ? left < right : a->name < b->name;
                  });
        return types;
    }

    void LevelEditor::DrawAddComponentPopup()
    {
        // The popup edits exactly one existing entity. Otherwise the request is dropped too, so
        // that it does not open the popup later for an entity selected in the meantime.
        if (selection.size() != 1 || selection.front() >= Entities().size())
        {
            addComponentRequest = false;
            return;
        }
        // The request is turned into OpenPopup here because ImGui ties a popup to the id stack at
        // the point of the call, which must be the same as for BeginPopup below.
        if (addComponentRequest)
        {
            ImGui::OpenPopup("##AddComponent");
            addComponentRequest = false;
        }
        ImGui::SetNextWindowSize(ImVec2(0.0f, 200.0f));
        if (!ImGui::BeginPopup("##AddComponent"))
            return;
        if (chosenComponentType == nullptr)
            chosenComponentType = &Reflection::Database::GetType<ECS::Component>();
        ImGui::Checkbox("Preset", &usePreset);
        if (usePreset)
        {
            // Collects the paths of assets whose type is a component. It runs over the whole asset
            // database in every frame in which the popup shows presets.
            std::vector<std::string> presets;
            for (const std::string& path : AssetDatabase::Get().GetAllPaths())
            {
                const std::string type = AssetDatabase::Get().GetTypeString(path);
                if (type == "Raw")
                    continue;
                const auto& database = Reflection::Database::Get();
                // Searched by hand so that a type name the database does not hold just leaves the
                // path out, with no exception to catch for each asset.
                for (const auto& [id, info] : database)
                    if (info.name == type)
                    {
                        if (IsComponentType(info))
                            presets.push_back(path);
                        break;
                    }
            }
            ImGui::SetNextItemWidth(200.0f);
            ImGuiExtensions::SearchBar("##Component", presets, &chosenComponentPreset, 150.0f);
        }
        else if (ImGui::BeginCombo("##Component", chosenComponentType->name.c_str()))
        {
            for (const Reflection::TypeInfo* info : AddableComponentTypes())
                if (ImGui::Selectable(info->name.c_str(), info->name == chosenComponentType->name))
                    chosenComponentType = info;
            ImGui::EndCombo();
        }
        if (ImGui::Button("Add"))
        {
            // The index was checked at the top of the method. The reference is used only within
            // this press, since adding entities to the list could invalidate it.
            ECS::Archetype& entity = Entities()[selection.front()];
            if (usePreset)
                entity.AddAssetComponent(chosenComponentPreset);
            else if (IsStrictComponentType(*chosenComponentType) && chosenComponentType->componentId)
                entity.AddComponent(chosenComponentType->componentId());
            ImGui::CloseCurrentPopup();
            MarkEdited();
        }
        ImGui::SameLine();
        if (ImGui::Button("Close"))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    // Must run every frame, even with the popup closed, because the duplicate shortcut is handled
    // here as well. Both need a single selected entity.
    void LevelEditor::DrawEntityOptionsPopup()
    {
        if (selection.size() != 1)
        {
            entityOptionsRequest = false;
            return;
        }
        if (entityOptionsRequest)
        {
            ImGui::OpenPopup("##EntityOptions");
            entityOptionsRequest = false;
        }
        const ImGuiIO& io = ImGui::GetIO();
        // The open popup takes the focus from this window, and the chord still belongs to it.
        const bool focused =
            ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) || ImGui::IsPopupOpen("##EntityOptions");
        // Key repeat is on, so holding the chord goes on duplicating.
        if (io.KeyCtrl && ImGui::IsKeyPressed(GLFW_KEY_D, true) && !io.WantTextInput && focused)
            DuplicateEntity();
        if (!ImGui::BeginPopup("##EntityOptions"))
            return;
        // The selection is tested again because the shortcut above may already have run in this
        // frame.
        if (ImGui::Button("Delete") && !selection.empty())
        {
            DeleteEntity(static_cast<int>(selection.front()));
            MarkDirty();
            ImGui::CloseCurrentPopup();
        }
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("(Del)");
        if (ImGui::Button("Duplicate"))
            DuplicateEntity();
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("(Ctrl + D)");
        ImGui::EndPopup();
    }

    // Takes the world point at the output's corner, snaps it to the grid and converts it back, so
    // the lines stay fixed to the world while the view moves. From that first line the others
    // follow at a constant distance in window pixels.
    void LevelEditor::DrawGrid()
    {
        const glm::vec2 output = LevelMapping::OutputSize();
        const glm::vec2 position = LevelMapping::WindowPosition(), size = LevelMapping::WindowSize();
        const int step = gridStep == 0 ? 1 : gridStep;
        const glm::vec2 corner = ECS::Camera::ScreenToWorld(glm::vec2(0.0f));
        const glm::vec3 gridPoint(LevelMapping::SnapToGrid(corner.x, step), LevelMapping::SnapToGrid(corner.y, step),
                                  1.0f);
        const glm::vec2 first = ECS::Camera::WorldToScreen(gridPoint);
        // Pixels between two lines: a window 960 wide showing an output 1920 wide, with step 100
        // and zoom 2, gives 960 / 1920 * 100 / 2 = 25.
        const float cellWidth = size.x / output.x * static_cast<float>(step) / zoom;
        const float cellHeight = size.y / output.y * static_cast<float>(step) / zoom;
        // Written as a negated comparison so that NaN, as from 0 / 0 with an empty window and
        // output, also returns here, before it could reach the conversion to int below.
        if (!(std::fabs(cellWidth) > 0.5f) || !(std::fabs(cellHeight) > 0.5f))
            return; // finer than a pixel: the lines would only fill the window
        // The two extra lines make up for the rounding down and for a first line that lies outside
        // the edge: 960 / 25 gives 38, so 40 are drawn. The limit bounds the work for a very fine
        // grid.
        const int lines = std::min(10000, static_cast<int>(size.x / std::fabs(cellWidth)) + 2);
        // From output to window coordinates: 480 of 1920 is a quarter, so in a window 960 wide
        // that starts at 100 the line lies at 100 + 240 = 340.
        const float left = position.x + size.x * (first.x / output.x);
        const float top = position.y + size.y * (first.y / output.y);
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const ImU32 colour = Colour(gridColor);
        for (int i = 0; i < lines; ++i)
        {
            const float x = left + static_cast<float>(i) * cellWidth;
            drawList->AddLine(ImVec2(x, position.y), ImVec2(x, position.y + size.y), colour, 1.0f);
            const float y = top + static_cast<float>(i) * cellHeight;
            drawList->AddLine(ImVec2(position.x, y), ImVec2(position.x + size.x, y), colour, 1.0f);
        }
    }

    void LevelEditor::DrawColliders()
    {
        // This is the draw list of the view's child region, so shapes reaching past the view are
        // clipped at its edge.
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        const ImU32 colour = Colour(colliderColor);
        for (const ECS::Archetype& entity : Entities())
        {
            auto* transform = entity.GetComponent<ECS::Transform>();
            auto* collider = entity.GetComponent<ECS::Collider>();
            if (transform != nullptr && collider != nullptr)
                DebugSystem::DrawColliderShape(collider, transform, drawList, colour);
        }
    }

    void LevelEditor::DrawNavMeshes()
    {
        for (const ECS::Archetype& entity : Entities())
        {
            auto* transform = entity.GetComponent<ECS::Transform>();
            auto* mesh = entity.GetComponent<ECS::NavMeshComponent>();
            if (transform != nullptr && mesh != nullptr)
                NavMeshDrawing::Draw(*mesh, *transform, nullptr);
        }
    }

    // Zoom divides the size of a grid cell, so wheel up lowers it: from 1.0 to 0.9, a cell of 50
    // pixels grows to about 55.6. Each frame with wheel movement changes it by one step of 0.1,
    // however far the wheel turned, within MinZoom and MaxZoom.
    void LevelEditor::HandleViewInput()
    {
        const ImGuiIO& io = ImGui::GetIO();
        // The view's item is hovered only while no other item is active (or while it is itself).
        if (viewHovered && io.MouseWheel != 0.0f)
            zoom = std::clamp(zoom + (io.MouseWheel > 0.0f ? -0.1f : 0.1f), MinZoom, MaxZoom);
        // The view position is the negative of the world point to look at: a selection centred on
        // (300, 120) sets (-300, -120). The Transform test comes first because the centre is taken
        // from placements.
        if (viewHovered && !io.WantTextInput && ImGui::IsKeyPressed(GLFW_KEY_F, true) && !selection.empty() &&
            SelectionHasTransform())
            view.viewPosition = -SelectionCentre();
        // A middle drag depends on the item being active, so it goes on when the mouse leaves the
        // view. Panning with G involves no press and therefore needs the mouse over the view.
        if ((viewActive && ImGui::IsMouseDragging(ImGuiMouseButton_Middle)) ||
            (viewHovered && ImGui::IsKeyDown(GLFW_KEY_G) && !io.WantTextInput))
        {
            // Holding G involves no click that would bring the focus here, so it is set
            // explicitly.
            ImGui::SetWindowFocus();
            const glm::vec2 output = LevelMapping::OutputSize();
            const ImVec2 viewport = ImGui::GetMainViewport()->Size;
            // Multiplying by zoom makes the same mouse movement shift the view further when zoomed
            // out. The y part is negated because mouse coordinates grow downwards while the view's
            // y grows upwards.
            view.viewPosition += glm::vec2(viewport.x / output.x * io.MouseDelta.x * zoom,
                                           -viewport.y / output.y * io.MouseDelta.y * zoom);
        }
    }
}
