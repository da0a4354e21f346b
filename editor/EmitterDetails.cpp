#include "editor/EmitterDetails.h"

#include "debug/PropertyInspector.h"
#include "editor/ParticleEditor.h"
#include "engine/reflection/Database.h"
#include "graphics/particles/ParticleEmitter.h"

namespace EDITOR
{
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
        // The preview archetype's own list only: the emitter asset is never found through a base.
        for (ECS::Component* component : editor->view.scene.entities.front().components)
            if (auto* emitter = dynamic_cast<ECS::ParticleEmitter*>(component))
            {
                DrawReflectedProperties(Reflection::Database::GetType<ECS::ParticleEmitter>(), emitter, &saved, {});
                return;
            }
    }

    void EmitterDetails::DoSave()
    {
        const std::shared_ptr<ParticleEditor> editor = this->editor.lock();
        if (editor == nullptr)
            return;
        editor->DoSave();
        editor->saved = true;
    }
}
