#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "debug/DebugTab.h"
#include "engine/DebugShapes.h"

// The first tab of the window "Debug": the switches of the visual overlays and, in its overlay,
// what they draw over the game picture in every debug mode. So far it draws the debug shapes
// that engine code queues (DebugShapes()), in the collider colour, and counts them down.
class VisualsTab : public DebugTab
{
public:
    const char* GetName() const override { return "Visuals"; }
    void DrawOverlay() override;
    void DrawTab() override;

    // Queues a copy on the engine's debug-shape queue (duplicates and a full queue drop it).
    static void AddDebugShape(const DebugShape& shape);

    bool drawDebugShapes = false;
};

// Overlay settings for the run, shared with the collider drawing.
struct VisualSettings
{
    glm::vec4 colliderColor{0.05f, 1.0f, 0.4f, 0.5f};
    float pointSize = 10.0f;
};

VisualSettings& Visuals();
