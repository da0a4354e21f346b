#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The program's loaders of outside files, fed one input each, as the game would meet that input.
// The fuzz targets call these; the regression test replays the kept crash inputs
// (tests/fuzz-inputs/<target name>/) through the same functions. Each works in the current folder
// and the per-user folders, and never throws.
namespace FuzzEntries
{
    using Entry = void (*)(const std::uint8_t* data, std::size_t size);
    struct Target
    {
        const char* name; // the fuzz target's and the input folder's name
        Entry entry;
    };
    // Every entry, by target name.
    const std::vector<Target>& Targets();

    // The reflected JSON form (scenes, archetypes and any other asset document) through the asset manager.
    void ReflectedJson(const std::uint8_t* data, std::size_t size);
    // A global "save.json", read, used and written back.
    void SaveDocument(const std::uint8_t* data, std::size_t size);
    // "Database.json", read with a scan of the content folders.
    void AssetDatabase(const std::uint8_t* data, std::size_t size);
    // A ".lua" script file: its annotations, its class table and the script asset built from it.
    void ScriptSource(const std::uint8_t* data, std::size_t size);
    // The JSON form of script data.
    void ScriptData(const std::uint8_t* data, std::size_t size);
    // "palette.pal".
    void Palette(const std::uint8_t* data, std::size_t size);
    // An image file named by a texture asset (decoded; no GL context here, so never uploaded).
    void Image(const std::uint8_t* data, std::size_t size);
    // A TrueType font baked into the text system's glyph atlas (no GL context here, so never uploaded).
    void Font(const std::uint8_t* data, std::size_t size);
    // A Lua chunk run with the whole Lua API registered.
    void LuaChunk(const std::uint8_t* data, std::size_t size);
    // A behaviour-tree asset: loaded, prepared, numbered as the tree editor does, run a few
    // frames, and edited by removing nodes.
    void BehaviorTree(const std::uint8_t* data, std::size_t size);
    // The nav meshes of a scene document (or one nav-mesh component): read, their closest nodes
    // to a few places, and path searches over them.
    void NavMesh(const std::uint8_t* data, std::size_t size);

    // For a fuzzing process: per-user folders and a working folder of its own (removed at exit),
    // and the program's preparation. A test process has its own.
    void PrepareProcess();
    // Ends what the entries started (the asset manager, the Lua state), so nothing is left to leak.
    void Finish();

    namespace Detail
    {
        // Writes the input to the file (relative to the working folder), creating its folders.
        void WriteInput(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size);
        // The asset manager, started once (its start-up scans the working folder).
        void EnsureAssets();
        // The Lua state with the whole API, started once, without the functions that reach outside
        // the process (files, programs, exit), with a memory ceiling and a short time limit.
        void EnsureLua();
    }
}
