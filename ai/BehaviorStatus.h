#pragma once
#include <cstdint>

// What a node's Tick reports and what its parent's finished-callback receives. A Lua logic node
// may return other integers; they are carried through unchanged (anything but Running ends a node).
enum class BehaviorStatus : std::int32_t
{
    Failure = 0,
    Running = 1,
    Success = 2,
};
