#pragma once
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "debug/DebugTab.h"
#include "engine/DebugShapes.h"

class EntityManager;
struct ImDrawList;

// The first tab of the window "Debug": the switches and colours of the visual overlays, and in its
// overlay (drawn in every debug mode) what they draw over the game picture: collider shapes,
// physics velocities, entity ids and names, the debug shapes that engine code queues
// (DebugShapes(), counted down only while shown), nav meshes, move-to paths and sight cones.
class VisualsTab : public DebugTab
{
public:
    const char* GetName() const override { return "Visuals"; }
    void DrawOverlay() override;
    void DrawTab() override;

    // Queues a copy on the engine's debug-shape queue (duplicates and a full queue drop it).
    static void AddDebugShape(const DebugShape& shape);

    // The overlays of the switches that are on, in their fixed order, into the draw list.
    void DrawOverlays(EntityManager& world, ImDrawList* drawList, float elapsed);

    bool drawCollisionShapes = false;
    bool drawDebugShapes = false;
    bool drawVelocities = false;
    bool drawIds = false;
    bool drawNames = false;
    bool drawNavMeshes = false;
    bool drawPaths = false;
    bool drawPerception = false;
};

// Overlay settings for the run (not saved), shared with the collider drawing.
struct VisualSettings
{
    glm::vec4 colliderColor{0.05f, 1.0f, 0.4f, 0.5f};
    glm::vec4 velocityColor{0.9f, 0.2f, 0.2f, 0.8f};
    glm::vec4 idColor{0.8f, 0.9f, 0.8f, 0.8f};
    glm::vec4 nameColor{1.0f, 1.0f, 1.0f, 0.8f};
    float pointSize = 10.0f;
};

VisualSettings& Visuals();
