#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/widgets/Button.h"
#include "graphics/widgets/ButtonSystem.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "support/ActiveWorld.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"
#include "unit/scripting/ScriptFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace ButtonSystemTestsLocal
{
    const glm::vec4 Base(0.8f, 0.6f, 0.4f, 1.0f);

    EntityID MakeButton(glm::vec2 position, glm::vec2 halfSize, float rotation = 0.0f)
    {
        EntityManager& world = EntityManager::Active();
        const EntityID id = world.CreateEntity();
        auto* t = EntityManager::AddComponent<ECS::Transform>(world, id);
        t->position = glm::vec3(position, 0.0f);
        t->scale = halfSize;
        t->rotation = rotation;
        EntityManager::AddComponent<ECS::Graphics>(world, id)->color = Base;
        EntityManager::AddComponent<ECS::Button>(world, id);
        TransformSystem::Get().Update();
        return id;
    }

    ECS::Button& ButtonOf(EntityID id) { return *EntityGetComponent<ECS::Button>(EntityManager::Active(), id); }
    glm::vec4 ColorOf(EntityID id) { return EntityGetComponent<ECS::Graphics>(EntityManager::Active(), id)->color; }

    class ButtonSystemTest : public ActiveWorldTest
    {
    protected:
        // One frame of the button system with the cursor at a user-interface point.
        void FrameAt(glm::vec2 ui)
        {
            input.MoveTo(ui);
            ButtonSystem::Get().Update();
            input.EndFrame();
        }

        TestSupport::WidgetInput input;
    };
}
using namespace ButtonSystemTestsLocal;

TEST_F(ButtonSystemTest, TheRectangleIsPositionPlusMinusScaleInInterfaceCoordinatesEdgesIncluded)
{
    struct Case
    {
        glm::vec2 position, halfSize;
        float rotation;
        glm::vec2 cursor;
        bool inside;
    };
    const Case cases[] = {
        // Centred, half size (0.5, 0.25): 25 % to 75 % of the width, 37.5 % to 62.5 % of the height.
        {{0, 0}, {0.5f, 0.25f}, 0, {0, 0}, true},
        {{0, 0}, {0.5f, 0.25f}, 0, {-0.5f, -0.25f}, true}, // corner, exactly on both edges
        {{0, 0}, {0.5f, 0.25f}, 0, {0.5f, 0.25f}, true},
        {{0, 0}, {0.5f, 0.25f}, 0, {-0.52f, 0}, false},
        {{0, 0}, {0.5f, 0.25f}, 0, {0.52f, 0}, false},
        {{0, 0}, {0.5f, 0.25f}, 0, {0, -0.27f}, false},
        {{0, 0}, {0.5f, 0.25f}, 0, {0, 0.27f}, false},
        // Rotation does not turn the rectangle: (0.45, 0.2) stays inside, (0, 0.4) outside.
        {{0, 0}, {0.5f, 0.25f}, 45, {0.45f, 0.2f}, true},
        {{0, 0}, {0.5f, 0.25f}, 45, {0, 0.4f}, false},
        // y grows downward: a button at y = 0.5 lies in the lower half of the window.
        {{0, 0.5f}, {1, 0.25f}, 0, {0, 0.6f}, true},
        {{0, 0.5f}, {1, 0.25f}, 0, {0, -0.6f}, false},
    };
    for (const Case& c : cases)
    {
        Clear();
        const EntityID id = MakeButton(c.position, c.halfSize, c.rotation);
        FrameAt(c.cursor);
        EXPECT_EQ(ButtonOf(id).hovered, c.inside) << c.cursor.x << ", " << c.cursor.y << " rotation " << c.rotation;
    }
}

TEST_F(ButtonSystemTest, TintsMultiplyTheCapturedBaseColourEveryFrame)
{
    const EntityID id = MakeButton({0, 0}, {0.5f, 0.5f});
    ECS::Button& b = ButtonOf(id);
    b.HoverTint = {0.5f, 0.5f, 0.5f, 1};
    b.PressedTint = {0.25f, 0.25f, 0.25f, 1};
    b.DisabledTint = {1, 0, 0, 0.5f};

    FrameAt({0.9f, 0.9f});
    EXPECT_EQ(ColorOf(id), Base);
    // A script's change of the sprite colour does not last: the base colour was taken once.
    EntityGetComponent<ECS::Graphics>(world, id)->color = glm::vec4(0, 1, 0, 1);
    FrameAt({0, 0});
    EXPECT_EQ(ColorOf(id), Base * b.HoverTint);
    input.Press();
    FrameAt({0, 0});
    EXPECT_EQ(ColorOf(id), Base * b.PressedTint);
    FrameAt({0.1f, 0}); // still held
    EXPECT_EQ(ColorOf(id), Base * b.PressedTint);
    input.Release(); // the frame of the click shows the hover look
    FrameAt({0.1f, 0});
    EXPECT_EQ(ColorOf(id), Base * b.HoverTint);
    b.Enabled = false;
    FrameAt({0, 0});
    EXPECT_EQ(ColorOf(id), Base * b.DisabledTint);
    // A copy carries the captured base colour along.
    ECS::Button copy = b;
    EXPECT_TRUE(copy.captured);
    EXPECT_EQ(copy.baseColor, Base);
}

TEST_F(ButtonSystemTest, TheHoverSoundPlaysOnceOnEachEntry)
{
    const EntityID id = MakeButton({0, 0}, {0.5f, 0.5f});
    FrameAt({0, 0});
    FrameAt({0.1f, 0.1f});
    EXPECT_THAT(input.sounds, ElementsAre("play Button_Hover"));
    FrameAt({0.9f, 0.9f});
    FrameAt({0, 0});
    EXPECT_THAT(input.sounds, ElementsAre("play Button_Hover", "play Button_Hover"));

    // Disabled while hovered and enabled again with the cursor still inside: no new entry.
    ButtonOf(id).Enabled = false;
    FrameAt({0.9f, 0.9f});
    FrameAt({0, 0});
    ButtonOf(id).Enabled = true;
    FrameAt({0, 0});
    EXPECT_EQ(input.sounds.size(), 2u);

    // An empty sound name is not played.
    ButtonOf(id).hoverSFX.clear();
    FrameAt({0.9f, 0.9f});
    FrameAt({0, 0});
    EXPECT_EQ(input.sounds.size(), 2u);
}

TEST_F(ButtonSystemTest, AClickIsAReleaseInsideWhereverThePressBegan)
{
    const EntityID id = MakeButton({0, 0}, {0.5f, 0.5f});
    ButtonOf(id).hoverSFX.clear();

    input.Press();
    FrameAt({0.9f, 0.9f}); // pressed outside
    FrameAt({0, 0});       // moved inside, still held: no click
    EXPECT_THAT(input.sounds, IsEmpty());
    input.Release();
    FrameAt({0, 0});
    EXPECT_THAT(input.sounds, ElementsAre("play Button_Click"));

    // Pressed inside, released outside: no click.
    input.Press();
    FrameAt({0, 0});
    input.Release();
    FrameAt({0.9f, 0.9f});
    EXPECT_EQ(input.sounds.size(), 1u);

    // A disabled button does not click.
    ButtonOf(id).Enabled = false;
    input.Release();
    FrameAt({0, 0});
    EXPECT_EQ(input.sounds.size(), 1u);
}

namespace ScriptTests
{
    namespace ButtonSystemTestsLocal
    {
        class ButtonTargetTest : public ScriptFixture
        {
        protected:
            TestSupport::WidgetInput input;
        };

        const char* Clicked = R"(---@class Clicked : Script
Clicked = { label = "" }
function Clicked:onStart() end
function Clicked:onClick() table.insert(Globals.calls, self.label .. " clicked") end
function Clicked:onBroken() error("no such door", 0) end
)";
    }
    using namespace ButtonSystemTestsLocal;

    TEST_F(ButtonTargetTest, AClickCallsTheTargetFunctionOfTheFirstEntityOfThatName)
    {
        WriteScript("Clicked", Clicked);
        Start();
        const EntityID first = AddScripted("Door", "Clicked");
        const EntityID second = AddScripted("Door", "Clicked");
        ScriptingSystem::Get().PreUpdate(); // starts the scripts
        Run("Globals.calls = {}");
        ScriptOf(first)->Data.table.Set("label", std::string("first"));
        ScriptOf(second)->Data.table.Set("label", std::string("second"));

        const EntityID button = MakeButton({0, 0}, {0.5f, 0.5f});
        ButtonOf(button).TargetEntity = "Door";
        ButtonOf(button).TargetFunction = "onClick";
        ButtonOf(button).hoverSFX.clear();
        input.MoveTo({0, 0});
        input.Release();
        ButtonSystem::Get().Update();
        EXPECT_THAT(Calls(), ElementsAre("first clicked"));
        EXPECT_THAT(input.sounds, ElementsAre("play Button_Click"));

        // No entity of that name, or one without a function of that name: nothing is called,
        // the click still sounds.
        for (const char* target : {"Nobody", "Door"})
        {
            ButtonOf(button).TargetEntity = target;
            ButtonOf(button).TargetFunction = "onMissing";
            ButtonSystem::Get().Update();
        }
        EXPECT_THAT(Calls(), ElementsAre("first clicked"));
        EXPECT_EQ(input.sounds.size(), 3u);
    }

    TEST_F(ButtonTargetTest, ALuaErrorInTheTargetIsLoggedAndTheOtherButtonsStillRun)
    {
        WriteScript("Clicked", Clicked);
        Start();
        AddScripted("Door", "Clicked");
        ScriptingSystem::Get().PreUpdate();
        Run("Globals.calls = {}");

        const EntityID broken = MakeButton({0, 0}, {0.5f, 0.5f});
        ButtonOf(broken).TargetEntity = "Door";
        ButtonOf(broken).TargetFunction = "onBroken";
        const EntityID working = MakeButton({0, 0}, {0.5f, 0.5f});
        ButtonOf(working).TargetEntity = "Door";
        ButtonOf(working).TargetFunction = "onClick";
        for (EntityID id : {broken, working})
            ButtonOf(id).hoverSFX.clear();

        TestSupport::LogCapture log;
        input.MoveTo({0, 0});
        input.Release();
        EXPECT_NO_THROW(ButtonSystem::Get().Update());
        EXPECT_THAT(log.Texts(), ElementsAre("[Error]: Lua Error: onBroken no such door "));
        EXPECT_THAT(Calls(), ElementsAre(" clicked"));
        // The failed click makes no sound; the working one does.
        EXPECT_THAT(input.sounds, ElementsAre("play Button_Click"));
    }
}
