/*
 * Runs behavior trees against a real Lua state whose logic, condition and service tables are stubs
 * that note each call. A Define function runs Lua code that makes a global table, then lists that
 * table in one of three scripts, which SetUp has handed to the behavior system. Trees that use the
 * names then reach the stubs, and Calls reads back the order in which they ran.
 */
#include "BehaviorFixture.h"

#include "ai/BehaviorSystem.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/LuaRef.h"

namespace BehaviorTests
{
    namespace
    {
        // A logic stub returns its results one per tick and then repeats the last: with {a, b},
        // three ticks give a, b, b. The count `n` belongs to the table, so nodes sharing a name
        // share it, and entering again does not reset it.
        const char* Helpers = R"(
Calls = {}
function Logic(name, results)
    local t = { n = 0 }
    function t:enter(e, bb) table.insert(Calls, name .. ":enter") end
    function t:tick(e, bb)
        self.n = self.n + 1
        table.insert(Calls, name .. ":tick")
        return results[math.min(self.n, #results)]
    end
    function t:exit(e, bb) table.insert(Calls, name .. ":exit") end
    _G[name] = t
end
function Condition(name, value)
    _G[name] = { evaluate = function(self, e, bb)
        table.insert(Calls, name .. ":evaluate")
        if type(value) == "function" then return value(e, bb) end
        return value
    end }
end
function ServiceTable(name)
    _G[name] = { tick = function(self, bb) table.insert(Calls, name .. ":tick") end }
end
)";

        void List(Script& script, const std::string& name)
        {
            // Looks the global up now, so the code that defines it must have run already.
            script.globalTables[name] = luabridge::LuaRef::Global(ScriptingSystem::luaState, name.c_str());
        }
    }

    void BehaviorFixture::SetUp()
    {
        ASSERT_TRUE(ScriptingSystem::Get().Startup());
        Run(Helpers);
        BehaviorSystem& system = BehaviorSystem::Get();
        system.LogicNodesScript = &logicScript;
        system.ConditionsScript = &conditionsScript;
        system.ServicesScript = &servicesScript;
        // Reads the member at each call, so a test can change `step` midway.
        BehaviorTree::SetStepSource([this] { return step; });
    }

    void BehaviorFixture::TearDown()
    {
        BehaviorTree::SetStepSource({});
        BehaviorSystem& system = BehaviorSystem::Get();
        system.LogicNodesScript = system.ConditionsScript = system.ServicesScript = nullptr;
        // Drops the Lua references held in the scripts while the state they came from is still up.
        logicScript = conditionsScript = servicesScript = Script();
        ScriptingSystem::Get().Shutdown();
    }

    void BehaviorFixture::Run(const std::string& code)
    {
        try
        {
            ScriptingSystem::RunChunk(code);
        }
        catch (const std::exception& e)
        {
            // A Lua error fails the test but does not stop it; the code is printed to show which
            // call was at fault.
            ADD_FAILURE() << code << ": " << e.what();
        }
    }

    std::vector<std::string> BehaviorFixture::Calls()
    {
        std::vector<std::string> calls;
        const luabridge::LuaRef list = luabridge::LuaRef::Global(ScriptingSystem::luaState, "Calls");
        // Lua lists start at 1, so the length itself is the last index.
        for (int i = 1; i <= list.Length(); ++i)
            calls.push_back(list[i].ToString());
        return calls;
    }

    // The stubs look `Calls` up by name each time, so they go on into the new table.
    void BehaviorFixture::ClearCalls() { Run("Calls = {}"); }

    void BehaviorFixture::DefineLogic(const std::string& name, const std::string& results)
    {
        // The results are pasted in as Lua source: "1, 2" becomes {1, 2}, and a string needs its
        // own quotes.
        Run("Logic('" + name + "', {" + results + "})");
        List(logicScript, name);
    }

    void BehaviorFixture::DefineLogicCode(const std::string& name, const std::string& code)
    {
        Run(code);
        List(logicScript, name);
    }

    void BehaviorFixture::DefineCondition(const std::string& name, const std::string& value)
    {
        // The value is Lua source too; if it is a function, the stub calls it at each evaluation,
        // so the answer can change during a test.
        Run("Condition('" + name + "', " + value + ")");
        List(conditionsScript, name);
    }

    void BehaviorFixture::DefineService(const std::string& name)
    {
        Run("ServiceTable('" + name + "')");
        List(servicesScript, name);
    }

    LogicNode& BehaviorFixture::AddLogic(BehaviorTree& tree, const std::string& logicName, float tickRate)
    {
        LogicNode& node = AddNode<LogicNode>(tree);
        node.LogicName = logicName;
        node.Name = logicName;
        node.TickRate = tickRate;
        return node;
    }

    Decorator BehaviorFixture::Condition(const std::string& function, bool inverted, bool abortOnChange)
    {
        Decorator decorator;
        decorator.FunctionName = function;
        decorator.bIsInverted = inverted;
        decorator.bAbortOnChange = abortOnChange;
        return decorator;
    }

    Service BehaviorFixture::Svc(const std::string& function, float tickRate)
    {
        Service service;
        service.FunctionName = function;
        service.TickRate = tickRate;
        return service;
    }
}
