#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "scripting/Script.h"

namespace BehaviorTests
{
    // The Lua state with the whole API, and the three behaviour scripts as Script records whose
    // global tables the test defines (no files, no asset manager). Frames step by `step` seconds.
    //
    // Lua helpers the fixture defines:
    //   Calls                           every recorded call, "name:what", in order
    //   Logic(name, {results...})       a logic table whose ticks return the results in turn
    //                                   (the last repeats); enter, tick and exit are recorded
    //   Condition(name, value)          evaluate returns `value` (a function is called)
    //   ServiceTable(name)              tick is recorded
    class BehaviorFixture : public ::testing::Test
    {
    public:
        static void Run(const std::string& code);
        static std::vector<std::string> Calls();
        static void ClearCalls();

    protected:
        void SetUp() override;
        void TearDown() override;

        // Defines the Lua table and lists it in the matching script.
        void DefineLogic(const std::string& name, const std::string& results);
        // A logic table written out in Lua: `code` defines the global `name`.
        void DefineLogicCode(const std::string& name, const std::string& code);
        void DefineCondition(const std::string& name, const std::string& value);
        void DefineService(const std::string& name);

        // Nodes owned by the fixture, appended to `tree`'s node list.
        LogicNode& AddLogic(BehaviorTree& tree, const std::string& logicName, float tickRate = 0.0f);
        template <class T> T& AddNode(BehaviorTree& tree)
        {
            auto node = std::make_unique<T>();
            T& result = *node;
            tree.Nodes.push_back(node.get());
            nodes.push_back(std::move(node));
            return result;
        }
        static Decorator Condition(const std::string& function, bool inverted = false, bool abortOnChange = false);
        static Service Svc(const std::string& function, float tickRate = 0.1f);

        float step = 0.01f;
        Script logicScript, conditionsScript, servicesScript;
        std::vector<std::unique_ptr<BehaviorNode>> nodes;
    };
}
