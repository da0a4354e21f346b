#pragma once
#include "engine/System.h"

struct Script;

// Ticks the tree of every behaviour component of the active world once per frame (Update), after
// the scripts' onUpdate and before the transforms are recomputed. Owns the three behaviour
// scripts whose global tables the nodes name. One failing tree is logged and skipped; the others
// and the rest of the frame go on.
class BehaviorSystem : public SystemSingleton<BehaviorSystem>
{
public:
    BehaviorSystem();

    // Loads "LogicNodes.lua", "BehaviorConditions.lua" and "BehaviorServices.lua"; a missing one
    // leaves its pointer null (the asset manager has warned) and Startup still succeeds.
    bool Startup() override;
    void Update() override;
    // Lets every node of every component's tree release what it holds, then waits for every path
    // search still running (also those of trees that left with an earlier scene).
    void Shutdown() override;

    Script* LogicNodesScript = nullptr;
    Script* ConditionsScript = nullptr;
    Script* ServicesScript = nullptr;
};
