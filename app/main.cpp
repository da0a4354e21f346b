#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Entry.h"
#include "engine/platform/Process.h"
#include "engine/platform/QuitSignals.h"

// Hybrid-graphics drivers read these to pick the discrete GPU.
extern "C"
{
    __attribute__((visibility("default"))) std::uint32_t NvOptimusEnablement = 1;
    __attribute__((visibility("default"))) std::uint32_t AmdPowerXpressRequestHighPerformance = 1;
}

int main(int argc, char** argv)
{
    Platform::RestartWithLargePages(argv);
    Platform::NameProcessAfterProgram();
    // Output piped into a program that ends first (`| tee` and Ctrl+C) must not end this one.
    Platform::IgnoreBrokenPipes();
    // The editor's Run.sh names the scene to start on.
    const int status = Entry::Main(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    Platform::EndByQuitSignal();
    return status;
}
