#include <string>

#include "engine/Engine.h"
#include "engine/WindowSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// The namespace `Engine`: quitting, the cursor, the resolution and full screen.
namespace
{
    void SetResolution(int width, int height)
    {
        // X answers a window size below 1 x 1 with an error that ends the process: such a size
        // never reaches the window.
        if (luabridge::Expect(width > 0 && height > 0, "Engine.SetResolution: width and height must be positive, got " +
                                                           std::to_string(width) + " x " + std::to_string(height)))
            Engine::SetResolution(width, height);
    }
} // namespace

void ScriptingSystem::InitAPI_Engine()
{
    luabridge::GetGlobalNamespace(luaState)
        .BeginNamespace("Engine")
        .AddFunction("Quit", &Engine::Quit)
        .AddConstant("IsDebugBuild", 0)
        .AddConstant("IsTestBuild", 1)
        .AddFunction("ShowCursor", &Engine::ShowCursor)
        .AddFunction("HideCursor", &Engine::HideCursor)
        .AddProperty("IsCursorShown", &Engine::IsCursorShown)
        .AddFunction("SetResolution", &SetResolution)
        .AddFunction("GetResolution", &Engine::GetResolution)
        .AddFunction("EnableFullscreen", &Engine::EnableFullscreen)
        .AddFunction("DisableFullscreen", &Engine::DisableFullscreen)
        .AddFunction("isFullscreen", &Engine::IsFullscreen)
        .EndNamespace();
}
