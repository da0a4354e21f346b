#pragma once
#include <string>

#include <glm/vec4.hpp>

#include "editor/EditorWindow.h"
#include "editor/WorldView.h"

namespace ECS
{
    struct ParticleEmitter;
    struct Transform;
}

namespace EDITOR
{
    // Runs a particle-emitter asset in a small preview scene (the emitter, a backdrop, a light)
    // shown through a stand-alone world view, with play, pause and stop controls. The preview holds
    // the loaded asset itself, so every edit shows at once and stopping affects every user of it.
    class ParticleEditor : public EditorWindow
    {
    public:
        // Named after the emitter's path; an asset that is not an emitter (or does not load) leaves
        // the preview empty.
        explicit ParticleEditor(std::string path);

        // Advances the emitter, draws the preview over the whole window, then the controls.
        void DoDraw() override;
        // Throws when there is no emitter or it could not be written.
        void DoSave() override;
        // Releases the emitter's particles and drops the path from the open assets.
        void OnClose() override;
        // The emitter is loaded again from its file.
        void Revert() override;
        // The preview is built anew around the reloaded emitter (left empty when it did not load).
        void Reloaded() override;
        // The emitter as its save writes it; put back, the preview shows it as it was.
        std::shared_ptr<DocumentCopy> CopyDocument() override;
        void RestoreDocument(const DocumentCopy& copy) override;
        // The emitter as its save would write it; empty when it did not load.
        std::string DocumentText() override;
        std::string DocumentType() const override { return "ParticleEmitter"; }
        bool DocumentLoaded() const override { return Emitter() != nullptr; }

        // The "Controls" region: counts, "Play", "Pause"/"Unpause", "Stop" and "BG Color".
        void DrawControls();

        // The previewed emitter and its transform; null while the preview is empty.
        ECS::ParticleEmitter* Emitter() const;
        ECS::Transform* EmitterTransform() const;

        // Shared by every particle editor: a later one starts with the colour last chosen.
        static glm::vec4& BackgroundColor();
        // The backdrop's place in the preview scene.
        static constexpr std::size_t BackdropIndex = 1;

        WorldView view;
    };
}
