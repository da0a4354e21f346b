#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/System.h"
#include "support/TestSupport.h"

namespace EngineTestsLocal
{
    // Records every phase it sees into a shared journal.
    class ProbeSystem : public System
    {
    public:
        ProbeSystem(std::string name, std::vector<std::string>& journal) : System(std::move(name)), journal(journal) {}
        void PreUpdate() override { Note("Pre"); }
        void Update() override
        {
            Note("Upd");
            if (throwInUpdate)
                throw std::runtime_error("update failed in " + name);
        }
        void PostUpdate() override
        {
            Note("Post");
            if (quitAfterFrames > 0 && ++frames == quitAfterFrames)
                Engine::Quit();
        }
        void PreFixedUpdate() override { Note("PreFix"); }
        void FixedUpdate() override { ++fixedSteps; }
        void PostFixedUpdate() override { Note("PostFix"); }
        bool Startup() override
        {
            ++startups;
            return startupResult;
        }
        void Shutdown() override { journal.push_back(name + ".Shutdown"); }

        void Note(const char* phase) { journal.push_back(name + "." + phase); }

        std::vector<std::string>& journal;
        bool throwInUpdate = false;
        bool startupResult = true;
        int quitAfterFrames = 0;
        int frames = 0;
        int fixedSteps = 0;
        int startups = 0;
    };

    class EngineTest : public ::testing::Test
    {
    protected:
        void SetUp() override { Engine::ResetForTests(); }
        void TearDown() override { Engine::ResetForTests(); }

        // A clock that answers the given readings in order (nanoseconds).
        void ScriptClock(std::deque<std::int64_t> readings)
        {
            auto shared = std::make_shared<std::deque<std::int64_t>>(std::move(readings));
            Engine::SetClock([shared] {
                const std::int64_t value = shared->front();
                if (shared->size() > 1)
                    shared->pop_front();
                return value;
            });
        }

        std::vector<std::string> journal;
    };
}
using namespace EngineTestsLocal;

TEST_F(EngineTest, FixedStepCountFollowsTheWidenedSingleStep)
{
    struct Case
    {
        std::vector<std::int64_t> frameLengthsNs;
        std::vector<int> stepsPerFrame;
    };
    const std::vector<Case> cases = {
        {{1'500'000'000}, {89}},
        {{1'000'000'000}, {59}},
        {{10'000'000, 10'000'000}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        Engine::ResetForTests();
        ProbeSystem probe("Probe", journal);
        probe.quitAfterFrames = static_cast<int>(c.frameLengthsNs.size());
        std::deque<std::int64_t> readings{0};
        std::int64_t t = 0;
        for (std::int64_t length : c.frameLengthsNs)
        {
            t += length;
            readings.push_back(t); // "now" of the frame
            readings.push_back(t); // the new "last"
        }
        ScriptClock(readings);

        // Count the fixed steps of each frame through a wrapper that snapshots after PostUpdate.
        std::vector<int> perFrame;
        class Counter : public System
        {
        public:
            Counter(ProbeSystem& p, std::vector<int>& out) : System("Counter"), probe(p), out(out) {}
            void PreUpdate() override
            {
                if (started_)
                    out.push_back(probe.fixedSteps - last);
                last = probe.fixedSteps;
                started_ = true;
            }
            bool Startup() override { return true; }
            void Shutdown() override { out.push_back(probe.fixedSteps - last); }
            ProbeSystem& probe;
            std::vector<int>& out;
            int last = 0;
            bool started_ = false;
        } counter(probe, perFrame);

        Engine::AddSystem(&counter);
        Engine::AddSystem(&probe);
        ASSERT_TRUE(Engine::Init());
        Engine::Run();
        EXPECT_EQ(perFrame, c.stepsPerFrame) << "first frame length " << c.frameLengthsNs[0];
    }
}

TEST_F(EngineTest, DeltaTimeIsClampedAndScaled)
{
    ProbeSystem probe("Probe", journal);
    probe.quitAfterFrames = 1;
    ScriptClock({0, 1'500'000'000, 1'500'000'000});
    Engine::AddSystem(&probe);
    Engine::Init();
    Engine::Run();

    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.5f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f);
    EXPECT_FLOAT_EQ(Time::timeSinceStartup(), 1.5f);

    Time::SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.75f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.5f * 0.016666668f);
    Time::SetTimeScale(0.0f);
    EXPECT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_EQ(Time::fixedDeltaTime(), 0.0f);
    Time::SetTimeScale(-2.0f);
    EXPECT_EQ(Time::GetTimeScale(), 0.0f);
    Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Time::GetTimeScale(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledFixedDeltaTime(), 0.016666668f);
}

TEST_F(EngineTest, ExceptionSkipsOnlyTheRestOfItsPhase)
{
    TestSupport::LogCapture log;
    ProbeSystem a("A", journal), b("B", journal), c("C", journal);
    b.throwInUpdate = true;
    c.quitAfterFrames = 1;
    ScriptClock({0});
    for (ProbeSystem* s : {&a, &b, &c})
        Engine::AddSystem(s);
    Engine::Init();
    Engine::Run();

    const std::vector<std::string> expected = {"A.Pre", "B.Pre", "C.Pre", "A.Upd", "B.Upd", "A.Post",
                                               "B.Post", "C.Post", "C.Shutdown", "B.Shutdown", "A.Shutdown"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"[Error]: update failed in B"});
}

TEST_F(EngineTest, AddSystemRefusesDuplicateNamesAndInitStartsEachOnce)
{
    TestSupport::LogCapture log;
    ProbeSystem first("Log", journal), second("Log", journal), failing("Failing", journal);
    failing.startupResult = false;
    Engine::AddSystem(&first);
    Engine::AddSystem(&second);
    Engine::AddSystem(&failing);

    ASSERT_EQ(Engine::GetSystems().size(), 2u);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(second.index, -1);
    EXPECT_EQ(failing.index, 1);
    EXPECT_TRUE(log.Contains("[Warning]: Cannot add systems that already have been added to the engine. System: Log"));

    EXPECT_FALSE(Engine::Init()); // every system starts even though one fails
    EXPECT_EQ(first.startups, 1);
    EXPECT_EQ(failing.startups, 1);
    EXPECT_TRUE(Engine::Init()); // nothing is started twice
    EXPECT_EQ(first.startups, 1);

    Engine::SetQuit(true); // as the entry does after a failed start: no frame, straight to shutdown
    Engine::Run();
    EXPECT_EQ(journal, (std::vector<std::string>{"Failing.Shutdown", "Log.Shutdown"}));
    EXPECT_FALSE(first.started);
}

// The fixed steps after a frame simulate that frame's time. A key held at the frame's poll is down
// through all of them; one pressed and let go between two polls (all the frame can see of a short
// tap), or let go after a hold, is down for the first six of them (a tenth of a second), at most the
// frame's: at a frame of seconds a tap walks a tap's way, not the whole frame.
TEST_F(EngineTest, ATapBetweenTwoPollsIsDownForATapsStepsAndAHeldKeyForTheWholeFrame)
{
    struct Event
    {
        int code; // a key, or 500 + a mouse button
        bool down;
    };
    struct Case
    {
        const char* what;
        std::int64_t frameNs;
        std::vector<Event> before; // in an earlier frame
        std::vector<Event> atPoll; // what the frame's poll delivers
        int stepsDown;
        int steps;
    };
    const int left = GLFW_KEY_LEFT;
    const std::vector<Case> cases = {
        {"a tap at 0.22 frames a second", 4'500'000'000, {}, {{left, true}, {left, false}}, 6, 269},
        {"a held key at 0.22 frames a second", 4'500'000'000, {}, {{left, true}}, 269, 269},
        {"a hold let go at 1.5 frames a second", 666'666'667, {{left, true}}, {{left, false}}, 6, 39},
        {"a tap at 60 frames a second", 17'000'000, {}, {{left, true}, {left, false}}, 1, 1},
        {"a tap at 25 frames a second", 40'000'000, {}, {{left, true}, {left, false}}, 2, 2},
        {"a mouse click at 0.5 frames a second", 2'000'000'000, {}, {{500, true}, {500, false}}, 6, 119},
        {"a held key tapped again", 1'000'000'000, {{left, true}}, {{left, false}, {left, true}}, 59, 59},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Engine::ResetForTests();
        Input::ResetForTests();
        auto deliver = [](const std::vector<Event>& events)
        {
            for (const Event& e : events)
            {
                if (e.code >= 500)
                    Input::MouseButtonCallback(nullptr, e.code - 500, e.down ? GLFW_PRESS : GLFW_RELEASE, 0);
                else
                    Input::KeyCallback(nullptr, e.code, 0, e.down ? GLFW_PRESS : GLFW_RELEASE, 0);
            }
        };
        deliver(c.before);
        // An earlier frame's steps: what was pressed then is no tap of this frame.
        Input::BeginFixedSteps(1);
        Input::EndFixedStep();

        // As the window system does: the frame's events arrive at the end of its update, then the
        // engine runs the frame's fixed steps.
        class PollAndCount : public System
        {
        public:
            PollAndCount(const Case& c, std::function<void(const std::vector<Event>&)> deliver)
                : System("Poll and count"), c(c), deliver(std::move(deliver))
            {
            }
            bool Startup() override { return true; }
            void Shutdown() override {}
            void PostUpdate() override
            {
                deliver(c.atPoll);
                Engine::Quit();
            }
            void FixedUpdate() override
            {
                ++steps;
                const int code = c.atPoll.front().code;
                const bool down = code >= 500 ? Input::IsMouseButtonDown(code - 500) : Input::IsKeyDown(code);
                // Down for the first steps only, never again once up.
                EXPECT_TRUE(!down || downSteps == steps - 1) << "step " << steps;
                downSteps += down ? 1 : 0;
            }
            const Case& c;
            std::function<void(const std::vector<Event>&)> deliver;
            int steps = 0;
            int downSteps = 0;
        } probe(c, deliver);
        ScriptClock({0, c.frameNs, c.frameNs});
        Engine::AddSystem(&probe);
        ASSERT_TRUE(Engine::Init());
        Engine::Run();
        EXPECT_EQ(probe.steps, c.steps);
        EXPECT_EQ(probe.downSteps, c.stepsDown);
        // Once the steps are done the tap is over: the next frame's update sees the key up.
        EXPECT_EQ(Input::IsKeyDown(left), c.stepsDown == c.steps && c.atPoll.back().down);
    }
    Input::ResetForTests();
}
