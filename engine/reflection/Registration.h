#pragma once

namespace Reflection
{
    // Runs every registration body once, in the engine's fixed order (children lists and
    // component-type order depend on it). Called before the entry's first step and by the test main;
    // later calls do nothing.
    void RegisterAllTypes();
}
