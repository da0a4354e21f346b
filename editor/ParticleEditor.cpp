/*
 * Plays a particle emitter in a preview scene and saves, reverts and restores the asset behind it.
 * BuildPreview adds the emitter, the backdrop and the light in that order, which must stay:
 * Emitter and EmitterTransform look at the first entity, and DrawControls finds the backdrop by
 * its index. Pointers into the scene are looked up at each use, because Reloaded empties and
 * rebuilds it. With an empty scene the controls show a message and saving throws.
 */
#include "editor/ParticleEditor.h"

#include <stdexcept>

#include <imgui.h>

#include "assets/AssetManager.h"
#include "editor/ChildRegion.h"
#include "editor/Editor.h"
#include "editor/TypedAsset.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/render/Light.h"
#include "graphics/particles/ParticleEmitter.h"

namespace EDITOR
{
    namespace
    {
        constexpr const char* BackdropTexture = "unitbox.json";
        constexpr const char* BackdropShader = ".\\content\\shaders\\textureshader.json";

        ECS::Archetype& AddArchetype(ECS::ScenePreset& scene)
        {
            // Adding a further entity may move the earlier ones, so BuildPreview finishes with
            // each returned reference before it asks for the next.
            ECS::Archetype& archetype = scene.entities.emplace_back();
            archetype.ownsCopies = true;
            return archetype;
        }

        template <typename T>
        T* AddComponent(ECS::Archetype& archetype)
        {
            // The component is added by its id and then looked up by type. The lookup can give
            // null, so callers that use the result test it first.
            archetype.AddComponent(ECS::ComponentId<T>());
            return archetype.GetComponent<T>();
        }

        void BuildPreview(WorldView& view, const std::string& path)
        {
            ECS::ScenePreset& scene = view.scene;
            ECS::Archetype& emitter = AddArchetype(scene);
            // Both callers check beforehand that the path holds an emitter, since this first
            // entity is where Emitter looks for it.
            emitter.AddAssetComponent(path);
            AddComponent<ECS::Transform>(emitter);

            ECS::Archetype& backdrop = AddArchetype(scene);
            if (auto* transform = AddComponent<ECS::Transform>(backdrop))
            {
                transform->scale = glm::vec2(2500.0f, 2500.0f);
                transform->position.z = 0.0f;
            }
            if (auto* graphics = AddComponent<ECS::Graphics>(backdrop))
            {
                AssetManager& assets = AssetManager::Get();
                graphics->texture = static_cast<Texture*>(assets.GetAsset(BackdropTexture));
                graphics->shader = static_cast<Shader*>(assets.GetAsset(BackdropShader));
                graphics->color = ParticleEditor::BackgroundColor();
                graphics->layer = ECS::RenderLayer::Background;
            }

            ECS::Archetype& light = AddArchetype(scene);
            AddComponent<ECS::Transform>(light);
            if (auto* lamp = AddComponent<ECS::Light>(light))
            {
                lamp->active = true;
                lamp->radius = 10.0f;
                // Bright enough that a particle shows its own colour, as in the lit parts of a game
                // frame: under a dimmer light a dark colour (a red) is lost in the backdrop.
                lamp->intensity = GraphicsSystem::FullLight;
                lamp->fov = 360.0f;
                lamp->color = glm::vec3(1.0f, 1.0f, 1.0f);
                lamp->isSpotlight = false;
                // The view draws no light of its scene: the whole preview gets this one's colour and strength.
                view.light = lamp->color * lamp->intensity;
            }
        }
    }

    glm::vec4& ParticleEditor::BackgroundColor()
    {
        // Created on the first call and handed out by reference, so the colour picker writes
        // straight into the shared value.
        static glm::vec4 colour(0.1f, 1.0f, 1.0f, 1.0f);
        return colour;
    }

    ParticleEditor::ParticleEditor(std::string path) : EditorWindow(std::move(path), true)
    {
        // The path was moved into the base class above, so from here on only name may be read.
        TakeFileAsItIsNow(name);
        if (FindTypedAsset<ECS::ParticleEmitter>(name) != nullptr)
            BuildPreview(view, name);
        // The path is listed even when the preview stayed empty; OnClose takes it off again. There
        // may be no active editor, hence the test.
        if (Editor* editor = Editor::Active())
            editor->preferences.AddOpenAsset(name);
    }

    ECS::ParticleEmitter* ParticleEditor::Emitter() const
    {
        // Calling front() on an empty list is undefined, so emptiness is tested first.
        return view.scene.entities.empty() ? nullptr : view.scene.entities.front().GetComponent<ECS::ParticleEmitter>();
    }

    ECS::Transform* ParticleEditor::EmitterTransform() const
    {
        return view.scene.entities.empty() ? nullptr : view.scene.entities.front().GetComponent<ECS::Transform>();
    }

    void ParticleEditor::DoDraw()
    {
        ECS::ParticleEmitter* emitter = Emitter();
        ECS::Transform* transform = EmitterTransform();
        // Updating before the view draws lets the frame show the particles where they are now, not
        // where they were a frame ago.
        if (emitter != nullptr && transform != nullptr)
            emitter->Update(*transform);
        view.DoDraw();
        DrawControls();
    }

    void ParticleEditor::DrawControls()
    {
        DrawChildRegion("Controls", 0.0f, 0.0f, false, 0, [this] {
            ECS::ParticleEmitter* emitter = Emitter();
            ECS::Transform* transform = EmitterTransform();
            if (emitter == nullptr || transform == nullptr)
            {
                ImGui::TextUnformatted("No particle emitter to preview");
                return;
            }
            ImGui::Text("Particle Count: %i/%i", static_cast<int>(emitter->particleCount),
                        static_cast<int>(emitter->maxParticleCount));
            ImGui::Text("Lifetime: %f/%f", emitter->isEmitting ? emitter->elapsedTime : 0.0f, emitter->duration);
            if (ImGui::Button("Play"))
            {
                // Play also lifts a pause and restarts the clock. A burst emitter fires once
                // through Burst, while others get isEmitting set and go on emitting in later
                // updates.
                emitter->isPaused = false;
                emitter->elapsedTime = 0.0f;
                if (emitter->burst)
                    emitter->Burst(*transform);
                else
                    emitter->isEmitting = true;
            }
            if (ImGui::Button(emitter->isPaused ? "Unpause" : "Pause"))
                emitter->TogglePaused();
            if (ImGui::Button("Stop"))
            {
                emitter->Stop();
                emitter->Clear();
            }
            glm::vec4& background = BackgroundColor();
            // The control edits three consecutive floats starting at x, so the alpha value stays
            // as it is.
            ImGui::ColorEdit3("BG Color", &background.x, ImGuiColorEditFlags_NoInputs);
            // Copied on each draw, not just after a change, so a colour picked in another particle
            // editor reaches this backdrop too.
            if (view.scene.entities.size() > BackdropIndex)
                if (auto* graphics = view.scene.entities[BackdropIndex].GetComponent<ECS::Graphics>())
                    graphics->color = background;
        });
    }

    void ParticleEditor::DoSave()
    {
        ECS::ParticleEmitter* emitter = Emitter();
        if (emitter == nullptr)
            throw std::runtime_error("there is no particle emitter to write");
        // A failed write comes back as false and becomes an exception, so the caller learns of
        // both failures in the same way.
        if (!AssetManager::Get().SaveAsset("ParticleEmitter", name, emitter))
            throw std::runtime_error("the particle emitter could not be written");
    }

    std::string ParticleEditor::DocumentText()
    {
        ECS::ParticleEmitter* emitter = Emitter();
        return emitter == nullptr ? std::string() : AssetManager::Get().DocumentText("ParticleEmitter", name, emitter);
    }

    void ParticleEditor::Revert()
    {
        // Only the asset is dealt with here; rebuilding the preview is the work of Reloaded.
        if (Emitter() != nullptr)
            RevertAssetToFile(name);
    }

    void ParticleEditor::Reloaded()
    {
        // Without the clearing, BuildPreview would append a second set of entities and Emitter
        // would go on finding the old first one.
        view.scene.entities.clear();
        if (FindTypedAsset<ECS::ParticleEmitter>(name) != nullptr)
            BuildPreview(view, name);
    }

    std::shared_ptr<DocumentCopy> ParticleEditor::CopyDocument()
    {
        return CopyAssetDocument("ParticleEmitter", name, Emitter());
    }

    void ParticleEditor::RestoreDocument(const DocumentCopy& copy)
    {
        // The order matters: the particles are released while the present emitter is still in
        // place, then the asset is put back, and last the preview is rebuilt around it.
        if (ECS::ParticleEmitter* emitter = Emitter())
            emitter->Clear();
        PutAssetBack(name, copy);
        Reloaded();
    }

    void ParticleEditor::OnClose()
    {
        // The loaded asset can outlive this window, so its particles are released here and not
        // left to the window's destruction.
        if (ECS::ParticleEmitter* emitter = Emitter())
            emitter->Clear();
        if (Editor* editor = Editor::Active())
            editor->preferences.RemoveOpenAsset(name);
    }
}
