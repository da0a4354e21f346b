/*
 * Draws and saves one asset in an editor window. The constructor asks the database for the asset's
 * type name and finds the loaded object of that type; each frame the type is looked up again
 * through reflection and its properties are drawn, with special drawers for archetypes, textures,
 * shaders and script names. Drawers report an edit by setting a flag to false, and DoDraw turns
 * that into MarkEdited. The object is held as a plain pointer, which may be null and must be found
 * again through Reloaded once the object behind the name is replaced.
 */
#include "editor/AssetWindow.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "assets/Archetype.h"
#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "debug/ImGuiExtensions.h"
#include "debug/PropertyInspector.h"
#include "editor/ChildRegion.h"
#include "editor/Editor.h"
#include "editor/LevelEditor.h"
#include "editor/TypedAsset.h"
#include "engine/LogSystem.h"
#include "engine/ecs/Component.h"
#include "engine/reflection/Database.h"
#include "graphics/gpu/Shader.h"
#include "scripting/Script.h"
#include "scripting/ScriptParser.h"

namespace EDITOR
{
    namespace
    {
        // A 16:9 region (960 / 540) for the archetype preview.
        constexpr float PreviewWidth = 960.0f;
        constexpr float PreviewHeight = 540.0f;
        constexpr float SearchPopupHeight = 200.0f;

        // Turns the database's exception for an unregistered name into null, so callers can show
        // or skip an unknown type instead of unwinding in the middle of a frame.
        const Reflection::TypeInfo* FindType(const std::string& typeName)
        {
            try
            {
                return &Reflection::Database::GetTypeByName(typeName);
            }
            catch (const Reflection::TypeNotFound&)
            {
                return nullptr;
            }
        }

        bool IsComponentType(const Reflection::TypeInfo& type)
        {
            // The base type itself is ruled out: it is the popup's initial choice, so pressing
            // "Add" before picking a type adds no component.
            return type.id != Reflection::Hashing::TypeHash<ECS::Component>() && type.IsDerivedFrom<ECS::Component>();
        }

        // Every asset the database files under a component type: the presets that can be shared.
        std::vector<std::string> ComponentPresetPaths()
        {
            std::vector<std::string> paths;
            AssetDatabase& database = AssetDatabase::Get();
            for (const std::string& path : database.GetAllPaths())
            {
                // Tested before the lookup, because FindType answers an unregistered name by way
                // of an exception and this list is built anew in each frame that shows the preset
                // search.
                const std::string type = database.GetTypeString(path);
                if (type == "Raw")
                    continue;
                const Reflection::TypeInfo* found = FindType(type);
                if (found != nullptr && found->IsDerivedFrom<ECS::Component>())
                    paths.push_back(path);
            }
            return paths;
        }

        void DrawComponentChoice(AssetWindow::AddPopupState& state)
        {
            // The id is checked before GetType, and one that is not registered gives an empty
            // label.
            const Reflection::TypeInfo* chosen = Reflection::Database::Get().count(state.chosen) != 0
                                                     ? &Reflection::Database::GetType(state.chosen)
                                                     : nullptr;
            if (!ImGui::BeginCombo("##Component", chosen != nullptr ? chosen->name.c_str() : ""))
                return;
            // The same list, in the same order, as the level editor's Add offers.
            for (const Reflection::TypeInfo* type : LevelEditor::AddableComponentTypes())
            {
                const bool selected = chosen != nullptr && chosen->name == type->name;
                if (ImGui::Selectable(type->name.c_str(), selected))
                    state.chosen = type->id;
            }
            ImGui::EndCombo();
        }

        void AddChosenComponent(ECS::Archetype& archetype, const AssetWindow::AddPopupState& state)
        {
            // A preset is added by its path, while a plain type goes in by its component id. A
            // type that has no `componentId` function adds nothing.
            if (state.preset)
                archetype.AddAssetComponent(state.presetPath);
            else if (Reflection::Database::Get().count(state.chosen) != 0)
            {
                const Reflection::TypeInfo& type = Reflection::Database::GetType(state.chosen);
                if (IsComponentType(type) && type.componentId)
                    archetype.AddComponent(type.componentId());
            }
        }

        // A texture or a shader is the files it names: those are shown, never the GL object names,
        // which mean nothing in a file and are no one's to type.
        void DrawTexture(void* value, bool*)
        {
            const auto* texture = static_cast<const Texture*>(value);
            // The GL name is an integer, so it is widened to pointer size before it becomes an
            // ImTextureID. The picture is a fixed square whatever the texture's shape: one of 1024
            // x 512 looks squeezed, and the text below gives its real size.
            ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->tex)), ImVec2(128.0f, 128.0f));
            ImGui::Text("Image: %s", texture->source.c_str());
            ImGui::Text("Size: %d x %d", texture->width, texture->height);
        }

        void DrawShader(void* value, bool*)
        {
            const auto* shader = static_cast<const Shader*>(value);
            // The notice needs all three to be missing; a shader that has a program or either path
            // is shown without it.
            if (shader->program == 0 && shader->vertexSource.empty() && shader->fragmentSource.empty())
                ImGui::TextWrapped("%s", AssetWindow::NoSourcesNotice);
            ImGui::Text("Vertex: %s", shader->vertexSource.c_str());
            ImGui::Text("Fragment: %s", shader->fragmentSource.c_str());
        }

        // A script's name is its class's, read from the ".lua" file at every load: a name typed here
        // would be saved and then replaced by the class's at the next load, so it is shown, not typed.
        void DrawScriptName(void* value, const Script* script)
        {
            // ImGui gets a copy, so the script's own name cannot be changed through this field.
            std::string shown = *static_cast<const std::string*>(value);
            ImGui::BeginDisabled();
            ImGui::InputText("##VarInput", &shown, ImGuiInputTextFlags_ReadOnly);
            ImGui::EndDisabled();
            ImGui::TextDisabled("%s%s%s", AssetWindow::ScriptNameSource, script->scriptFile.c_str(),
                                AssetWindow::ScriptNameRenaming);
        }

        bool IsSharedAt(const ECS::Archetype& archetype, std::size_t position)
        {
            // Shared entries are known by their place in `components`, so an answer holds only
            // until that list changes.
            return std::find(archetype.sharedPositions.begin(), archetype.sharedPositions.end(), position) !=
                   archetype.sharedPositions.end();
        }
    }

    AssetWindow::AddPopupState& AssetWindow::AddPopup()
    {
        // One state serves the popups of all archetype windows, so a choice made in one is still
        // there when the next is opened.
        static AddPopupState state{false, Reflection::Hashing::TypeHash<ECS::Component>(), {}};
        return state;
    }

    AssetWindow::AssetWindow(std::string path) : EditorWindow(std::move(path), true)
    {
        // `path` has been moved into the base by now, so the body reads the inherited `name`.
        typeName = AssetDatabase::Get().GetTypeString(name);
        const Reflection::TypeInfo* type = FindType(typeName);
        if (type == nullptr)
            LogError("%s: the asset type %s is not known", name.c_str(), typeName.c_str());
        else
        {
            TakeFileAsItIsNow(name);
            asset = FindAssetOfType(name, type->id);
        }
        // The asset is listed as open even if its type is unknown or it could not be loaded.
        if (Editor* editor = Editor::Active())
            editor->preferences.AddOpenAsset(name);
    }

    void AssetWindow::DoDraw()
    {
        const Reflection::TypeInfo* type = FindType(typeName);
        if (type == nullptr)
        {
            ImGui::Text("Unknown asset type: %s", typeName.c_str());
            return;
        }
        if (asset == nullptr)
        {
            ImGui::Text("The asset could not be loaded: %s", name.c_str());
            return;
        }
        if (type->id == Reflection::Hashing::TypeHash<ECS::Archetype>())
        {
            auto* archetype = static_cast<ECS::Archetype*>(asset);
            DrawChildRegion("AssetWindow", PreviewWidth, PreviewHeight, false, 0,
                            [this, archetype] { view.RenderPreview(*archetype); });
            ImGui::SameLine();
        }
        // The group makes the properties one item, so after SameLine they stack to the right of
        // the preview instead of going back under it after the first line.
        ImGui::BeginGroup();
        CustomDrawers drawers = {
            CustomDrawer{
                Reflection::Hashing::TypeHash<ECS::Archetype>(),
                [this](void* value, bool* savedFlag) { DrawMember(static_cast<ECS::Archetype*>(value), savedFlag); },
            },
            CustomDrawer{Reflection::Hashing::TypeHash<Texture>(), DrawTexture},
            CustomDrawer{Reflection::Hashing::TypeHash<Shader>(), DrawShader},
        };
        if (type->id == Reflection::Hashing::TypeHash<Script>())
        {
            const auto* script = static_cast<const Script*>(asset);
            // Limited to the member "name": the script's other strings, `scriptFile` among them,
            // stay editable.
            drawers.emplace_back(Reflection::Hashing::TypeHash<std::string>(),
                                 [script](void* value, bool*) { DrawScriptName(value, script); }, "name");
        }
        // Starts true in each frame; any drawer that changes a value sets it to false.
        bool unchanged = true;
        DrawReflectedProperties(*type, asset, &unchanged, drawers);
        if (!unchanged)
        {
            // Another ".lua" file named: the name is its class's, as the next load will read it.
            if (type->id == Reflection::Hashing::TypeHash<Script>())
            {
                // Runs after any edit of the script, not just a new file, so the name always comes
                // from the file now named.
                auto* script = static_cast<Script*>(asset);
                script->name = ScriptParser::GetScriptName(script->scriptFile);
            }
            MarkEdited();
        }
        ImGui::EndGroup();
        // Empty space that lets the last property be scrolled up from the window's lower edge.
        ImGui::Dummy(ImVec2(0.0f, 200.0f));
    }

    void AssetWindow::DrawMember(ECS::Archetype* archetype, bool* savedFlag)
    {
        if (archetype == nullptr)
            return;
        AddPopupState& state = AddPopup();
        // The address keeps the popups of different archetypes apart.
        const std::string popup = "##AddPopup" + std::to_string(reinterpret_cast<std::uintptr_t>(archetype));
        if (ImGui::Button("Add"))
            ImGui::OpenPopup(popup.c_str());
        if (ImGui::BeginPopup(popup.c_str()))
        {
            ImGui::Checkbox("Preset", &state.preset);
            if (state.preset)
                ImGuiExtensions::SearchBar("##Component", ComponentPresetPaths(), &state.presetPath, SearchPopupHeight);
            else
                DrawComponentChoice(state);
            if (ImGui::Button("Add"))
            {
                AddChosenComponent(*archetype, state);
                ImGui::CloseCurrentPopup();
                *savedFlag = false;
            }
            ImGui::SameLine();
            if (ImGui::Button("Close"))
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }

        AssetManager& assets = AssetManager::Get();
        // Each entry is keyed by its component (a component listed again also by how many times it
        // came before), not by its place.
        std::map<const ECS::Component*, int> seen;
        for (std::size_t i = 0; i < archetype->components.size(); ++i)
        {
            ECS::Component* component = archetype->components[i];
            const Reflection::TypeInfo* type = ECS::Archetype::ComponentTypeOf(component);
            if (type == nullptr)
                continue;
            // For the list A, B, A the counts are 0, 0, 1: the second A gets an extra id, so its
            // "X" and tree node do not clash with those of the first. With ids tied to components,
            // B's node stays open when an entry before it is removed.
            const int earlier = seen[component]++;
            ImGui::PushID(component);
            if (earlier > 0)
                ImGui::PushID(earlier);
            if (ImGui::Button("X"))
            {
                archetype->RemoveComponentAt(i);
                *savedFlag = false;
                // The break skips the pops at the end of the loop, and ImGui needs each PushID
                // matched, so both are undone here.
                if (earlier > 0)
                    ImGui::PopID();
                ImGui::PopID();
                // The removal changed the list being walked; the entries after it are drawn again
                // in the next frame.
                break;
            }
            ImGui::SameLine();
            const std::string assetName = assets.GetAssetName(component);
            // A component with no asset name, or one starting with "Embedded", belongs to this
            // archetype and can be edited here. Any other is a preset and is only named.
            if (IsSharedAt(*archetype, i) || (!assetName.empty() && assetName.rfind("Embedded", 0) != 0))
                ImGui::Text("Preset: %s", assetName.c_str());
            else if (ImGui::TreeNode(type->name.c_str()))
            {
                // Reflected members are reached from the start of the concrete object, which may
                // differ from the address of its Component base, so the type's own cast is used
                // where it has one.
                void* object = type->castFromComponent ? type->castFromComponent(component) : component;
                DrawReflectedProperties(*type, object, savedFlag, {});
                ImGui::TreePop();
            }
            if (earlier > 0)
                ImGui::PopID();
            ImGui::PopID();
        }
    }

    // Failure is reported by throwing; a normal return means SaveAsset reported success.
    void AssetWindow::DoSave()
    {
        if (asset == nullptr)
            throw std::runtime_error("the asset is not loaded");
        if (!AssetManager::Get().SaveAsset(typeName, name, asset))
            throw std::runtime_error("the asset could not be written");
    }

    std::string AssetWindow::DocumentText()
    {
        // Empty text stands for an asset that is not loaded.
        return asset == nullptr ? std::string() : AssetManager::Get().DocumentText(typeName, name, asset);
    }

    void AssetWindow::Revert()
    {
        if (asset != nullptr)
            RevertAssetToFile(name);
    }

    void AssetWindow::Reloaded()
    {
        // Only an object of the type the window draws and writes it as: the file may hold another by now.
        const Reflection::TypeInfo* type = FindType(typeName);
        // Null when the type is unknown or no such object is found; DoDraw then shows a message,
        // and DoSave throws.
        asset = type != nullptr ? FindAssetOfType(name, type->id) : nullptr;
    }

    std::shared_ptr<DocumentCopy> AssetWindow::CopyDocument()
    {
        return CopyAssetDocument(typeName, name, asset);
    }

    void AssetWindow::RestoreDocument(const DocumentCopy& copy)
    {
        // The pointer is looked up only after the copy is back, so the window does not go on
        // drawing an object that the restore replaced.
        PutAssetBack(name, copy);
        Reloaded();
    }

    void AssetWindow::OnClose()
    {
        // Undoes the constructor's AddOpenAsset. A file rename changes the window's name and the
        // listed entry together, so the entry is still found under `name`.
        if (Editor* editor = Editor::Active())
            editor->preferences.RemoveOpenAsset(name);
    }
}
