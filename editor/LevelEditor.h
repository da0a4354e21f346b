#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "editor/UndoRedo.h"
#include "editor/WorldView.h"

namespace ECS
{
    struct Archetype;
}

namespace Reflection
{
    struct TypeInfo;
}

namespace EDITOR
{
    class LevelTool;

    // An entity's key in ImGui's id stack: its record's identity (ECS::Archetype::Identity), so a
    // list's widgets follow the entity, never its row, when rows close up or open.
    const void* EntityKey(const ECS::Archetype& entity);

    // The document window of one scene file: the scene seen through its world view, a toolbar, a
    // selection of entities (by their index in the scene's entity list), the level tools, drops
    // from the content browser, a grid, collider and nav-mesh overlays, zoom and pan.
    class LevelEditor : public EditorWindow
    {
    public:
        explicit LevelEditor(const std::string& scenePath);
        ~LevelEditor();

        void DoDraw() override;
        // Writes the scene through the world view; throws when nothing was written.
        void DoSave() override;
        void OnClose() override;
        // The view writes the scene under the new name too.
        void Rename(const std::string& newName) override;
        // The scene is copied anew from the reloaded asset; nothing is selected.
        void Reloaded() override;
        // The scene's entities and folders, and the selection; put back, the selection keeps only
        // entities that are there.
        std::shared_ptr<DocumentCopy> CopyDocument() override;
        void RestoreDocument(const DocumentCopy& copy) override;
        // The scene as its save would write it; empty when it did not load.
        std::string DocumentText() override;
        std::string DocumentType() const override { return "ScenePreset"; }
        bool DocumentLoaded() const override { return sceneRead; }

        // The entity operations: each records one undoable action after its change.
        // Appends a copy and marks the window unsaved; returns its index. The selection stays.
        std::uint64_t AddEntity(const ECS::Archetype& archetype);
        // Removes the entity (an index outside the scene is refused) and its selection entries,
        // and marks the window unsaved.
        void DeleteEntity(int index);
        void AddToSelection(std::uint64_t index);
        void SelectSingle(std::uint64_t index);
        void EmptySelection();
        // Adds a renamed copy of every selected entity and selects the copies.
        void DuplicateEntity();
        // The name itself while no entity of the scene has it, else the name and the next free number
        // ("Crate 2", "Crate 3"); an empty name stays empty.
        std::string UniqueEntityName(const std::string& name) const;
        // Not recorded: erases every occurrence of the index.
        void RemoveFromSelection(std::uint64_t index);
        // The mean world position (where the scene draws them) of the selected entities that hold
        // their own Transform, as the scene's last update of its transforms computed it.
        glm::vec2 SelectionCentre() const;
        bool SelectionHasTransform() const;

        std::vector<ECS::Archetype>& Entities() { return view.scene.entities; }
        const std::vector<ECS::Archetype>& Entities() const { return view.scene.entities; }

        // Records an edit of this window's scene or selection: undoing it brings this window forward.
        void Record(Action action);
        // The action, made to do nothing once this window has been closed or destroyed.
        std::function<void()> Guard(std::function<void()> action);
        // The same for an action that changes the scene: done or undone, the window is unsaved.
        std::function<void()> GuardEdit(std::function<void()> action);

        // "Bake Nav": bakes every entity with a nav mesh and a Transform, and logs what each bake made
        // (nodes, links, the time it took), or why nothing was baked.
        void BakeNavMeshes();

        // The add-component popup over the one selected entity, opened by addComponentRequest. The
        // properties window draws it, so that it opens beside the button the user pressed.
        void DrawAddComponentPopup();
        // The component types that popup's list offers, in the order it shows them: by name, ignoring
        // letter case.
        static std::vector<const Reflection::TypeInfo*> AddableComponentTypes();

        // What the view's item took this frame: the tools act only on a press the view received,
        // never on one that a tab, a button or a field took.
        bool ViewClicked() const { return viewClicked; }
        bool ViewHovered() const { return viewHovered; }
        // This editor's window (its toolbar or its view) has the keyboard focus.
        bool HasFocus() const { return focused; }
        // The toolbar's height as last drawn: one row, or more when it wraps in a narrow pane.
        static constexpr float ToolbarRowHeight = 60.0f;
        float toolbarHeight = ToolbarRowHeight;
        // Where the view was drawn last, in screen pixels.
        glm::vec2 viewCorner{0.0f, 0.0f};
        glm::vec2 viewSize{0.0f, 0.0f};

        std::int32_t gridStep = 75;
        WorldView view;
        std::vector<std::uint64_t> selection;
        bool showGrid = false;
        // Selection, move, scale, blockout, rotate.
        std::vector<std::shared_ptr<LevelTool>> tools;
        std::int32_t currentTool = 0;
        bool addComponentRequest = false;
        bool usePreset = false;
        bool entityOptionsRequest = false;
        bool showColliders = false;
        bool showNavMeshes = false;
        float zoom = 1.0f;

        // Shared by every level editor.
        static bool debugBuild;
        static glm::vec4 gridColor;
        static glm::vec4 colliderColor;
        // The add-component popup's choices: a reflected component type (null until the popup
        // first shows, then the base type) and a component preset's path.
        static const Reflection::TypeInfo* chosenComponentType;
        static std::string chosenComponentPreset;

        static constexpr float MinZoom = 0.2f;
        static constexpr float MaxZoom = 10.0f;

        // The icon files the constructor loads into the editor icon table.
        static constexpr const char* PlayIcon = ".\\EditorAssets\\Presets\\PlayIcon.json";
        static constexpr const char* MoveIcon = ".\\EditorAssets\\Presets\\MoveIcon.json";
        static constexpr const char* GridIcon = ".\\EditorAssets\\Presets\\GridIcon.json";
        static constexpr const char* BuildIcon = ".\\EditorAssets\\Presets\\BuildIcon.json";
        static constexpr const char* SelectionIcon = ".\\EditorAssets\\SelectionIcon.png";
        static constexpr const char* BlockoutIcon = ".\\EditorAssets\\BlockoutIcon.png";
        static constexpr const char* ScaleIcon = ".\\EditorAssets\\ScaleIcon.png";
        static constexpr const char* RotationIcon = ".\\EditorAssets\\RotationIcon.png";

    private:
        // Copies the scene asset named after the window into the view (an empty scene when the
        // name is of no scene asset).
        void LoadScene();
        void DrawToolbar();
        // The scene's picture as an item filling the rest of the window, with what is drawn over it.
        void DrawView();
        void DrawDropTarget();
        // An archetype file adds an entity based on it under the mouse, named after it (made unique in
        // the scene); a component preset file adds
        // an entity holding that shared component; other files are ignored.
        void DropFile(const std::string& path);
        // Runs the game on this scene in the chosen configuration, building it first when asked.
        void RunGame(bool build);
        void RunActiveTool();
        void DrawEntityOptionsPopup();
        void DrawGrid();
        void DrawColliders();
        void DrawNavMeshes();
        void HandleViewInput();

        std::vector<float> toolbarWidths; // each block's width as last drawn
        // The undo history's copy of the latest added entity (a duplicate is renamed after it is
        // added). Copies are kept in memory, never as files a game started beside the editor would
        // index and load.
        std::shared_ptr<ECS::Archetype> lastAdded;
        // Alive while the window is open: recorded actions hold it weakly.
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
        bool viewClicked = false;
        bool viewHovered = false;
        bool viewActive = false;
        bool focused = false;
        // The scene asset was read into the view: an empty view is then the user's, not a failed load.
        bool sceneRead = false;
    };
}
