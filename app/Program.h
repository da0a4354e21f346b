#pragma once

// What the program puts together before any system starts. Each step runs once; the entry, the
// test mains and the benchmarks call them in this order.
namespace Program
{
    // Every type's registration in its fixed order, the fixed component ids, and the hooks and
    // loaders through which the lower layers reach the subsystems above them.
    void Prepare();

    // Asks for every component type that exists, so that their records are in the registry
    // before any system starts.
    void FixComponentIds();

    // Connects each lower layer's hooks to the subsystem that answers them: the asset loaders,
    // the Lua API's steps, the window's pause call and output size, the start of an instantiated
    // entity's script, and the scripts that collisions and triggers call.
    void ConnectSubsystems();
}
