#pragma once

// Installs the scripting runtime's side of the physics seam: `onCollision` and trigger
// functions reach the scripts, and a failing script is reported without stopping the step.
void InstallPhysicsScriptHooks();
