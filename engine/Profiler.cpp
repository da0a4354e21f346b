/*
 * Times named stretches of code that may nest. Beginning pushes a name and start time on a stack,
 * and ending takes the newest off and adds its duration to the record of that name, so ends must
 * come in the reverse order of their begins. An outer sample's time includes the inner ones.
 */
#include <algorithm>
#include <numeric>

#include <GLFW/glfw3.h>

#include "engine/Profiler.h"

namespace
{
    struct OpenSample
    {
        std::string name;
        double start;
    };

    struct ProfilerState
    {
        std::vector<OpenSample> open;
        std::vector<ProfileRecord> records;
        std::function<double()> timer;
    };

    ProfilerState& State()
    {
        static ProfilerState state;
        return state;
    }

    double Now()
    {
        auto& timer = State().timer;
        return timer ? timer() : glfwGetTime();
    }
}

void Profiler::ProfileBegin(const char* name)
{
    State().open.push_back(OpenSample{name, Now()});
}

void Profiler::ProfileEnd()
{
    auto& state = State();
    if (state.open.empty())
        return;
    // Read first, so the search for the record is not timed.
    const double duration = Now() - state.open.back().start;
    const std::string& name = state.open.back().name;

    auto it = std::find_if(state.records.begin(), state.records.end(),
                           [&](const ProfileRecord& r) { return r.name == name; });
    if (it == state.records.end())
    {
        state.records.push_back(ProfileRecord{name, {duration}});
        it = state.records.end() - 1;
    }
    else
    {
        it->samples.push_back(duration);
    }
    // Popped only now, because name refers into this entry.
    state.open.pop_back();

    auto& samples = it->samples;
    if (samples.size() > MaxProfileSamples)
    {
        // Keep the extremes and the mean, so the view's statistics stay meaningful.
        const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
        const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / double(samples.size());
        // The 2501st sample cuts the list to three, and 2498 more bring the next cut.
        samples = {*lo, *hi, mean};
    }
}

const std::vector<ProfileRecord>& Profiler::GetProfileRecords() { return State().records; }

void Profiler::SetProfileTimer(std::function<double()> timer) { State().timer = std::move(timer); }

void Profiler::ResetProfiler()
{
    // An end whose begin is dropped here finds nothing open and records nothing.
    State().open.clear();
    State().records.clear();
}
