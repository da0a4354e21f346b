#pragma once
#include <string>

#include "debug/DebugTab.h"

struct ProfileRecord;

// The frame rate and the function profiler's table of timings.
class ProfilerTab : public DebugTab
{
public:
    const char* GetName() const override { return "Profiler"; }
    void DrawTab() override;
};

// The four times of one profiler row, in seconds: the fastest, the slowest (never below 0), the
// mean and the latest sample. A record without samples gives zeros.
struct ProfilerRow
{
    double min = 0.0;
    double max = 0.0;
    double avg = 0.0;
    double cur = 0.0;

    static ProfilerRow Of(const ProfileRecord& record);
    // Seconds as the table shows them: milliseconds with six decimals and " ms".
    static std::string Milliseconds(double seconds);
};
