#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "engine/TransformSystem.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/Transform.h"
#include "graphics/render/Graphics.h"
#include "graphics/widgets/Slider.h"
#include "graphics/widgets/SliderSystem.h"
#include "support/ActiveWorld.h"
#include "support/WidgetInput.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace SliderSystemTestsLocal
{
    const glm::vec4 HandleColor(0.8f, 0.6f, 0.4f, 1.0f);

    class SliderSystemTest : public ActiveWorldTest
    {
    protected:
        // A handle of half size 0.1 at the middle of a track from -1 to 1, value 0.5 of [0, 1].
        void SetUp() override
        {
            ActiveWorldTest::SetUp();
            handle = world.CreateEntity();
            EntityManager::AddComponent<ECS::Transform>(world, handle)->scale = glm::vec2(0.1f);
            EntityManager::AddComponent<ECS::Graphics>(world, handle)->color = HandleColor;
            EntityManager::AddComponent<ECS::Slider>(world, handle)->CurrentValue = 0.5f;
            TransformSystem::Get().Update();
            FrameAt({0.9f, 0.9f});
            input.sounds.clear();
        }

        // One frame: sliders, then the transforms (the hit test reads last frame's globals).
        void Frame()
        {
            SliderSystem::Get().Update();
            TransformSystem::Get().Update();
            input.EndFrame();
        }
        void FrameAt(glm::vec2 ui)
        {
            input.MoveTo(ui);
            Frame();
        }

        ECS::Slider& S() { return *EntityGetComponent<ECS::Slider>(world, handle); }
        float HandleX() { return EntityGetComponent<ECS::Transform>(world, handle)->position.x; }
        glm::vec4 Color() { return EntityGetComponent<ECS::Graphics>(world, handle)->color; }

        TestSupport::WidgetInput input;
        EntityID handle;
    };
}
using namespace SliderSystemTestsLocal;

TEST_F(SliderSystemTest, AValueSetFromOutsideIsClampedRoundedAndMovesTheHandle)
{
    struct Case
    {
        float value;
        float min, max;
        bool whole;
        float expectedValue, expectedX;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {2.0f, 0, 1, false, 1.0f, 1.0f},
        {0.25f, 0, 1, false, 0.25f, -0.5f},
        {-3.0f, 0, 1, false, 0.0f, -1.0f},
        {nan, 0, 1, false, 0.0f, -1.0f}, // a NaN becomes the minimum
        {2.5f, 0, 10, true, 3.0f, -0.4f}, // halves round away from zero
        {-2.5f, -10, 10, true, -3.0f, -0.3f},
        {12.4f, 0, 10, true, 10.0f, 1.0f},
        {5.0f, 4, 4, false, 4.0f, -1.0f}, // equal limits: a finite position
    };
    for (const Case& c : cases)
    {
        S().MinimumValue = c.min;
        S().MaximumValue = c.max;
        S().WholeNumbers = c.whole;
        S().CurrentValue = c.value;
        Frame();
        EXPECT_FLOAT_EQ(S().CurrentValue, c.expectedValue) << c.value;
        EXPECT_NEAR(HandleX(), c.expectedX, 1e-6f) << c.value;
        EXPECT_FLOAT_EQ(S().previousValue, c.expectedValue);
    }
}

TEST_F(SliderSystemTest, AnUnchangedValueIsNotClampedAgainWhenTheLimitsChange)
{
    S().MaximumValue = 10.0f;
    S().CurrentValue = 8.0f;
    Frame();
    S().MaximumValue = 1.0f;
    Frame();
    EXPECT_FLOAT_EQ(S().CurrentValue, 8.0f);
}

TEST_F(SliderSystemTest, DraggingFollowsTheCursorWithinTheTrackAndSetsTheValue)
{
    struct Case
    {
        bool whole;
        float cursorU;
        float expectedValue, expectedX;
    };
    const Case cases[] = {
        {false, 0.03f, 5.15f, 0.03f},
        {true, 0.03f, 5.0f, 0.0f}, // round(5.15): the handle jumps to the whole value
        {false, 3.0f, 10.0f, 1.0f},  // clamped to the track
        {false, -3.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        S().MaximumValue = 10.0f;
        S().WholeNumbers = c.whole;
        S().CurrentValue = 5.0f;
        FrameAt({0.0f, 0.0f}); // handle at x = 0
        input.Press();
        FrameAt({0.0f, 0.0f});
        FrameAt({c.cursorU, 0.5f}); // off the handle and off the track: the drag goes on
        EXPECT_NEAR(S().CurrentValue, c.expectedValue, 1e-4f) << c.cursorU << " whole " << c.whole;
        EXPECT_NEAR(HandleX(), c.expectedX, 1e-6f) << c.cursorU << " whole " << c.whole;
        input.Release();
        FrameAt({c.cursorU, 0.5f});
    }
}

TEST_F(SliderSystemTest, ADragStartsOnlyInsideAndEndsWithAReleaseAnywhere)
{
    // A press outside the handle drags nothing.
    input.Press();
    FrameAt({0.5f, 0.0f});
    FrameAt({0.7f, 0.0f});
    EXPECT_FALSE(S().dragging);
    EXPECT_FLOAT_EQ(S().CurrentValue, 0.5f);
    input.Release();
    FrameAt({0.7f, 0.0f});

    input.Press();
    FrameAt({0.05f, 0.05f});
    EXPECT_TRUE(S().dragging);
    FrameAt({0.6f, 0.9f});
    EXPECT_EQ(Color(), HandleColor * S().PressedTint); // pressed look even off the handle
    input.Release();
    FrameAt({0.6f, 0.9f}); // released outside the handle
    EXPECT_FALSE(S().dragging);
    EXPECT_EQ(Color(), HandleColor);
    FrameAt({-0.6f, 0.9f});
    EXPECT_FLOAT_EQ(HandleX(), 0.6f);
    EXPECT_FLOAT_EQ(S().CurrentValue, 0.8f);
}

TEST_F(SliderSystemTest, HoverAndDragStartPlayTheirSoundsAtFullVolume)
{
    FrameAt({0.0f, 0.0f});
    FrameAt({0.05f, 0.0f});
    EXPECT_THAT(input.sounds, ElementsAre("play Button_Hover", "volume Button_Hover 1"));
    EXPECT_EQ(Color(), HandleColor * S().HoverTint);
    input.sounds.clear();
    input.Press();
    FrameAt({0.05f, 0.0f});
    FrameAt({0.05f, 0.0f});
    EXPECT_THAT(input.sounds, ElementsAre("play Button_Click", "volume Button_Click 1"));
    input.Release();
    FrameAt({0.9f, 0.9f});
    input.sounds.clear();
    FrameAt({0.9f, 0.9f});
    EXPECT_THAT(input.sounds, IsEmpty());
}

// A slow drag over a whole-number slider: the handle snaps from value to value and is hit-tested
// where it stood last frame, so the cursor keeps leaving and re-entering it. The hover sound is for
// the cursor coming to the handle, once per entry, never while the handle is held.
TEST_F(SliderSystemTest, NoHoverSoundPlaysWhileTheHandleIsHeld)
{
    S().MaximumValue = 10.0f;
    S().WholeNumbers = true;
    S().CurrentValue = 5.0f;
    FrameAt({0.0f, 0.0f}); // the cursor comes to the handle at x = 0
    input.Press();
    FrameAt({0.0f, 0.0f});
    ASSERT_TRUE(S().dragging);
    EXPECT_THAT(input.sounds, ElementsAre("play Button_Hover", "volume Button_Hover 1", "play Button_Click",
                                          "volume Button_Click 1"));
    input.sounds.clear();

    int offTheHandle = 0; // frames whose cursor missed the handle's last position
    for (float u = 0.0f; u <= 0.9f; u += 0.03f)
    {
        const auto* transform = EntityGetComponent<ECS::Transform>(world, handle);
        offTheHandle += std::fabs(u - transform->globalPosition.x) > transform->globalScale.x;
        FrameAt({u, 0.0f});
    }
    ASSERT_GT(offTheHandle, 0) << "the drag never left the handle: it tests nothing";
    EXPECT_THAT(input.sounds, IsEmpty());
    EXPECT_FLOAT_EQ(S().CurrentValue, 9.0f);

    // Let go on the handle: no new entry. Away and back: one.
    FrameAt({0.8f, 0.0f});
    input.Release();
    FrameAt({0.8f, 0.0f});
    FrameAt({0.8f, 0.0f});
    EXPECT_THAT(input.sounds, IsEmpty());
    FrameAt({0.8f, 0.9f});
    FrameAt({0.8f, 0.0f});
    EXPECT_THAT(input.sounds, ElementsAre("play Button_Hover", "volume Button_Hover 1"));
}
