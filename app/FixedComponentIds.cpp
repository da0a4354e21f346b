#include "ai/BehaviorComponent.h"
#include "ai/NavMesh.h"
#include "ai/PerceptionComponent.h"
#include "app/Program.h"
#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "audio/ReverbZone.h"
#include "engine/ecs/ComponentInfo.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Tag.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/AnimationComponent.h"
#include "graphics/widgets/Button.h"
#include "graphics/camera/Camera.h"
#include "graphics/render/Graphics.h"
#include "graphics/render/Light.h"
#include "graphics/particles/ParticleEmitter.h"
#include "graphics/widgets/Slider.h"
#include "graphics/text/Text.h"
#include "physics/Collider.h"
#include "physics/Physics.h"
#include "physics/TriggerComponent.h"
#include "scripting/ScriptComponent.h"

namespace Program
{
    // Ids come from the fixed table by name, so the order here does not matter; asking puts each
    // record in the registry before any system starts. Each subsystem adds its component types here.
    void FixComponentIds()
    {
        using namespace ECS;
        ComponentId<Transform>();
        ComponentId<Tag>();
        ComponentId<NameComponent>();
        ComponentId<Graphics>();
        ComponentId<AudioListener>();
        ComponentId<AudioSource>();
        ComponentId<ReverbZone>();
        ComponentId<Text>();
        ComponentId<Button>();
        ComponentId<Slider>();
        ComponentId<Camera>();
        ComponentId<Light>();
        ComponentId<ParticleEmitter>();
        ComponentId<AnimationComponent>();
        ComponentId<Collider>();
        ComponentId<Physics>();
        ComponentId<TriggerComponent>();
        ComponentId<ScriptComponent>();
        ComponentId<BehaviorComponent>();
        ComponentId<PerceptionComponent>();
        ComponentId<NavMeshComponent>();
    }
}
