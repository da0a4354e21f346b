/*
 * Checks a registry of messages addressed by name and payload type together: register, look up the
 * pointer, subscribe handlers, then send and look at what they recorded. Handlers run
 * synchronously inside Send, so results are checked right after it. Many handlers hold references
 * or pointers to locals of their test, so each test uses message names of its own; sending under a
 * shared name could call into a finished test's stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Messaging.h"

namespace
{
    struct Payload
    {
        int value;
    };

    struct Listener
    {
        std::vector<int> seen;
        void OnPayload(Payload p) { seen.push_back(p.value); }
    };
}

TEST(Messaging, DeliversInSubscriptionOrderWithSequentialHandles)
{
    Messaging::RegisterMessage<const std::string&>("Messaging.Order");
    auto* message = Messaging::GetMessage<const std::string&>("Messaging.Order");
    ASSERT_NE(message, nullptr);

    std::string order;
    std::vector<Messaging::Handle> handles;
    // The character is captured by value because the loop variable is gone by the time Send runs.
    for (char c : std::string("ABCD"))
        handles.push_back(message->Subscribe([&order, c](const std::string& s) { order += c + s; }));

    message->Send("1");
    EXPECT_EQ(order, "A1B1C1D1");
    // Handles step by 2^32: the subscription index sits in the upper 32 bits and the lower half is
    // zero here, so the fourth is 3 << 32.
    EXPECT_EQ(handles, (std::vector<Messaging::Handle>{0x0ull, 0x100000000ull, 0x200000000ull, 0x300000000ull}));
}

TEST(Messaging, RegisteringTwiceKeepsListeners)
{
    Messaging::RegisterMessage<const std::string&>("Messaging.Twice");
    int calls = 0;
    Messaging::GetMessage<const std::string&>("Messaging.Twice")->Subscribe([&](const std::string&) { ++calls; });
    // If this second registration replaced the message, the listener would be lost and calls would
    // stay 0.
    Messaging::RegisterMessage<const std::string&>("Messaging.Twice");
    Messaging::GetMessage<const std::string&>("Messaging.Twice")->Send("x");
    EXPECT_EQ(calls, 1);
}

TEST(Messaging, LookupsAreExactAndPerPayloadType)
{
    Messaging::RegisterMessage<const std::string&>("Messaging.Switch");
    EXPECT_EQ(Messaging::GetMessage<const std::string&>("messaging.switch"), nullptr);
    EXPECT_EQ(Messaging::GetMessage<Payload>("Messaging.Switch"), nullptr);
    EXPECT_EQ(Messaging::GetMessage<const std::string&>("Messaging.Never"), nullptr);
    // A lookup never inserts.
    EXPECT_EQ(Messaging::GetMessage<const std::string&>("Messaging.Never"), nullptr);
}

TEST(Messaging, SendWithoutListenersAndBoundMembers)
{
    Messaging::RegisterMessage<Payload>("Messaging.Bound");
    auto* message = Messaging::GetMessage<Payload>("Messaging.Bound");
    message->Send(Payload{7}); // nobody listens: nothing happens

    Listener listener;
    // Binding takes the address, so the listener must outlive the sends and its own vector
    // receives 3 and 4.
    message->Subscribe(Messaging::Bind<void, Listener, Listener*, Payload>(&Listener::OnPayload, &listener));
    message->Send(Payload{3});
    message->Send(Payload{4});
    EXPECT_EQ(listener.seen, (std::vector<int>{3, 4}));
}

TEST(Messaging, ThrowingHandlerStopsTheSend)
{
    Messaging::RegisterMessage<Payload>("Messaging.Throw");
    auto* message = Messaging::GetMessage<Payload>("Messaging.Throw");
    int later = 0;
    // The thrower must subscribe first: delivery follows subscription order, so the counter behind
    // it shows whether Send went on.
    message->Subscribe([](Payload) { throw std::runtime_error("boom"); });
    message->Subscribe([&](Payload) { ++later; });
    EXPECT_THROW(message->Send(Payload{1}), std::runtime_error);
    EXPECT_EQ(later, 0);
}

TEST(Messaging, SoleHandlerIsFoundOnlyWhileItIsTheOnlySubscriberOfThatType)
{
    // A named type is needed because SoleHandler is asked by type. The pointer lets a const call
    // count into the test's local.
    struct Counter
    {
        int* calls;
        void operator()(Payload) const { ++*calls; }
    };
    Messaging::RegisterMessage<Payload>("Messaging.Sole");
    auto* message = Messaging::GetMessage<Payload>("Messaging.Sole");
    EXPECT_EQ(message->SoleHandler<Counter>(), nullptr); // no subscriber

    int calls = 0;
    message->Subscribe(Counter{&calls});
    const Counter* sole = message->SoleHandler<Counter>();
    ASSERT_NE(sole, nullptr);
    (*sole)(Payload{1});
    EXPECT_EQ(calls, 1);

    Messaging::RegisterMessage<Payload>("Messaging.SoleOther");
    auto* other = Messaging::GetMessage<Payload>("Messaging.SoleOther");
    // Exactly one subscriber here, so the null result comes from its type and not from the count.
    other->Subscribe([&calls](Payload) { ++calls; });
    EXPECT_EQ(other->SoleHandler<Counter>(), nullptr); // another type

    message->Subscribe([](Payload) {});
    EXPECT_EQ(message->SoleHandler<Counter>(), nullptr); // no longer alone
}
