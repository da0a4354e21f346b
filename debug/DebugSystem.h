#pragma once
#include <memory>
#include <vector>

#include "engine/Profiler.h"
#include "engine/System.h"

class CommandLine;
class DebugTab;
struct ImGuiContext;
struct ImDrawList;
namespace ECS
{
    struct Collider;
    struct Transform;
}

// The debug tools' system, the last of the engine's list: it owns the running game's Dear ImGui
// context, runs "config.cfg" at start-up and, in every frame, draws one ImGui frame over the
// finished game picture: by the mode nothing, the console or the window "Debug" with its tabs,
// and in every mode the tabs' overlays. The grave-accent key cycles the modes.
// The profiler it carries is the core's.
class DebugSystem : public SystemSingleton<DebugSystem>, public Profiler
{
public:
    enum Mode : int
    {
        Hidden = 0,
        Console = 1,
        Window = 2,
    };

    // The state the frame is drawn from.
    struct Impl
    {
        Impl();
        ~Impl();

        // Creates the context and its back ends on the window, runs "config.cfg", creates the tabs.
        bool Init();
        // One ImGui frame: back ends, the frame's contents, render.
        void Update();
        // Everything between ImGui's new frame and render, in the current context: the mode key
        // (each press of the grave accent, never a repeat, advances 0 -> 1 -> 2 -> 0; its
        // character types nothing), the console or the window "Debug", the overlays. An exception
        // thrown by a window is logged and the frame's open windows are closed, so the frame still
        // ends balanced.
        void DrawFrame();

        int mode = Hidden;
        ImGuiContext* context = nullptr;
        std::vector<std::shared_ptr<DebugTab>> tabs;
        std::unique_ptr<CommandLine> console;
        bool backends = false;
    };

    // The window "Debug" at its first opening.
    static constexpr float DebugWindowWidth = 700.0f;
    static constexpr float DebugWindowHeight = 600.0f;

    DebugSystem() : SystemSingleton("Debug") {}
    bool Startup() override;
    void Update() override;
    void Shutdown() override;

    // Whether this system created the ImGui context because none was current at its start-up.
    static bool OwnsImGuiContext();
    static void SetOwnsImGuiContext(bool owns);

    // The profiler's records as a table (fastest, slowest, mean, latest), timed as "Self".
    static void DrawFunctionProfiler();
    // Draws one collider's shape into the draw list: a circle, the point marker, or the filled
    // polygon of its world vertices (a line draws nothing). Null inputs draw nothing.
    static void DrawColliderShape(ECS::Collider* collider, ECS::Transform* transform, ImDrawList* drawList,
                                  unsigned int colour);

    std::shared_ptr<Impl> impl;
};
