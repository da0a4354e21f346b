#include <cstdint>

#include "app/Entry.h"

// Hybrid-graphics drivers read these to pick the discrete GPU.
extern "C"
{
    __attribute__((visibility("default"))) std::uint32_t NvOptimusEnablement = 1;
    __attribute__((visibility("default"))) std::uint32_t AmdPowerXpressRequestHighPerformance = 1;
}

int main()
{
    return Entry::Main();
}
