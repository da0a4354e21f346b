#pragma once
#include <memory>
#include <string>

#include "editor/EditorWindow.h"

namespace EDITOR
{
    class ParticleEditor;

    // The reflected fields of a particle editor's emitter in the property inspector. Edits reach
    // the running preview at once and mark this window and the particle editor unsaved; saving
    // either has the particle editor write the asset, so a saved mark always means the file holds
    // the edits.
    class EmitterDetails : public EditorWindow
    {
    public:
        // Named "EmitterDetails##" followed by the particle editor's name.
        // The particle editor is not owned: once it is closed the details draw and save nothing.
        explicit EmitterDetails(const std::shared_ptr<ParticleEditor>& particleEditor);

        void DoDraw() override;
        // The particle editor's save; throws (this window stays unsaved) when it fails.
        void DoSave() override;
        // The particle editor's document.
        std::string DocumentName() const override;
        // The particle editor's: the fields of an emitter that does not read are not drawn either.
        std::string ReadFault() const override;

        std::weak_ptr<ParticleEditor> editor;
    };
}
