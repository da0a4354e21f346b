/*
 * Sets up and takes down what a scripting test runs in, and gives the test short ways to write
 * scripts, attach them to entities and run Lua. Scripts go to the content folder first, Start()
 * then hands them to the asset system, and AddScripted() looks them up there. The scene system,
 * scripting system, active world and input outlive a single test, so what a test leaves in them is
 * undone by hand. Lua errors become test failures instead of exceptions, which lets a test go on
 * to its next check.
 */
#include "ScriptFixture.h"

#include <lua.hpp>

#include "assets/AssetManager.h"
#include "assets/SceneSystem.h"
#include "engine/Input.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/NameComponent.h"
#include "engine/ecs/View.h"
#include "scripting/Script.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestSupport.h"

using json = nlohmann::json;

namespace ScriptTests
{
    void ScriptFixture::SetUp()
    {
        content = std::make_unique<AssetTests::ContentFixture>();
        SceneSystem::Get().Startup();
        ASSERT_TRUE(ScriptingSystem::Get().Startup());
        // The listener outlives every test: a scene switch that an earlier test made is not this one's.
        ScriptingSystem::Get().sceneChanged = false;
        // Needs the running Lua state, so it comes after Startup(). The empty list gives Calls()
        // something to measure even when no script records a call.
        Run("Globals.calls = {}");
        Input::ResetForTests();
    }

    void ScriptFixture::TearDown()
    {
        EntityManager& world = EntityManager::Active();
        // The ids are copied out first, because destroying entities while the view walks them
        // would change what it is walking.
        std::vector<EntityID> live;
        for (EntityID entity : ECS::View<>(world))
            live.push_back(entity);
        for (EntityID entity : live)
            world.DestroyEntity(entity);
        content.reset(); // unloads the assets
        ScriptingSystem::Get().Shutdown();
        ScriptingSystem::Get().sceneChanged = false;
        SceneSystem::Get().currentScene.clear();
        Input::ResetForTests();
    }

    void ScriptFixture::WriteScript(const std::string& name, const std::string& lua) const
    {
        content->Write("Content/Scripts/" + name + ".lua", lua);
        const json document = {{"Type", "Script"},
                               {"Data",
                                {{"name", {{"Data", name}}},
                                 {"scriptFile", {{"Data", ".\\content\\scripts\\" + name + ".lua"}}}}}};
        content->Write("Content/Scripts/" + name + ".json", document.dump(4));
    }

    std::string ScriptFixture::Read(const std::string& relative) const
    {
        return TestSupport::ReadFile(content->Root() / relative);
    }

    void ScriptFixture::Start() { content->StartAssets(); }

    EntityID ScriptFixture::AddScripted(const std::string& name, const std::string& script)
    {
        EntityManager& world = EntityManager::Active();
        const EntityID entity = world.CreateEntity();
        EntityManager::AddComponent<ECS::NameComponent>(world, entity)->name = name;
        auto* component = EntityManager::AddComponent<ECS::ScriptComponent>(world, entity);
        // The lookup goes by file name, so the script "Mover" is asked for as "Mover.json". A null
        // result fails the test, but the entity is still returned, with an empty instance.
        component->instance = static_cast<Script*>(AssetManager::Get().GetAsset(script + ".json"));
        EXPECT_NE(component->instance, nullptr) << script;
        if (component->instance)
            component->Data.path = component->instance->scriptFile;
        return entity;
    }

    ECS::ScriptComponent* ScriptFixture::ScriptOf(EntityID entity)
    {
        return EntityGetComponent<ECS::ScriptComponent>(EntityManager::Active(), entity);
    }

    void ScriptFixture::Run(const std::string& code)
    {
        try
        {
            ScriptingSystem::RunChunk(code);
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << code << ": " << e.what();
        }
    }

    luabridge::LuaRef ScriptFixture::Eval(const std::string& expression)
    {
        try
        {
            // Eval("1 + 1") runs "return 1 + 1". Because of the prefix only an expression works
            // here; statements belong in Run().
            return ScriptingSystem::RunChunk("return " + expression);
        }
        catch (const std::exception& e)
        {
            ADD_FAILURE() << expression << ": " << e.what();
            return luabridge::LuaRef();
        }
    }

    std::vector<std::string> ScriptFixture::Calls()
    {
        std::vector<std::string> calls;
        const luabridge::LuaRef list = Eval("Globals.calls");
        // Lua lists start at 1 and the length is itself a valid index, hence the inclusive bound.
        for (int i = 1; i <= list.Length(); ++i)
            calls.push_back(list[i].ToString());
        return calls;
    }

    json ScriptComponentJson(const std::string& scriptAsset, const json& data)
    {
        return json{{"Type", "ScriptComponent"},
                    {"Embedded", true},
                    {"Instance", false},
                    {"Data",
                     {{"instance", {{"Type", "Script"}, {"Embedded", false}, {"Instance", false}, {"Data", scriptAsset}}},
                      {"Data", {{"Type", "ScriptData"}, {"Data", data}}}}}};
    }

    json Value(const std::string& type, const json& data) { return json{{"Type", type}, {"Data", data}}; }
}
