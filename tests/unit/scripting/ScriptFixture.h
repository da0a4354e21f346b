#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ecs/EntityID.h"
#include "scripting/bind/LuaRef.h"
#include "unit/assets/ContentFixture.h"

namespace ECS
{
    struct ScriptComponent;
}

namespace ScriptTests
{
    // A working folder with script files, the scene messages, the Lua state and the asset manager.
    // Scripts are written before Start(), which scans them into the asset database.
    class ScriptFixture : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        // Writes Content/Scripts/<name>.lua and its asset document <name>.json.
        void WriteScript(const std::string& name, const std::string& lua) const;
        void Write(const std::string& relative, const std::string& text) const { content->Write(relative, text); }
        std::string Read(const std::string& relative) const;
        void Start();

        // A new entity of the active world named `name`, with a script component of the asset
        // "<script>.json" whose data follows the file (as after the start-up refresh).
        EntityID AddScripted(const std::string& name, const std::string& script);
        static ECS::ScriptComponent* ScriptOf(EntityID entity);
        // Runs Lua code; fails the test on a Lua error.
        static void Run(const std::string& code);
        static luabridge::LuaRef Eval(const std::string& expression);
        // The strings a script appended to Globals.calls, in order.
        static std::vector<std::string> Calls();

        std::unique_ptr<AssetTests::ContentFixture> content;
    };

    // The embedded envelope of a script component naming a script asset, with saved data.
    nlohmann::json ScriptComponentJson(const std::string& scriptAsset, const nlohmann::json& data);
    // A saved value object {"Type", "Data"}.
    nlohmann::json Value(const std::string& type, const nlohmann::json& data);
}
