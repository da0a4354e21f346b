#pragma once
#include "engine/System.h"

// Each frame: tints every button's sprite for the hover, pressed and disabled looks, plays its
// sounds, and on a click (the left button released over it) calls its target script function.
class ButtonSystem : public SystemSingleton<ButtonSystem>
{
public:
    ButtonSystem() : SystemSingleton("Button System") {}
    bool Startup() override { return true; }
    void Shutdown() override {}
    void Update() override;
};
