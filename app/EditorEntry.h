#pragma once

namespace EditorEntry
{
    // The editor program: the engine's systems with the editor host in place of the debug system,
    // started and run until its window closes. No scene is switched in: the editor's windows load
    // what they show.
    int Main();
}
