/*
 * Drives the behaviour system over entities whose components point to trees, and checks which
 * trees run, for whom and in what order. A test defines Lua tables through the base fixture,
 * builds trees around them, attaches these with WithTree, calls Update and reads the recorded
 * calls. The trees and nodes belong to the fixture, and the components only point to them. The
 * last test leaves the fixture out and lets Startup load real script assets.
 */
#include <gmock/gmock.h>

#include "BehaviorFixture.h"
#include "ai/BehaviorComponent.h"
#include "ai/BehaviorSystem.h"
#include "assets/AssetManager.h"
#include "engine/ecs/EntityManager.h"
#include "engine/ecs/View.h"
#include "scripting/ScriptingSystem.h"
#include "support/TestScene.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using ::testing::ElementsAre;

namespace BehaviorTests
{
    namespace BehaviorSystemTestsLocal
    {
        // Counts its cleanups; otherwise a logic node.
        class CountingNode : public LogicNode
        {
        public:
            // Replaces the inherited cleanup without calling it, so the count is the only effect.
            void Cleanup() override { ++cleanups; }
            int cleanups = 0;
        };

        class BehaviorSystemTest : public BehaviorFixture
        {
        protected:
            // The base goes first, so the Lua state exists before the world is emptied. Entities
            // created afterwards get indices from 0 in order of creation.
            void SetUp() override
            {
                BehaviorFixture::SetUp();
                TestSupport::EmptyActiveWorld(); // the expected calls name entity indices
            }
            // The entities, and with them the components that point to the trees, go before the
            // base tears down; `trees` and its contents live until the fixture itself is
            // destroyed.
            void TearDown() override
            {
                for (EntityID id : ECS::View<>(world))
                    world.DestroyEntity(id);
                BehaviorFixture::TearDown();
            }

            // Accepts null for a component without a tree. Otherwise the tree must outlive the
            // entity, because only the pointer is stored.
            EntityID WithTree(BehaviorTree* tree)
            {
                const EntityID entity = world.CreateEntity();
                EntityManager::AddComponent<ECS::BehaviorComponent>(world, entity)->Tree = tree;
                return entity;
            }
            // Dereferences the lookup directly, so the entity must have come from WithTree.
            ECS::BehaviorComponent& ComponentOf(EntityID entity)
            {
                return *EntityGetComponent<ECS::BehaviorComponent>(world, entity);
            }
            // A tree whose entry runs one logic node that records its owner's index.
            BehaviorTree& RecordingTree(const std::string& name)
            {
                // The trees are held by pointer, so a reference returned earlier stays valid when
                // a later call makes the vector grow.
                trees.push_back(std::make_unique<BehaviorTree>());
                BehaviorTree& tree = *trees.back();
                AddLogic(tree, name);
                tree.Entry.Entry = 0;
                return tree;
            }

            EntityManager& world = EntityManager::Active();
            std::vector<std::unique_ptr<BehaviorTree>> trees;
        };
    }
    using namespace BehaviorSystemTestsLocal;

    TEST_F(BehaviorSystemTest, EachComponentRunsItsTreeForItsOwnEntity)
    {
        // The entity index sits in the upper 32 bits of the ID, hence the shift: the fourth entity
        // created records "tick 3". The table has no enter function; entering logs an error, and
        // the tick still runs.
        DefineLogicCode("Recorder", "Recorder = { tick = function(self, e) table.insert(Calls, 'tick ' .. (e.ID >> 32)); return 1 end }");
        world.CreateEntity(); // index 0 has no component
        const EntityID treeless = WithTree(nullptr);
        const EntityID first = WithTree(&RecordingTree("Recorder"));
        const EntityID second = WithTree(&RecordingTree("Recorder"));
        // Two updates give two full rounds, 2 then 3 each time, so the tests also fix the order of
        // the entities.
        BehaviorSystem::Get().Update();
        BehaviorSystem::Get().Update();
        EXPECT_THAT(Calls(), ElementsAre("tick 2", "tick 3", "tick 2", "tick 3"));
        EXPECT_EQ(trees[0]->Owner, first);
        EXPECT_EQ(trees[1]->Owner, second);
        EXPECT_TRUE(ComponentOf(first).Started);
        EXPECT_FALSE(ComponentOf(treeless).Started); // skipped alone, never prepared
    }

    // What copies of one archetype's component look like: two components naming one tree.
    TEST_F(BehaviorSystemTest, ComponentsNamingOneTreeShareItAndTheFirstEntityOwnsIt)
    {
        DefineLogicCode("Recorder", "Recorder = { tick = function(self, e) table.insert(Calls, 'tick ' .. (e.ID >> 32)); return 1 end }");
        BehaviorTree& shared = RecordingTree("Recorder");
        const EntityID first = WithTree(&shared);
        WithTree(&shared);
        // Two components times two updates make four ticks, all with index 0: the second component
        // runs the tree too, but does not take over its ownership.
        BehaviorSystem::Get().Update();
        BehaviorSystem::Get().Update();
        EXPECT_EQ(shared.Owner, first);
        EXPECT_THAT(Calls(), ElementsAre("tick 0", "tick 0", "tick 0", "tick 0")); // twice a frame
    }

    TEST_F(BehaviorSystemTest, ATreeGivenToAStartedComponentIsPreparedBeforeItRuns)
    {
        DefineLogic("a", "1");
        DefineLogic("b", "1");
        const EntityID entity = WithTree(&RecordingTree("a"));
        BehaviorSystem::Get().Update();
        BehaviorTree& next = RecordingTree("b");
        // The component already counts as started, so that flag alone cannot tell that the new
        // tree still needs preparing. Without that step, Entry.OwnerTree and Owner below would not
        // be set.
        ComponentOf(entity).Tree = &next;
        ClearCalls();
        BehaviorSystem::Get().Update();
        EXPECT_THAT(Calls(), ElementsAre("b:enter", "b:tick"));
        EXPECT_EQ(next.Entry.OwnerTree, &next);
        EXPECT_EQ(next.Owner, entity);
    }

    TEST_F(BehaviorSystemTest, AFailingTreeIsLoggedAndTheOthersStillRun)
    {
        // Level 0 keeps Lua from putting a position before the message, so the logged text ends in
        // exactly "tripped".
        DefineLogicCode("Broken", "Broken = { tick = function() error('tripped', 0) end }");
        DefineLogic("fine", "1");
        WithTree(&RecordingTree("Broken"));
        WithTree(&RecordingTree("fine"));
        TestSupport::LogCapture log;
        BehaviorSystem::Get().Update();
        EXPECT_THAT(Calls(), ElementsAre("fine:enter", "fine:tick"));
        EXPECT_TRUE(log.Contains("[Error]: Behavior Logic Node Error On Broken: tripped"));
    }

    TEST_F(BehaviorSystemTest, ShutdownCleansUpEveryNodeOfEveryTree)
    {
        trees.push_back(std::make_unique<BehaviorTree>());
        trees.push_back(std::make_unique<BehaviorTree>());
        auto& a = AddNode<CountingNode>(*trees[0]);
        auto& b = AddNode<CountingNode>(*trees[0]);
        auto& c = AddNode<CountingNode>(*trees[1]);
        WithTree(trees[0].get());
        WithTree(trees[1].get());
        WithTree(nullptr);
        // No Update ran before, so the cleanup cannot depend on the trees having been started. The
        // component with a null tree must be passed over.
        BehaviorSystem::Get().Shutdown();
        EXPECT_EQ(a.cleanups + b.cleanups + c.cleanups, 3);
        // The sum alone would also be 3 if one node were cleaned twice and another missed, so each
        // is checked.
        EXPECT_TRUE(a.cleanups == 1 && b.cleanups == 1 && c.cleanups == 1);
        EXPECT_EQ(BehaviorSystem::Get().LogicNodesScript, nullptr);
    }

    // Startup loads the scripts as assets; a missing one is a warning, not a failure.
    TEST(BehaviorSystemStartup, AMissingScriptIsWarnedAboutAndStartupSucceeds)
    {
        AssetTests::ContentFixture content;
        // Two of the three scripts are written; BehaviorServices.lua is left out to cause the
        // error expected below.
        content.Write("Content/Scripts/LogicNodes.lua", "Walk = { tick = function() return 2 end }\n");
        content.Write("Content/Scripts/BehaviorConditions.lua", "Yes = { evaluate = function() return true end }\n");
        ASSERT_TRUE(ScriptingSystem::Get().Startup());
        content.StartAssets();
        TestSupport::LogCapture log;
        BehaviorSystem& system = BehaviorSystem::Get();
        EXPECT_TRUE(system.Startup());
        ASSERT_NE(system.LogicNodesScript, nullptr);
        ASSERT_NE(system.ConditionsScript, nullptr);
        EXPECT_EQ(system.ServicesScript, nullptr);
        EXPECT_EQ(system.LogicNodesScript->globalTables.count("Walk"), 1u);
        EXPECT_TRUE(log.Contains("[Error]: Shorthand not found: BehaviorServices.lua: no file of that name under "
                                 "Content or EditorAssets"));

        // Without a services script, a service has no table to look in. A second capture is used
        // because the first already holds the startup error.
        Service service;
        service.FunctionName = "Anything";
        TestSupport::LogCapture quiet;
        service.Tick(nullptr); // does nothing, silently
        EXPECT_TRUE(quiet.Texts().empty());
        // Shut down in the reverse of the order they were started, so the script assets are gone
        // before Lua closes.
        system.Shutdown();
        AssetManager::Get().Shutdown();
        ScriptingSystem::Get().Shutdown();
    }
}
