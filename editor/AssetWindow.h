#pragma once
#include <cstdint>
#include <string>

#include "editor/EditorWindow.h"
#include "editor/WorldView.h"

namespace ECS
{
    struct Archetype;
}

namespace EDITOR
{
    // Edits one JSON asset of any reflected type through the property inspector and writes it back
    // on save. Archetypes get a preview and a component list with add and remove. Edits change the
    // loaded asset itself, so every user of it sees them before the file is written.
    class AssetWindow : public EditorWindow
    {
    public:
        // Named after the asset's path; loads the asset and lists the path among the open assets.
        explicit AssetWindow(std::string path);

        void DoDraw() override;
        // Throws (the window stays unsaved) when there is no asset or it could not be written.
        void DoSave() override;
        void OnClose() override;
        // The asset is loaded again from its file.
        void Revert() override;
        // Shows the reloaded asset (or that it could not be loaded).
        void Reloaded() override;
        // The asset as its save writes it; put back, the window shows it as it was.
        std::shared_ptr<DocumentCopy> CopyDocument() override;
        void RestoreDocument(const DocumentCopy& copy) override;
        // The asset as its save would write it; empty when it did not load.
        std::string DocumentText() override;
        // The type the asset was filed under when the window opened: a file that holds another since
        // is not this window's document.
        std::string DocumentType() const override { return typeName; }
        bool DocumentLoaded() const override { return asset != nullptr; }

        // The inspector's drawer for archetypes: an "Add" popup and the component list.
        void DrawMember(ECS::Archetype* archetype, bool* savedFlag);

        // The "Add" popup's choices, shared by every asset window (not the level editor's).
        struct AddPopupState
        {
            // Add a shared preset asset rather than a new component.
            bool preset = false;
            // The reflected component type to add; ECS::Component itself until one is chosen.
            std::uint64_t chosen = 0;
            std::string presetPath;
        };
        static AddPopupState& AddPopup();

        // Beside a script's class name, which every load takes from the ".lua" file's "---@class" line.
        static constexpr const char* ScriptNameSource = "from the ---@class line of ";
        static constexpr const char* ScriptNameRenaming = ": rename the class there";
        // Shown over a shader that names no files (one made by Add Item): it builds no program.
        static constexpr const char* NoSourcesNotice =
            "This shader names no vertex or fragment file, so it has no program and draws nothing. "
            "Name them in its file (\"vertex\" and \"fragment\", under Data) and reload it.";

        // The asset manager's object; null when the asset did not load.
        void* asset = nullptr;
        // The asset database's type string, such as "ECS::Archetype".
        std::string typeName;
        WorldView view;
    };
}
