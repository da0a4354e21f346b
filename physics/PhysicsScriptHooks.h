#pragma once

// Fills the physics seam with calls into the script runtime: `onCollision` and trigger functions
// reach the scripts, and a failing script is reported without stopping the step. The program
// installs them once at start-up; they read the current Lua state at each call.
void InstallPhysicsScriptHooks();
