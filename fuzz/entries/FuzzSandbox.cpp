/*
 * Holds the process-wide state behind the fuzz entries: a temporary folder, the started asset
 * manager and a restricted Lua state. PrepareProcess comes first in a fuzzing process, as it
 * points the per-user folders and the working folder at the temporary one. The entries then call
 * EnsureAssets and EnsureLua, which start each system on first use and record that they did.
 * Finish reads those records to shut down just what was started, and clears them so that a later
 * entry can start again.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <lua.hpp>
#include <unistd.h>

#include "app/Program.h"
#include "assets/AssetManager.h"
#include "engine/LogSystem.h"
#include "fuzz/entries/FuzzEntries.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/CallTimeLimit.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{
    // Lua memory above this fails as Lua's own "not enough memory", as it would on a full machine.
    constexpr long long LuaMemoryCeiling = 256ll << 20;

    // Passed to Lua as the allocator's user data, so it must outlive the state; static storage
    // sees to that.
    struct Ceiling
    {
        lua_Alloc inner = nullptr;
        void* innerData = nullptr;
        long long used = 0;
    } ceiling;

    // Follows Lua's allocator contract: a new size of 0 frees, and null for a growing block means
    // failure with the old block intact. Shrinking and freeing skip the ceiling test. With 100
    // bytes left, growing a block from 50 to 200 needs 150 more and is refused.
    void* LimitedAlloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize)
    {
        auto* c = static_cast<Ceiling*>(ud);
        const long long before = block != nullptr ? static_cast<long long>(oldSize) : 0; // else a type tag
        const long long after = static_cast<long long>(newSize);
        if (after > before && c->used - before + after > LuaMemoryCeiling)
            return nullptr;
        void* result = c->inner(c->innerData, block, oldSize, newSize);
        // A free also returns null, so the size decides whether to count it; a failed allocation
        // leaves the total unchanged.
        if (result != nullptr || newSize == 0)
            c->used += after - before;
        return result;
    }

    // Compared with the scripting system's current state, so a state that has since been replaced
    // does not pass for the restricted one.
    lua_State* sandboxed = nullptr;
    bool assetsStarted = false;
    std::chrono::milliseconds previousLimit{};
    fs::path processFolder;

    void RemoveProcessFolder()
    {
        // Leaves the folder before deleting it. Errors are dropped, as nothing can act on them at
        // exit.
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(processFolder, ignored);
    }
}

namespace FuzzEntries
{
    const std::vector<Target>& Targets()
    {
        static const std::vector<Target> targets = {
            {"ReflectedJson", &ReflectedJson}, {"SaveDocument", &SaveDocument}, {"AssetDatabase", &AssetDatabase},
            {"ScriptSource", &ScriptSource},   {"ScriptData", &ScriptData},     {"Palette", &Palette},
            {"Image", &Image},                 {"LuaChunk", &LuaChunk},
            {"BehaviorTree", &BehaviorTree},   {"NavMesh", &NavMesh},
            {"Font", &Font},
        };
        return targets;
    }

    void PrepareProcess()
    {
        // mkdtemp replaces the X characters in place, so the string afterwards holds the real
        // folder name.
        std::string pattern = (fs::temp_directory_path() / "marrowfen-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        processFolder = pattern;
        fs::create_directories(processFolder / "work" / "Content");
        fs::create_directories(processFolder / "roaming");
        fs::create_directories(processFolder / "local");
        setenv("APPDATA", (processFolder / "roaming").c_str(), 1);
        setenv("LOCALAPPDATA", (processFolder / "local").c_str(), 1);
        fs::current_path(processFolder / "work");
        // Registered before Prepare because exit handlers run in reverse order: whatever Prepare
        // registers for exit is finished before the folder goes.
        std::atexit(&RemoveProcessFolder);
        Program::Prepare();
    }

    void Finish()
    {
        // The state is shut down only if it is still the one EnsureLua set up, but the time limit
        // is put back either way. This must precede clearing the pointer.
        if (sandboxed != nullptr && ScriptingSystem::luaState == sandboxed)
            ScriptingSystem::Get().Shutdown();
        if (sandboxed != nullptr)
            luabridge::CallTimeLimit::SetLimit(previousLimit);
        sandboxed = nullptr;
        if (assetsStarted)
            AssetManager::Get().Shutdown();
        assetsStarted = false;
    }

    namespace Detail
    {
        void WriteInput(const fs::path& path, const std::uint8_t* data, std::size_t size)
        {
            // A bare file name has no parent folder to create.
            if (path.has_parent_path())
                fs::create_directories(path.parent_path());
            // The temporary stream closes at the end of this statement, so the bytes are written
            // out before a loader opens the file. Truncation drops the tail of a longer earlier
            // input.
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }

        void EnsureAssets()
        {
            if (assetsStarted)
                return;
            AssetManager::Get().Startup();
            assetsStarted = true;
        }

        void EnsureLua()
        {
            if (sandboxed != nullptr && ScriptingSystem::luaState == sandboxed)
                return;
            if (!ScriptingSystem::Get().Startup())
                std::abort();
            lua_State* L = ScriptingSystem::luaState;
            previousLimit = luabridge::CallTimeLimit::Limit();
            luabridge::CallTimeLimit::SetLimit(100ms);
            ceiling.inner = lua_getallocf(L, &ceiling.innerData);
            // Blocks allocated before the switch are later freed through LimitedAlloc, so they
            // must be counted now. Lua reports whole KiB and the remainder apart: 300 and 512 make
            // 307712 bytes.
            ceiling.used = static_cast<long long>(lua_gc(L, LUA_GCCOUNT)) * 1024 + lua_gc(L, LUA_GCCOUNTB);
            lua_setallocf(L, &LimitedAlloc, &ceiling);
            // Generated code must not reach files, programs or the process's exit; load takes text
            // only, as a precompiled chunk is not checked by Lua.
            const char* sandbox = R"(
                for _, name in ipairs({"execute", "exit", "remove", "rename", "tmpname", "getenv"}) do os[name] = nil end
                io, debug, package, require, dofile, loadfile = nil, nil, nil, nil, nil, nil
                local textLoad = load
                load = function(chunk, name, mode, env) return textLoad(chunk, name, "t", env) end
                string.dump = nil
            )";
            if (luaL_loadstring(L, sandbox) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
                std::abort();
            // Set only after the chunk has run, so the early return above never accepts a state
            // that still has the removed functions.
            sandboxed = L;
        }
    }
}
