/*
 * Exercises behaviour components, behaviour trees and blackboards from Lua and checks the results
 * on the C++ objects behind them. The fixture owns the trees and the blackboard, links them to an
 * entity by plain pointers and publishes the entities and one tree as Lua globals. Scripts go from
 * the entity to its component, from there to the tree and on to the blackboard, so a write in Lua
 * must show up in the fixture's own members. Cases run in order on one Lua state, and globals such
 * as `bb` and `b` carry over from one to the next.
 */
#include <gtest/gtest.h>

#include "ai/BehaviorComponent.h"
#include "ai/BehaviorTree.h"
#include "ai/BlackBoard.h"
#include "engine/ecs/EntityManager.h"
#include "unit/scripting/LuaTestRunner.h"

// Behaviour components, their trees' blackboards and the enumerations, driven from Lua.
namespace BehaviorAPITestsLocal
{
    // `guard` has a behaviour component with a tree, `plain` has none, and `spare` is a second
    // tree to assign from Lua.
    class BehaviorAPITest : public LuaTest::ScriptingTest
    {
    protected:
        // The base comes first because the steps after it need a running Lua state.
        void SetUp() override
        {
            ScriptingTest::SetUp();
            // The entries are kept in a Lua table, which can only be made once the state exists;
            // it must be in place before an entry is added.
            blackboard.EntryTable.table = luabridge::LuaRef::NewTable(L());
            // Only `tree` gets a blackboard. `spare` stays without one, and a case relies on its
            // blackboard reading as nil.
            tree.BB = &blackboard;
            EntityManager& world = EntityManager::Active();
            EntityManager::AddComponent<ECS::BehaviorComponent>(world, guard)->Tree = &tree;
            Publish("guard", guard);
            Publish("plain", plain);
            // Pushes the address, so Lua refers to the fixture's own object and a test can compare
            // the component's pointer with &spare afterwards.
            luabridge::Push(L(), &spare);
            lua_setglobal(L(), "spare");
        }
        // Both entities go before scripting shuts down. One test has already destroyed `guard`
        // from Lua, so the call is also made for an id that is gone.
        void TearDown() override
        {
            EntityManager::Active().DestroyEntity(guard);
            EntityManager::Active().DestroyEntity(plain);
            ScriptingTest::TearDown();
        }

        static void Publish(const char* name, EntityID id)
        {
            luabridge::Push(L(), id);
            lua_setglobal(L(), name);
        }
        // Looks the component up anew on each call. `guard` must still be alive, as the result is
        // dereferenced without a check.
        ECS::BehaviorComponent& Component() const
        {
            return *EntityGetComponent<ECS::BehaviorComponent>(EntityManager::Active(), guard);
        }

        BlackBoard blackboard;
        BehaviorTree tree, spare;
        // These initialisers run when the fixture is constructed, before SetUp, so the world
        // active at that moment must still be the active one when SetUp adds the component.
        EntityID guard = EntityManager::Active().CreateEntity();
        EntityID plain = EntityManager::Active().CreateEntity();
    };
} // namespace
using namespace BehaviorAPITestsLocal;

TEST_F(BehaviorAPITest, ClassesAndEnumerationsAsRegistered)
{
    // A script can neither construct a blackboard nor a tree by calling the class. BlackBoard
    // still offers __defaultCtor for an empty one, whereas BehaviorTree has not even a __type.
    Cases({
        {"assert(BehaviorStatus.Failure == 0 and BehaviorStatus.Running == 1 and BehaviorStatus.Success == 2)"},
        {"assert(BBEntryType.Vector == 0 and BBEntryType.Float == 1 and BBEntryType.Bool == 2)\n"
         "assert(BBEntryType.Int == 3 and BBEntryType.Entity == 4)"},
        {"assert(Behavior.__type() == 'Behavior' and Behavior():__type() == 'Behavior')\n"
         "assert(Behavior.__ctype() == 'BehaviorComponent' and Behavior.__defaultCtor().tree == nil)"},
        // Reached only through the entity.
        {"assert(GetBehavior == nil and ComponentID.Behavior == nil and plain:GetBehavior() == nil)"},
        {"assert(BlackBoard.__type() == 'BlackBoard' and BlackBoard.__ctype() == 'BlackBoard')\n"
         "assert(not BlackBoard.__defaultCtor():HasEntry('x'))"},
        {"BlackBoard()", "attempt to call"},
        {"BehaviorTree()", "attempt to call"},
        {"assert(BehaviorTree.__type == nil)"},
    });
}

TEST_F(BehaviorAPITest, TheTreeIsSharedAndItsBlackboardIsAReference)
{
    // The blackboard member can be written through but not replaced: adding entries works,
    // assigning nil to the member is an error.
    Cases({
        {"local bb = guard:GetBehavior().tree.blackboard\n"
         "bb:AddEntry('Target', BBEntryType.Vector); bb:AddEntry('Alert', BBEntryType.Bool)\n"
         "bb:SetVector('Target', vec2(3, 4)); bb:SetBool('Alert', true)"},
        {"guard:GetBehavior().tree.blackboard = nil", "No writable member 'blackboard'"},
        {"assert(spare.blackboard == nil)"},
    });
    // Read from the fixture's own object: the script's writes reached it, so Lua did not work on a
    // copy.
    EXPECT_TRUE(blackboard.HasEntry("Target"));
    EXPECT_EQ(blackboard.GetVector("Target"), glm::vec2(3, 4));
    EXPECT_TRUE(blackboard.GetBool("Alert"));

    // Assigning a tree stores the pointer to that same tree in the component, as the comparison by
    // address shows.
    Cases({{"guard:GetBehavior().tree = spare"}});
    EXPECT_EQ(Component().Tree, &spare);
    Cases({
        {"guard:GetBehavior().tree = 5", "BehaviorTree expected, got number"},
        {"guard:GetBehavior().tree = Behavior()", "BehaviorTree expected, got Behavior"},
    });
    EXPECT_EQ(Component().Tree, &spare) << "a refused value changes nothing";
    // Unlike a number or another class, nil is a valid value here and detaches the tree.
    Cases({{"guard:GetBehavior().tree = nil; assert(guard:GetBehavior().tree == nil)"}});
    EXPECT_EQ(Component().Tree, nullptr);

    // `b` is a global so that it survives into the next case, where reading through it after the
    // entity's end must raise an error.
    Cases({{"b = guard:GetBehavior(); EntityManager.Destroy(guard)"},
           {"local t = b.tree", "component no longer exists"}});
}

TEST_F(BehaviorAPITest, TypedEntriesKeepTheirDefaultsCopiesAndErrors)
{
    // Declared from C++ before the scripts run; each entry has its own type so that the cases can
    // cross them.
    blackboard.AddEntry("Post", BlackBoard::EntryType::Vector);
    blackboard.AddEntry("Speed", BlackBoard::EntryType::Float);
    blackboard.AddEntry("Count", BlackBoard::EntryType::Int);
    blackboard.AddEntry("Target", BlackBoard::EntryType::Entity);
    ASSERT_EQ(LuaTest::Run(L(), "bb = guard:GetBehavior().tree.blackboard"), "");
    // Setters do not hold an entry to its declared type: SetFloat puts 1.5 into the Int entry
    // 'Count', and it is GetInt that then fails, as 1.5 is no integer. Entry types run from 0 to
    // 4, so 7 is refused as unknown. RemoveEntry('Speed') comes last because the cases before it
    // still read that entry.
    Cases({
        // Undeclared names read as zero values and take nothing.
        {"assert(bb:GetFloat('nope') == 0 and bb:GetBool('nope') == false and bb:GetInt('nope') == 0)\n"
         "assert(bb:GetVector('nope').x == 0 and bb:GetEntity('nope').ID == 0)\n"
         "bb:SetFloat('nope', 2); assert(not bb:HasEntry('nope') and bb:GetFloat('nope') == 0)"},
        // Returned vectors and entities are copies.
        {"bb:SetVector('Post', vec2(1, 2)); local p = bb:GetVector('Post'); p.x = 9\n"
         "assert(bb:GetVector('Post').x == 1)"},
        {"bb:SetEntity('Target', guard); assert(bb:GetEntity('Target').ID == guard.ID)"},
        {"bb:SetInt('Count', 3); bb:SetFloat('Speed', 2.5); assert(bb:GetInt('Count') == 3 and bb:GetFloat('Speed') == "
         "2.5)"},
        {"assert(math.type(bb:GetInt('Count')) == 'integer')"},
        // Values of the wrong type: from the binding's conversion, or from what the table holds.
        {"bb:SetInt('Count', 1.5)", "number has no integer representation"},
        {"bb:SetVector('Post', vec3(1, 2, 3))", "vec2 expected, got vec3"},
        {"bb:SetEntity('Target', nil)", "nil passed to reference"},
        {"bb:SetFloat('Speed', 'fast')", "number expected"},
        {"bb:GetFloat('Post')", "bad blackboard entry 'Post' (number expected, got userdata)"},
        {"bb:GetVector('Speed')", "bad blackboard entry 'Speed' (vec2 expected, got number)"},
        {"bb:SetFloat('Count', 1.5); bb:GetInt('Count')", "number has no integer representation"},
        {"bb:GetEntity('Speed')", "Entity expected, got number"},
        {"bb:AddEntry('Odd', 7)", "BlackBoard.AddEntry: unknown entry type 7"},
        {"bb:AddEntry('Odd', 1.5)", "number has no integer representation"},
        {"bb:RemoveEntry('Speed'); assert(not bb:HasEntry('Speed') and bb:GetFloat('Speed') == 0)"},
    });
    // Both attempts to add 'Odd' failed, and neither may leave a half-made entry behind.
    EXPECT_FALSE(blackboard.HasEntry("Odd"));
    // The refused SetEntity with nil must leave the entity stored before it.
    EXPECT_EQ(blackboard.GetEntity("Target"), guard);
}
