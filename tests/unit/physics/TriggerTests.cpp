/*
 * Tests how triggers on a shared channel call one another: who is called, what the returned count
 * means, and when the argument reference is given back. The fixture replaces the physics script
 * hooks with lambdas that note calls as receiver:function:argument and count references. Tests put
 * triggers on channels, fire one trigger or a whole channel, then compare the calls, the registry
 * entries and liveReferences. The hooks and the channel registry are global, so SetUp and TearDown
 * reset both around a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/SceneSystem.h"
#include "engine/Messaging.h"
#include "engine/ecs/EntityManager.h"
#include "physics/PhysicsScriptCalls.h"
#include "physics/TriggerComponent.h"
#include "physics/TriggerSystem.h"
#include "support/TestSupport.h"

namespace TriggerTestsLocal
{
    // Records every trigger call and balances argument references like a Lua registry would.
    class TriggerFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            TriggerChannelRegistry::Get().clear();
            auto& hooks = PhysicsScriptCalls::Get();
            hooks.triggerFunction = [this](const ECS::TriggerComponent& receiver, const std::string& function,
                                           int argument) {
                // Recorded before onCall runs, so a call whose callback throws is still counted.
                calls.push_back(NameOf(&receiver) + ":" + function + ":" + std::to_string(argument));
                if (onCall)
                    onCall(receiver);
            };
            // A copy returns the same number, so the tests check the balance of references and not
            // their identity. The counter returns to zero only when copies and handed-over
            // arguments are all released: above zero is a leak, below zero a double release.
            hooks.copyArgument = [this](int argument) {
                ++liveReferences;
                return argument;
            };
            hooks.releaseArgument = [this](int) { --liveReferences; };
        }

        void TearDown() override
        {
            PhysicsScriptCalls::Get() = {};
            // Cleared while the triggers still exist; their destructors run later, with the
            // fixture's members, against a registry without their entries.
            TriggerChannelRegistry::Get().clear();
        }

        ECS::TriggerComponent& Add(const std::string& name, const std::string& channel, const std::string& function)
        {
            auto trigger = std::make_unique<ECS::TriggerComponent>();
            trigger->targetFunction = function;
            trigger->SetChannel(channel);
            names[trigger.get()] = name;
            triggers.push_back(std::move(trigger));
            return *triggers.back();
        }

        std::string NameOf(const ECS::TriggerComponent* trigger) const
        {
            const auto it = names.find(trigger);
            return it == names.end() ? "?" : it->second;
        }

        // An argument reference as the caller would hand it over: one live reference.
        int Argument()
        {
            ++liveReferences;
            return 42;
        }

        std::vector<std::string> SortedCalls() const
        {
            auto sorted = calls;
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        }

        std::vector<std::unique_ptr<ECS::TriggerComponent>> triggers;
        // Keyed by address, so erase the entry when its trigger dies; a later unnamed trigger at
        // the same address would otherwise be reported under the old name.
        std::map<const ECS::TriggerComponent*, std::string> names;
        std::vector<std::string> calls;
        std::function<void(const ECS::TriggerComponent&)> onCall;
        int liveReferences = 0;
    };
}
using namespace TriggerTestsLocal;

TEST_F(TriggerFixture, FireCallsTheFiringTriggersFunctionOnEveryOther)
{
    auto& a = Add("A", "doors", "Open");
    Add("B", "doors", "Close");
    Add("C", "doors", "Open");
    Add("D", "lights", "Open");

    EXPECT_EQ(a.Fire(Argument()), 2);
    EXPECT_EQ(SortedCalls(), (std::vector<std::string>{"B:Open:42", "C:Open:42"}));
    EXPECT_EQ(liveReferences, 0);

    calls.clear();
    // Firing the channel lets the three members each fire at the other two: 3 * 2 = 6. B runs Open
    // twice, for A and for C, while A and C run Close once each for B.
    EXPECT_EQ(TriggerSystem::FireChannel("doors", Argument()), 6);
    EXPECT_EQ(SortedCalls(), (std::vector<std::string>{"A:Close:42", "A:Open:42", "B:Open:42", "B:Open:42",
                                                       "C:Close:42", "C:Open:42"}));
    EXPECT_EQ(liveReferences, 0);
}

// The system is started again in tests (and by a host that starts its systems twice): a scene switch
// must still leave the active world's triggers on their channels.
TEST_F(TriggerFixture, StartedTwiceTheSystemStillRegistersTheTriggersOfASwitch)
{
    Messaging::RegisterMessage<const std::string&>(SceneSystem::SwitchMessage);
    ASSERT_TRUE(TriggerSystem::Get().Startup());
    ASSERT_TRUE(TriggerSystem::Get().Startup());
    EntityManager& world = EntityManager::Active();
    const EntityID door = world.CreateEntity();
    auto* trigger = EntityManager::AddComponent<ECS::TriggerComponent>(world, door);
    ASSERT_NE(trigger, nullptr);
    // Written straight into the field and not through SetChannel, so this line registers nothing;
    // the scene switch message has to do it.
    trigger->channel = "doors";

    Messaging::GetMessage<const std::string&>(SceneSystem::SwitchMessage)->Send("hall");
    EXPECT_TRUE(TriggerChannelRegistry::Holds("doors", trigger));
    world.DestroyEntity(door);
}

TEST_F(TriggerFixture, LoneUnregisteredAndEmptyChannels)
{
    auto& alone = Add("A", "solo", "Ping");
    // Zero and -1 are different answers: a registered trigger with no other member on its channel
    // returns 0, while loose below has the channel's text but no registration and gets -1.
    EXPECT_EQ(alone.Fire(Argument()), 0);

    ECS::TriggerComponent loose;
    loose.channel = "solo";
    EXPECT_EQ(loose.Fire(Argument()), -1);
    EXPECT_EQ(TriggerSystem::FireChannel("nobody", Argument()), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(liveReferences, 0);

    // Without the scripting runtime's hooks every receiver still counts.
    Add("B", "solo", "Ping");
    PhysicsScriptCalls::Get() = {};
    // B is counted although there is no hook to call it, so the result is the number of receivers,
    // not of functions that ran.
    EXPECT_EQ(alone.Fire(-1), 1);
}

TEST_F(TriggerFixture, SettingTheChannelMovesTheTrigger)
{
    auto& a = Add("A", "red", "F");
    auto& b = Add("B", "red", "F");
    Add("C", "blue", "F");

    b.SetChannel("blue");
    EXPECT_EQ(b.channel, "blue");
    EXPECT_TRUE(b.registered);
    EXPECT_EQ(a.Fire(Argument()), 0);
    EXPECT_EQ(b.Fire(Argument()), 1);
    EXPECT_EQ(TriggerChannelRegistry::Get().count("red"), 1u);
    EXPECT_EQ(TriggerChannelRegistry::Get().count("blue"), 2u);

    EXPECT_TRUE(a.Unregister());
    EXPECT_FALSE(a.registered);
    EXPECT_EQ(a.channel, "");
    EXPECT_EQ(TriggerChannelRegistry::Get().count("red"), 0u);
    EXPECT_TRUE(a.Unregister()); // not registered: nothing to do

    // A registered trigger whose channel has no entries cannot leave it, and keeps its channel.
    TriggerChannelRegistry::Get().clear();
    // B still has registered set while its entry is gone, so Unregister fails. SetChannel then
    // gives up before taking the new name, which is why green is not stored.
    EXPECT_FALSE(b.Unregister());
    b.SetChannel("green");
    EXPECT_TRUE(b.registered);
    EXPECT_EQ(b.channel, "blue");
}

TEST_F(TriggerFixture, CopiesAreUnregisteredAndDestructionLeavesTheChannel)
{
    auto& a = Add("A", "bell", "Ring");
    auto b = std::make_unique<ECS::TriggerComponent>();
    b->SetChannel("bell");

    const ECS::TriggerComponent copy = a;
    EXPECT_EQ(copy.channel, "bell");
    EXPECT_EQ(copy.targetFunction, "Ring");
    EXPECT_FALSE(copy.registered);

    b.reset();
    EXPECT_EQ(TriggerChannelRegistry::Get().count("bell"), 1u);
    EXPECT_EQ(TriggerSystem::FireChannel("bell", Argument()), 0);

    // A channel text edited behind the registry's back still cannot leave a dangling entry.
    auto c = std::make_unique<ECS::TriggerComponent>();
    c->SetChannel("bell");
    c->channel = "edited";
    c.reset();
    EXPECT_EQ(TriggerChannelRegistry::Get().count("bell"), 1u);

    ECS::TriggerComponent assigned;
    assigned.SetChannel("bell");
    assigned = copy;
    EXPECT_FALSE(assigned.registered);
    EXPECT_EQ(TriggerChannelRegistry::Get().count("bell"), 1u);
}

TEST_F(TriggerFixture, CallbacksMayMoveOrDestroyTriggers)
{
    auto& a = Add("A", "alarm", "Hit");
    auto& b = Add("B", "alarm", "Hit");
    Add("C", "alarm", "Hit");
    Add("D", "alarm", "Hit");

    // Whoever is called first moves every other receiver away and destroys one of them.
    bool done = false;
    onCall = [&](const ECS::TriggerComponent& receiver) {
        if (done)
            return;
        // Keeps the body from running twice: the second loop leaves a null pointer in triggers,
        // which another pass would dereference in SetChannel.
        done = true;
        for (auto& trigger : triggers)
            if (trigger.get() != &receiver && trigger.get() != &a)
                trigger->SetChannel("elsewhere");
        for (auto& trigger : triggers)
            if (trigger.get() != &receiver && trigger.get() != &a)
            {
                names.erase(trigger.get());
                trigger.reset();
                break;
            }
    };
    // Three receivers were on alarm when firing began, but only the first is called and counted.
    // The two that left are skipped, one of them without being touched, since it no longer exists.
    EXPECT_EQ(a.Fire(Argument()), 1);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(liveReferences, 0);
    (void)b;

    // The firing trigger may destroy itself from a callback: no further use of it.
    calls.clear();
    auto self = std::make_unique<ECS::TriggerComponent>();
    self->targetFunction = "Bye";
    self->SetChannel("exit");
    Add("E", "exit", "Bye");
    Add("F", "exit", "Bye");
    onCall = [&](const ECS::TriggerComponent&) { self.reset(); };
    // The first callback destroys the firing trigger and the second finds self already empty, yet
    // E and F are both called. Fire therefore must not read the function name or channel from its
    // own object once calls have begun.
    EXPECT_EQ(self->Fire(Argument()), 2);
    EXPECT_EQ(liveReferences, 0);
}

TEST_F(TriggerFixture, AFailingCallIsLoggedAndTheOthersStillRun)
{
    Add("A", "boom", "Explode");
    Add("B", "boom", "Explode");
    Add("C", "boom", "Explode");
    // Thrown from inside the hook on all 3 * 2 = 6 calls: no exception may escape FireChannel, and
    // failed calls still count in its result.
    onCall = [](const ECS::TriggerComponent&) { throw std::runtime_error("attempt to call a nil value"); };
    TestSupport::LogCapture log;
    EXPECT_EQ(TriggerSystem::FireChannel("boom", Argument()), 6);
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_TRUE(log.Contains("[Error]: Lua Error: Explode attempt to call a nil value "));
    EXPECT_EQ(liveReferences, 0);
}
