#pragma once

namespace Registration
{
    // Runs every registration body once, in the engine's fixed order (children lists and
    // component-type order depend on it). Run by Program::Prepare before the entry's first step;
    // later calls do nothing.
    void RegisterAllTypes();
}
