#pragma once
#include <string>

#include "engine/ecs/Component.h"

namespace ECS
{
    // A sphere around its entity that adds reverb near the listener: a named standard preset,
    // or (for any other preset text) the twelve values below.
    struct ReverbZone : Component
    {
        float radius = 0.0f; // world units
        float intensity = 0.0f;
        std::string preset;
        float decayTime = 0.0f;         // milliseconds
        float earlyDelay = 0.0f;        // milliseconds
        float lateDelay = 0.0f;         // milliseconds
        float hfReference = 0.0f;       // hertz
        float hfDecayRatio = 0.0f;      // percent
        float diffusion = 0.0f;         // percent
        float density = 0.0f;           // percent
        float lowShelfFrequency = 0.0f; // hertz
        float lowShelfGain = 0.0f;      // decibels
        float highCut = 0.0f;           // hertz
        float earlyLateMix = 0.0f;      // percent
        float wetLevel = 0.0f;          // decibels

        static void RegisterType();
    };
} // namespace ECS

REFLECT_TYPE_NAME(struct, ECS::ReverbZone)
