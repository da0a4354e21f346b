#pragma once
#include <string>
#include <vector>

#include "debug/DebugTab.h"
#include "engine/ecs/EntityID.h"

class EntityManager;

// The active world's entities in an order the user may change by dragging rows, each with its
// components shown in the property inspector. The order lasts until the current scene changes.
class EntityTab : public DebugTab
{
public:
    const char* GetName() const override { return "Entity"; }
    void DrawTab() override;

    // Forgets the order when the scene changed; unless a row is being dragged, keeps the shown
    // order, appends new entities and drops destroyed ones.
    void Refresh(EntityManager& world, const std::string& currentScene);

    // A row's label: the entity's name, or for an empty name "unnamed entity " followed by the
    // count of unnamed rows before it in this frame (nothing for the first). Counts the unnamed.
    static std::string RowName(const std::string& name, int& unnamedCount);

    std::vector<EntityID> shown;
    std::vector<EntityID> live;
    bool dragging = false;
    std::string scene;
};
