/*
 * Runs a forest of identical behaviour trees for a fixed number of frames, reads from Lua how many
 * calls that made, then replays the same numbers of calls straight from C++. Forest owns the
 * trees, their nodes and the scripts that map names to Lua tables; the behaviour system and the
 * entities hold pointers into it, so it must outlive their use of it. Each pass zeroes the Lua
 * counters, times the frames, reads the counters and times the replay, in that order.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorSystem.h"
#include "ai/BehaviorTree.h"
#include "ai/Composites.h"
#include "ai/Leaves.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "app/Program.h"
#include "scripting/Script.h"
#include "scripting/ScriptingSystem.h"
#include "scripting/bind/Binder.h"

// A frame of the behaviour system over 1,000 entities, each running its own 10-node tree (a
// selector with a service, two sequencers, seven Lua logic leaves, a condition on the first
// sequencer), against calling the same Lua functions the same number of times straight from C++
// with the same arguments. The ratio is what the tree costs on top of the Lua it runs.
namespace BehaviorBenchLocal
{
    constexpr int entityCount = 1000;
    constexpr int framesPerRun = 30;
    // Must equal the upper bound of the loop in the Lua text below, which creates Leaf1 to Leaf7.
    constexpr int leafCount = 7;

    // Each leaf keeps its progress per e.ID in a table of its own, so all trees can share the
    // seven leaves. After enter has set the progress to 0, the first tick returns 1 and the second
    // returns 2. Every function also raises its field in Count, which later tells the C++ side how
    // many calls to replay.
    const char* Functions = R"(
Count = { enter = 0, tick = 0, exit = 0, evaluate = 0, service = 0 }
for i = 1, 7 do
    local memory = {}
    _G["Leaf" .. i] = {
        enter = function(self, e, bb) Count.enter = Count.enter + 1; memory[e.ID] = 0 end,
        tick = function(self, e, bb)
            Count.tick = Count.tick + 1
            local n = (memory[e.ID] or 0) + 1
            memory[e.ID] = n
            return n >= 2 and 2 or 1
        end,
        exit = function(self, e, bb) Count.exit = Count.exit + 1 end,
    }
end
Ready = { evaluate = function(self, e, bb) Count.evaluate = Count.evaluate + 1; return e.ID >= 0 end }
Sense = { tick = function(self, bb) Count.service = Count.service + 1 end }
)";

    struct Forest
    {
        Script logic, conditions, services;
        std::vector<std::unique_ptr<BehaviorTree>> trees;
        // Owns the nodes of all the trees together; each tree's Nodes list holds raw pointers to
        // them.
        std::vector<std::unique_ptr<BehaviorNode>> nodes;

        // Appends a node to the tree, so its index is the size of Nodes before the call. The
        // returned reference stays good when `nodes` grows, because only the owning pointer moves,
        // not the node.
        template <class T> T& Add(BehaviorTree& tree)
        {
            auto node = std::make_unique<T>();
            T& result = *node;
            result.TickRate = 0.0f;
            tree.Nodes.push_back(node.get());
            nodes.push_back(std::move(node));
            return result;
        }

        void Build(lua_State* L)
        {
            // Files a global Lua table under its own name, the same name the nodes, decorators and
            // services below carry.
            const auto list = [L](Script& script, const std::string& name) {
                script.globalTables[name] = luabridge::LuaRef::Global(L, name.c_str());
            };
            for (int i = 1; i <= leafCount; ++i)
                list(logic, "Leaf" + std::to_string(i));
            list(conditions, "Ready");
            list(services, "Sense");

            EntityManager& world = EntityManager::Active();
            for (int e = 0; e < entityCount; ++e)
            {
                trees.push_back(std::make_unique<BehaviorTree>());
                BehaviorTree& tree = *trees.back();
                auto& root = Add<Selector>(tree);
                Service sense;
                sense.FunctionName = "Sense";
                sense.TickRate = 0.1f;
                root.Services.push_back(sense);
                auto& first = Add<Sequencer>(tree);
                Decorator ready;
                ready.FunctionName = "Ready";
                first.Decorators.push_back(ready);
                auto& second = Add<Sequencer>(tree);
                // Children are indices into tree.Nodes, so the order of the Add calls matters: the
                // root is 0, `first` is 1 and `second` is 2.
                root.Children = {1, 2};
                second.Priority = 1;
                for (int i = 1; i <= leafCount; ++i)
                {
                    // The new leaf is the last node, so Leaf1 gets index 3 and Leaf7 index 9.
                    // Leaves 1 to 4 go under `first` and 5 to 7 under `second`.
                    Add<LogicNode>(tree).LogicName = "Leaf" + std::to_string(i);
                    (i <= 4 ? first : second).Children.push_back(static_cast<std::int64_t>(tree.Nodes.size() - 1));
                }
                tree.Entry.Entry = 0;
                const EntityID entity = world.CreateEntity();
                EntityManager::AddComponent<ECS::BehaviorComponent>(world, entity)->Tree = &tree;
            }
        }
    };

    double Now()
    {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Calls table.function(table, entity, nil) `count` times, spreading the calls over the tables
    // as the trees do, each time with a new Entity value as the trees pass.
    double CallDirectly(lua_State* L, const std::vector<luabridge::LuaRef>& tables, const char* function,
                        bool withEntity, long long count)
    {
        // The functions are fetched before the clock starts, so the replay is not charged for
        // looking them up.
        std::vector<luabridge::LuaRef> functions;
        for (const auto& table : tables)
            functions.push_back(table[function]);
        const double start = Now();
        for (long long i = 0; i < count; ++i)
        {
            // Tables and entities wrap separately: call 1000 goes to index 6 (1000 = 142 * 7 + 6),
            // which is Leaf7, with entity index 0.
            const std::size_t which = static_cast<std::size_t>(i) % tables.size();
            functions[which].Push(L);
            tables[which].Push(L);
            // Counts the table itself, passed as self, and the closing nil. With an entity between
            // them it becomes 3, matching the (self, e, bb) functions; Sense's tick takes only
            // (self, bb).
            int arguments = 2;
            if (withEntity)
            {
                luabridge::Stack<EntityID>::Push(L, EntityID::Make(static_cast<std::uint32_t>(i % entityCount), 0));
                ++arguments;
            }
            lua_pushnil(L);
            if (lua_pcall(L, arguments, 1, 0) != LUA_OK)
                throw std::runtime_error(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        return Now() - start;
    }

    long long Counted(lua_State* L, const char* what)
    {
        return luabridge::LuaRef::Global(L, "Count")[what].ToInteger();
    }

    void BM_BehaviorTreeFrame(benchmark::State& state)
    {
        Program::Prepare();
        ScriptingSystem::Get().Startup();
        lua_State* L = ScriptingSystem::luaState;
        luaL_dostring(L, Functions);
        Forest forest;
        forest.Build(L);
        BehaviorSystem& system = BehaviorSystem::Get();
        // The system gets pointers to members of a local object, which is why they are set back to
        // null before this function ends.
        system.LogicNodesScript = &forest.logic;
        system.ConditionsScript = &forest.conditions;
        system.ServicesScript = &forest.services;
        // A constant step instead of measured time, so the 30 frames of a run stand for half a
        // second on any machine.
        BehaviorTree::SetStepSource([] { return 1.0f / 60.0f; });
        system.Update(); // every tree prepared and started

        std::vector<luabridge::LuaRef> leaves, ready, sense;
        for (int i = 1; i <= leafCount; ++i)
            leaves.push_back(luabridge::LuaRef::Global(L, ("Leaf" + std::to_string(i)).c_str()));
        ready.push_back(luabridge::LuaRef::Global(L, "Ready"));
        sense.push_back(luabridge::LuaRef::Global(L, "Sense"));

        double treeTime = 0, luaTime = 0;
        long long luaCalls = 0;
        for (auto _ : state)
        {
            // Also wipes the calls made by the warm-up update above, which must not be replayed.
            luaL_dostring(L, "for k in pairs(Count) do Count[k] = 0 end");
            lua_gc(L, LUA_GCCOLLECT);
            const double start = Now();
            for (int frame = 0; frame < framesPerRun; ++frame)
                system.Update();
            treeTime += Now() - start;

            // Read before the replay, because the replay runs the same functions and raises the
            // same counters again.
            const long long enters = Counted(L, "enter"), ticks = Counted(L, "tick"), exits = Counted(L, "exit");
            const long long evaluations = Counted(L, "evaluate"), services = Counted(L, "service");
            luaCalls += enters + ticks + exits + evaluations + services;
            // A full collection before each timed part keeps garbage left by one side from being
            // charged to the other.
            lua_gc(L, LUA_GCCOLLECT);
            luaTime += CallDirectly(L, leaves, "enter", true, enters) + CallDirectly(L, leaves, "tick", true, ticks) +
                       CallDirectly(L, leaves, "exit", true, exits) +
                       CallDirectly(L, ready, "evaluate", true, evaluations) +
                       CallDirectly(L, sense, "tick", false, services);
        }
        // With 5 iterations this is 5 * 30 * 1000 = 150,000. Both times are in nanoseconds
        // already, so the divisions below need no conversion.
        const double entityTicks = static_cast<double>(state.iterations()) * framesPerRun * entityCount;
        state.counters["tree_ns_per_entity_tick"] = treeTime / entityTicks;
        state.counters["lua_ns_per_entity_tick"] = luaTime / entityTicks;
        state.counters["lua_calls_per_entity_tick"] = static_cast<double>(luaCalls) / entityTicks;
        state.counters["ratio"] = treeTime / luaTime;

        BehaviorTree::SetStepSource({});
        system.LogicNodesScript = system.ConditionsScript = system.ServicesScript = nullptr;
        EntityManager& world = EntityManager::Active();
        for (EntityID id : ECS::View<>(world))
            world.DestroyEntity(id);
        // Comes after the entities are destroyed, since their components point at these trees, and
        // before the shutdown, since the scripts hold references into Lua.
        forest = Forest();
        ScriptingSystem::Get().Shutdown();
    }
} // namespace
using namespace BehaviorBenchLocal;

// The time the library prints covers the whole loop body, replay and collections included; the
// tree's own cost is in the counters.
BENCHMARK(BM_BehaviorTreeFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
