/*
 * Runs the buttons of the active world once per update. The cursor and left-button state are read
 * once, then each entity with a transform, sprite and button passes through colour capture, the
 * enabled check, the hit test, tinting and, on release, the script call. The shared widget helpers
 * keep the base colour and hover flag in the button itself, so the system holds no state between
 * frames.
 */
#include "graphics/widgets/ButtonSystem.h"

#include <exception>
#include <string>

#include "engine/Input.h"
#include "engine/LogSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "engine/ecs/View.h"
#include "graphics/widgets/Button.h"
#include "graphics/render/Graphics.h"
#include "graphics/widgets/UISounds.h"
#include "graphics/widgets/WidgetBehavior.h"
#include "scripting/ScriptComponent.h"

namespace
{
    // Calls the target function with the target script's instance table; false when it raised
    // a Lua error (logged here, so one bad script leaves the other buttons and systems running).
    bool CallTarget(const std::string& entityName, const std::string& function)
    {
        EntityManager& world = EntityManager::Active();
        const EntityID target = EntityManager::FindEntityByName(entityName);
        auto* script = target.IsValid() ? EntityGetComponent<ECS::ScriptComponent>(world, target) : nullptr;
        // An unmatched entity name or an entity without a script counts as success, so the click
        // sound still plays.
        if (script == nullptr)
            return true;
        try
        {
            const luabridge::LuaRef instance = script->Data.table;
            ECS::ScriptComponent::CallFunction(*script, function, instance);
            return true;
        }
        catch (const std::exception& e)
        {
            LogError("Lua Error: %s %s ", function.c_str(), e.what());
            return false;
        }
    }
}

void ButtonSystem::Update()
{
    const glm::vec2 cursor = WidgetBehavior::CursorInUI();
    const bool held = Input::IsMouseButtonDown(0);
    const bool released = Input::IsMouseButtonReleased(0);

    EntityManager& world = EntityManager::Active();
    const ECS::View<ECS::Transform, ECS::Graphics, ECS::Button> view(world);
    for (EntityID id : view)
    {
        auto* transform = view.Get<ECS::Transform>(id);
        auto* graphics = view.Get<ECS::Graphics>(id);
        auto* button = view.Get<ECS::Button>(id);
        // Taken before the enabled check, so a button that starts out disabled still records its
        // untinted colour.
        WidgetBehavior::CaptureBaseColor(button->baseColor, button->captured, graphics->color);

        if (!button->Enabled)
        {
            graphics->color = WidgetBehavior::Tinted(button->baseColor, button->DisabledTint);
            // The hover flag keeps its value here: a button disabled and re-enabled under the
            // cursor does not replay its hover sound.
            continue;
        }

        const bool inside = WidgetBehavior::Contains(*transform, cursor);
        const bool entered = WidgetBehavior::UpdateHover(button->hovered, inside);
        if (!inside)
        {
            graphics->color = button->baseColor;
            continue;
        }
        if (entered && !button->hoverSFX.empty())
            UISounds::PlaySound(button->hoverSFX);
        // Tints start from the base colour, not the current one, so they don't build up: a 0.9
        // tint stays 0.9 next frame instead of 0.81.
        graphics->color = WidgetBehavior::Tinted(button->baseColor, held ? button->PressedTint : button->HoverTint);
        if (!released)
            continue;

        // The script may add or remove components: nothing of this button is read after the call.
        const std::string clickSFX = button->clickSFX;
        // The call comes first, so a script that raises an error gets no click sound.
        if (CallTarget(button->TargetEntity, button->TargetFunction) && !clickSFX.empty())
            UISounds::PlaySound(clickSFX);
    }
}
