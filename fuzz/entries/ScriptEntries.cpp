// The script runtime's readers of outside files: script source, script data and Lua code.
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "fuzz/entries/FuzzEntries.h"
#include "scripting/Script.h"
#include "scripting/ScriptData.h"
#include "scripting/ScriptDataLoader.h"
#include "scripting/ScriptLoader.h"
#include "scripting/ScriptParser.h"
#include "scripting/ScriptingSystem.h"

namespace FuzzEntries
{
    void ScriptSource(const std::uint8_t* data, std::size_t size)
    {
        Detail::EnsureLua();
        Detail::WriteInput("Content/Scripts/Input.lua", data, size);
        const std::string path = ".\\content\\scripts\\input.lua";
        nlohmann::json fields;
        ScriptParser::ParseScript(path, fields);
        std::vector<::ScriptData::Field> marked;
        ScriptParser::LoadScriptData(path, marked);
        const nlohmann::json document = {{"Type", "Script"}, {"Data", {{"scriptFile", {{"Data", path}}}}}};
        {
            Script script;
            ScriptLoader::LoadScript("input.json", document, script);
        }
        // The file's text is kept by the asset manager, as the game's script assets keep it.
        AssetManager::Get().UnloadAsset(path);
    }

    void ScriptData(const std::uint8_t* data, std::size_t size)
    {
        Detail::EnsureLua();
        const nlohmann::json document =
            nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
        if (document.is_discarded())
            return;
        ::ScriptData value;
        ScriptDataLoader loader;
        try
        {
            if (loader.Load("input.json", document, &value) != nullptr)
            {
                nlohmann::json written;
                ScriptParser::SerializeInstance(value, written);
            }
        }
        catch (const std::exception&)
        {
            // The asset manager catches what a loader throws and logs it with the file name.
        }
    }

    void LuaChunk(const std::uint8_t* data, std::size_t size)
    {
        Detail::EnsureLua();
        ScriptingSystem::EvaluateLua(std::string(reinterpret_cast<const char*>(data), size));
    }
}
