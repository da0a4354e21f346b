/*
 * Checks the undo and redo histories: what recording does, how many actions are kept, how actions
 * move between the two sides, and what happens when a callable throws. The histories are reached
 * through free functions and outlive a single test, so the fixture clears them on both sides of
 * each one. Tests compare the order of entries in `calls` with the history counts and the captured
 * log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/UndoRedo.h"
#include "engine/LogSystem.h"
#include "support/TestSupport.h"

using namespace EDITOR;

namespace UndoRedoTestsLocal
{
    // Each test starts and ends with empty histories; `calls` records which callables ran.
    class UndoRedo : public ::testing::Test
    {
    protected:
        UndoRedo()
        {
            ClearHistory();
            // Repeated log lines share one entry: a line of its own keeps this test's first line apart.
            LogMessage("%s", ::testing::UnitTest::GetInstance()->current_test_info()->name());
        }
        // Recorded actions capture `this`, so they must be gone before the fixture is.
        ~UndoRedo() override { ClearHistory(); }

        Action Make(const std::string& name)
        {
            return Action{name, [this, name] { calls.push_back("redo " + name); },
                          [this, name] { calls.push_back("undo " + name); }};
        }

        std::vector<std::string> calls;
    };
}
using namespace UndoRedoTestsLocal;

TEST_F(UndoRedo, RecordingLogsAndCallsNothing)
{
    // Starts after the constructor's own log line, so the two texts expected below come from the
    // two recordings.
    TestSupport::LogCapture log;
    RecordAction(Make("Move"));
    RecordAction(Action{"", {}, {}});
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(log.Contains("[Message]: Action: Move"));
    const std::vector<std::string> texts = log.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], "[Message]: Action: ");
}

TEST_F(UndoRedo, TheHistoryKeepsTheNewest32)
{
    for (int i = 0; i < 33; ++i)
        RecordAction(Make(std::to_string(i)));
    EXPECT_EQ(UndoCount(), MaxRecordedActions);
    // Eight more undos than there are actions; the surplus ones do nothing.
    for (int i = 0; i < 40; ++i)
        Undo();
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(RedoCount(), 32u);
    EXPECT_EQ(calls.front(), "undo 32");
    EXPECT_EQ(calls.back(), "undo 1"); // "0" was dropped
}

TEST_F(UndoRedo, UndoAndRedoStepThroughBothHistories)
{
    TestSupport::LogCapture log;
    // With both histories empty, neither call logs anything.
    Undo();
    Redo();
    EXPECT_TRUE(log.Texts().empty());

    RecordAction(Make("A"));
    RecordAction(Make("B"));
    Undo();
    RecordAction(Make("C")); // B can no longer be redone
    EXPECT_EQ(RedoCount(), 0u);
    // The undo history now holds A and C, so C is undone first, then A, and Redo brings back A as
    // the latest undone.
    Undo();
    Undo();
    Redo();
    EXPECT_EQ(calls, (std::vector<std::string>{"undo B", "undo C", "undo A", "redo A"}));
    EXPECT_TRUE(log.Contains("[Message]: Undo: C"));
    EXPECT_TRUE(log.Contains("[Message]: Redo: A"));
}

TEST_F(UndoRedo, AnActionWhoseUndoThrowsStillMoves)
{
    RecordAction(Action{"Broken", [this] { calls.push_back("redo"); }, [] { throw std::runtime_error("no"); }});
    RecordAction(Action{"Empty", {}, {}});
    // Capturing starts after the recordings, which log lines of their own.
    TestSupport::LogCapture log;
    // "Empty" was recorded last, so it goes first; calling an empty std::function throws
    // std::bad_function_call.
    Undo(); // an empty callable throws too
    Undo();
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(RedoCount(), 2u);
    // A throwing undo moves its action but leaves no "Undo:" line.
    EXPECT_TRUE(log.Texts().empty());
    // "Broken" was undone last, so it is redone first, and its redo callable works.
    Redo();
    EXPECT_EQ(calls, std::vector<std::string>{"redo"});
    EXPECT_TRUE(log.Contains("[Message]: Redo: Broken"));
}
