#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Script;

// Brings the script data saved in scenes, archetypes and script-component assets in line with the
// current ".lua" files: run once at start-up (RefreshScriptAssets writes and reloads them all at once).
namespace ScriptReload
{
    // True when no script had changed (nothing was refreshed).
    bool ReloadModifiedScripts();
    std::vector<Script*> GetModifiedScripts();
    void RefreshScriptAssetsAtStartup();
    void RefreshScriptAssets();

    // The last write time of a script file (a stored path) in file-time ticks: 100 ns since
    // 1601-01-01 UTC. Empty, with the error logged, when it cannot be read.
    std::optional<std::int64_t> FileWriteTime(const std::string& path);
    // The current time in the same ticks.
    std::int64_t Now();
}
