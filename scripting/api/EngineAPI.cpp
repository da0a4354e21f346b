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
        // Zero passes through to the window as asked; a negative size has no meaning for it.
        if (luabridge::Expect(width >= 0 && height >= 0, "Engine.SetResolution: width and height must not be "
                                                         "negative, got " +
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
