/*
 * Checks the figures computed from a record's samples and the table drawn from the profiler's
 * records. The second test drives the profiler with a clock it sets by hand, draws the tab
 * headlessly and searches the captured text. The profiler's state is global, so that test resets
 * it before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <imgui.h>

#include "debug/DebugSystem.h"
#include "debug/ProfilerTab.h"
#include "engine/Profiler.h"
#include "support/HeadlessImGui.h"

TEST(ProfilerTab, RowsGiveTheFastestSlowestMeanAndLatest)
{
    struct Case
    {
        std::vector<double> samples;
        double min, max, avg, cur;
    };
    const std::vector<Case> cases = {
        {{0.001, 0.004, 0.001}, 0.001, 0.004, 0.002, 0.001},
        {{-0.002, -0.001}, -0.002, 0.0, -0.0015, -0.001}, // a clock that ran backwards: Max stays 0
        {{}, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        const ProfilerRow row = ProfilerRow::Of(ProfileRecord{"F", c.samples});
        EXPECT_DOUBLE_EQ(row.min, c.min);
        EXPECT_DOUBLE_EQ(row.max, c.max);
        EXPECT_DOUBLE_EQ(row.avg, c.avg);
        EXPECT_DOUBLE_EQ(row.cur, c.cur);
    }
    EXPECT_EQ(ProfilerRow::Milliseconds(0.0015), "1.500000 ms");
    EXPECT_EQ(ProfilerRow::Milliseconds(0.0), "0.000000 ms");
}

TEST(ProfilerTab, TheTableListsRecordsInOrderAndTimesItselfAsSelf)
{
    double now = 0.0;
    Profiler::ResetProfiler();
    Profiler::SetProfileTimer([&] { return now; });
    Profiler::ProfileBegin("Zeta Update");
    // The clock counts in seconds, so this span of 0.002 is shown as "2.000000 ms".
    now = 0.002;
    Profiler::ProfileEnd();
    Profiler::ProfileBegin("Alpha Update");
    now = 0.003;
    Profiler::ProfileEnd();

    TestSupport::HeadlessImGui gui;
    ProfilerTab tab;
    const std::string text = gui.CaptureText(
        [&]
        {
            // Set inside the callback because both the storage and the id belong to the current
            // window; a closed node would hide the rows.
            ImGui::GetStateStorage()->SetInt(ImGui::GetID("Function Profiler"), 1); // the tree node open
            tab.DrawTab();
        });
    const std::size_t zeta = text.find("Zeta Update"), alpha = text.find("Alpha Update");
    ASSERT_NE(zeta, std::string::npos) << text;
    ASSERT_NE(alpha, std::string::npos) << text;
    EXPECT_LT(zeta, alpha) << "record order, not names";
    EXPECT_NE(text.find("2.000000 ms"), std::string::npos) << text;
    EXPECT_NE(text.find("FPS: "), std::string::npos);

    const auto& records = Profiler::GetProfileRecords();
    // The two records made above and the one that drawing the tab added.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.back().name, "Self");
    // The timer holds a reference to the local clock, so it must be replaced before the test
    // returns.
    Profiler::SetProfileTimer(nullptr);
    Profiler::ResetProfiler();
}
