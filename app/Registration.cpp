#include "app/Registration.h"

#include <mutex>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorTree.h"
#include "ai/NavMesh.h"
#include "ai/PerceptionComponent.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "audio/ReverbZone.h"
#include "editor/EditorPreferences.h"
#include "graphics/widgets/Button.h"
#include "graphics/widgets/Slider.h"
#include "graphics/text/Text.h"
#include "physics/Collider.h"
#include "physics/Physics.h"
#include "physics/Shape.h"
#include "physics/TriggerComponent.h"

// Each subsystem defines its registration body next to its types and adds one line to the
// table below, at its fixed position. Bodies not built yet keep their position as a comment.
namespace ECS
{
    void RegisterComponentTypes();
    void RegisterNameComponentTypes();
    void RegisterTagTypes();
    void RegisterTransformTypes();
    void RegisterPresetTypes();
    void RegisterCameraTypes();
    void RegisterGraphicsTypes();
    void RegisterLightTypes();
    void RegisterRenderLayerTypes();
    void RegisterScriptComponentTypes();
    void RegisterParticleEmitterTypes();
}
void RegisterEntityIDTypes();
void RegisterTextureViewTypes();
void RegisterShaderTextureTypes();
void RegisterScriptTypes();
namespace MFMath
{
    void RegisterTypes();
}

namespace Registration
{
    namespace
    {
        using RegistrationBody = void (*)();

        constexpr RegistrationBody Bodies[] = {
            &ECS::AudioListener::RegisterType, // 1 "Audio Listener"
            &ECS::AudioSource::RegisterType, // 2 "AudioSource"
            &ECS::BehaviorComponent::RegisterType, // 3 "BehaviorComponent"
            &RegisterBehaviorTreeTypes, // 4 "BehaviorTree" and the behaviour-tree node types
            &ECS::RegisterButtonTypes, // 5 "Button"
            &ECS::RegisterCameraTypes, // 6 "Camera"
            &ECS::Collider::RegisterType, // 7 "Collider"
            &ECS::RegisterColliderLayerType, // 8 "ColliderLayer"
            &ECS::RegisterShapeTypes, // 9 "Shape", "ShapeData"
            &ECS::RegisterComponentTypes, // 10 "Component"
            &RegisterTextureViewTypes, // 11 "TextureView"
            &ECS::RegisterGraphicsTypes, // 12 "Graphics"
            &ECS::LayerMask::RegisterType, // 13 "Layer Mask"
            &ECS::RegisterLightTypes, // 14 "Light"
            &EDITOR::EditorPreferences::Reflect, // 15 "EditorPreferences", "EditorColorTheme"
            &RegisterEntityIDTypes, // 16 "EntityID"
            &RegisterShaderTextureTypes, // 17 "Shader", "Texture"
            &ECS::RegisterNameComponentTypes, // 18 "NameComponent"
            &ECS::RegisterNavMeshTypes, // 19 "NavMesh", "NavNodeType", "NavNode", "NavLink", "ivec", "NavLinkAction"
            &ECS::RegisterParticleEmitterTypes, // 20 "ParticleEmitter"
            &ECS::PerceptionComponent::RegisterType, // 21 "Perception"
            &ECS::Physics::RegisterType, // 22 "Physics"
            &ECS::RegisterRenderLayerTypes, // 23 "RenderLayer"
            &ECS::ReverbZone::RegisterType, // 24 "Reverb Zone"
            &ECS::RegisterPresetTypes, // 25 "Archetype", "ScenePreset"
            &ECS::RegisterScriptComponentTypes, // 26 "ScriptComponent"
            &RegisterScriptTypes, // 27 "Script", "ScriptData", "VoidPointer"
            &ECS::RegisterSliderTypes, // 28 "Slider"
            &MFMath::RegisterTypes, // 29 vectors, "EasingType", ranges, interpolators, curves
            &ECS::RegisterTagTypes, // 30 "Tag"
            &ECS::RegisterTextTypes, // 31 "Text"
            &ECS::RegisterTransformTypes, // 32 "Transform"
            &ECS::TriggerComponent::RegisterType, // 33 "TriggerComponent"
        };
    }

    void RegisterAllTypes()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            for (RegistrationBody body : Bodies)
                body();
        });
    }
}
