#include "editor/EmitterDetails.h"

#include <stdexcept>
#include <vector>

#include "debug/PropertyInspector.h"
#include "editor/ParticleEditor.h"
#include "engine/reflection/Database.h"
#include "graphics/particles/ParticleEmitter.h"

namespace EDITOR
{
    namespace
    {
        // The emitter's values that cannot be negative: a time, a rate, a distance, a size.
        std::vector<float*> NeverNegative(ECS::ParticleEmitter& emitter)
        {
            return {&emitter.duration,           &emitter.emissionRate,         &emitter.emissionInnerRadius,
                    &emitter.emissionOuterRadius, &emitter.particleLifetime.min, &emitter.particleLifetime.max,
                    &emitter.startSize.min.x,    &emitter.startSize.min.y,      &emitter.startSize.max.x,
                    &emitter.startSize.max.y,    &emitter.endSize.min.x,        &emitter.endSize.min.y,
                    &emitter.endSize.max.x,      &emitter.endSize.max.y,        &emitter.damping};
        }
    }

    EmitterDetails::EmitterDetails(const std::shared_ptr<ParticleEditor>& particleEditor)
        : EditorWindow("EmitterDetails##" + (particleEditor != nullptr ? particleEditor->name : std::string()), true),
          editor(particleEditor)
    {
    }

    void EmitterDetails::DoDraw()
    {
        const std::shared_ptr<ParticleEditor> editor = this->editor.lock();
        if (editor == nullptr || editor->view.scene.entities.empty())
            return;
        // This window shows the particle editor's document: unsaved exactly while it is, so the
        // document's own tab carries the mark and saving it from either window clears both.
        saved = editor->saved;
        // The preview archetype's own list only: the emitter asset is never found through a base.
        for (ECS::Component* component : editor->view.scene.entities.front().components)
            if (auto* emitter = dynamic_cast<ECS::ParticleEmitter*>(component))
            {
                // What the emitter cannot run is refused as it is typed: the field keeps its value.
                // Checked every frame: a number field applies each key as it comes and tells of its
                // edit only when the edit ends.
                const std::vector<float*> checked = NeverNegative(*emitter);
                std::vector<float> before;
                for (const float* value : checked)
                    before.push_back(*value);
                bool unchanged = true;
                DrawReflectedProperties(Reflection::Database::GetType<ECS::ParticleEmitter>(), emitter, &unchanged, {});
                bool refused = false;
                for (std::size_t i = 0; i < checked.size(); ++i)
                    if (!(*checked[i] >= 0.0f))
                    {
                        *checked[i] = before[i];
                        refused = true;
                    }
                if (!unchanged && !refused)
                {
                    MarkDirty();
                    editor->MarkEdited();
                }
                return;
            }
    }

    void EmitterDetails::DoSave()
    {
        const std::shared_ptr<ParticleEditor> editor = this->editor.lock();
        if (editor == nullptr)
            return;
        // Saved as the particle editor saves, so a file changed on disk is not written over unasked.
        if (editor->WaitsForASecondSave())
            throw SaveToldAlready(); // the particle editor has told why
        editor->Save();
        if (!editor->saved)
            throw SaveToldAlready();
    }

    std::string EmitterDetails::DocumentName() const
    {
        const std::shared_ptr<ParticleEditor> particles = editor.lock();
        return particles != nullptr ? particles->DocumentName() : EditorWindow::DocumentName();
    }

    std::string EmitterDetails::ReadFault() const
    {
        const std::shared_ptr<ParticleEditor> particles = editor.lock();
        return particles != nullptr ? particles->ReadFault() : std::string();
    }
}
