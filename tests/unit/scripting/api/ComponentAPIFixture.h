#pragma once
#include <string>
#include <vector>

#include "engine/ecs/EntityManager.h"
#include "unit/scripting/LuaTestRunner.h"

namespace LuaTest
{
    // The whole Lua API over the active world: entities made here are known to Lua by a global
    // name and destroyed (if still alive) after the test.
    class ComponentAPITest : public ScriptingTest
    {
    protected:
        void TearDown() override
        {
            for (EntityID id : made)
                EntityManager::Active().DestroyEntity(id);
            ScriptingTest::TearDown();
        }

        // A new entity of the active world, with component T when one is named, as the Lua
        // global `name`.
        template <class... T> EntityID Make(const std::string& name)
        {
            EntityManager& world = EntityManager::Active();
            const EntityID id = world.CreateEntity();
            (EntityManager::AddComponent<T>(world, id), ...);
            made.push_back(id);
            luabridge::Push(L(), id);
            lua_setglobal(L(), name.c_str());
            return id;
        }

        static luabridge::LuaRef Eval(const std::string& expression) { return LuaTest::Eval(L(), expression); }
        template <class T> static T* Get(EntityID id) { return EntityGetComponent<T>(EntityManager::Active(), id); }

        std::vector<EntityID> made;
    };
} // namespace LuaTest
