#pragma once
#include <filesystem>
#include <string>

#include "assets/Texture.h"

struct GLFWwindow;
struct Shader;

// One shown 1920 x 1080 window and one started renderer with the shipped content, in a throw-away
// working folder, shared by every benchmark that draws (one GL context and one asset manager per
// process). A set-up that fails leaves no folder behind and says why in `failure`.
struct BenchRenderer
{
    BenchRenderer();
    ~BenchRenderer();
    BenchRenderer(const BenchRenderer&) = delete;
    BenchRenderer& operator=(const BenchRenderer&) = delete;

    bool Ready() const { return failure.empty(); }
    // Works in its folder again, with its per-user folders and the index of its content, when
    // another benchmark has worked in a folder of its own since.
    void Enter();
    // Swaps the window's buffers and waits for the GPU.
    void Present();
    // Destroys every entity of the active world.
    void ClearWorld();
    // Random sprites over the view (a third per world layer) and random lights, in the active world.
    void Populate(int sprites, int lights);
    // The shipped MainScene in the active world, as the game applies it (no system runs on it).
    bool LoadMainScene();

    GLFWwindow* window = nullptr;
    std::filesystem::path work, previous;
    Texture white; // 1 x 1, light grey
    Shader* sprite = nullptr;
    std::string failure;

private:
    std::string SetUp();
    void RemoveWorkingFolder();
};

// The process's renderer, made on first use, its folder the working folder.
BenchRenderer& TheRenderer();

// Lua running while it lives, as in the game, which starts it before any scene: without it each script a
// scene names would be looked at again at every load as a file that does not read. Started (and ended)
// here only when nothing else has started it.
class BenchLua
{
public:
    BenchLua();
    ~BenchLua();
    BenchLua(const BenchLua&) = delete;
    BenchLua& operator=(const BenchLua&) = delete;

    bool Ready() const { return ready; }

private:
    bool own = false;
    bool ready = false;
};
