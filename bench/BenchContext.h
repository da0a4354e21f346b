#pragma once
#include <filesystem>

struct GLFWwindow;

// What every drawing benchmark sets up first: the shipped content to copy, and a window with an
// OpenGL 4.5 core context.

// The shipped Content folder: MARROWFEN_SOURCE_DIR from the environment, else the source tree this
// benchmark was built from; empty when neither holds `probe` (a path under Content).
std::filesystem::path FindSourceContent(const std::filesystem::path& probe);

// A 1920 x 1080 window, hidden unless asked, its OpenGL 4.5 core context current on this thread,
// glad loaded and no wait for the vertical blank. Null when GLFW cannot start (no display) or the
// context cannot be made.
GLFWwindow* OpenBenchWindow(const char* title, bool visible = false);
