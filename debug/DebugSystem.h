#pragma once
#include "engine/Profiler.h"

// The debug tools' home. The profiler it hosts is the core's; the overlay and console join it as
// a system of the engine's list.
class DebugSystem : public Profiler
{
};
