#pragma once
#include "engine/System.h"

namespace ECS
{
    struct Slider;
}

// Each frame: keeps every slider's handle position and value in step (a value set by a script
// moves the handle; dragging the handle sets the value), tints the handle and plays its sounds.
class SliderSystem : public SystemSingleton<SliderSystem>
{
public:
    SliderSystem() : SystemSingleton("Slider System") {}
    bool Startup() override { return true; }
    void Shutdown() override {}
    void Update() override;

    // The handle's x for a value. With equal value limits every value maps to the minimum position.
    static float PositionOf(const ECS::Slider& slider, float value);
    // The value for a handle x. With equal position limits every x maps to the minimum value.
    static float ValueAt(const ECS::Slider& slider, float x);
};
