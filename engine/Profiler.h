#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct ProfileRecord
{
    std::string name;
    std::vector<double> samples;
};

// The function profiler every system samples its phases with. It lives in the core so that any
// layer can time itself; the debug tools read the records and the debug system carries these same
// calls under its own name.
class Profiler
{
public:
    static void ProfileBegin(const char* name);
    // Closes the newest open sample; does nothing when none is open.
    static void ProfileEnd();

    static const std::vector<ProfileRecord>& GetProfileRecords();

    // Test seams: the timer in seconds (GLFW's by default) and clearing the records.
    static void SetProfileTimer(std::function<double()> timer);
    static void ResetProfiler();

    static constexpr std::size_t MaxProfileSamples = 2500;
};
