#pragma once
#include <functional>
#include <string>
#include <vector>

struct ProfileRecord
{
    std::string name;
    std::vector<double> samples;
};

// The debug tools' home. For now it holds the function profiler, which every system uses;
// the overlay and console join it as a system of the engine's list.
class DebugSystem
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
