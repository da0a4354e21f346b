#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/ApiCatalogue.h"
#include "tools/lua-api/LuaApiWriter.h"

// Starts the Lua state with the whole API, as the game does, while the binder records what it
// registers, and writes the reference and the language-server definitions from the record.
// Usage: marrowfen_lua_api REFERENCE.md DEFINITIONS.lua
namespace
{
    bool Write(const std::string& path, const std::string& text)
    {
        const std::string temporary = path + ".tmp";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file << text;
            if (!file.flush())
            {
                std::fprintf(stderr, "marrowfen_lua_api: cannot write %s\n", temporary.c_str());
                return false;
            }
        }
        std::error_code error;
        std::filesystem::rename(temporary, path, error);
        if (error)
            std::fprintf(stderr, "marrowfen_lua_api: cannot write %s: %s\n", path.c_str(), error.message().c_str());
        return !error;
    }
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s REFERENCE.md DEFINITIONS.lua\n", argv[0]);
        return 2;
    }
    Program::Prepare();
    luabridge::ApiCatalogue catalogue;
    luabridge::RecordApi(&catalogue);
    const bool started = ScriptingSystem::Get().Startup();
    luabridge::RecordApi(nullptr);
    ScriptingSystem::Get().Shutdown();
    if (!started || catalogue.Members().empty())
    {
        std::fprintf(stderr, "marrowfen_lua_api: the scripting system did not start\n");
        return 1;
    }
    // A reader must learn every function's arguments and results here, not from the bindings.
    const std::vector<std::string> undescribed = LuaApiWriter::Undescribed(catalogue);
    for (const std::string& name : undescribed)
        std::fprintf(stderr,
                     "marrowfen_lua_api: %s reads its own arguments and was registered without its forms "
                     "(luabridge::Forms)\n",
                     name.c_str());
    if (!undescribed.empty())
        return 1;
    const bool written =
        Write(argv[1], LuaApiWriter::Reference(catalogue)) && Write(argv[2], LuaApiWriter::Definitions(catalogue));
    return written ? 0 : 1;
}
