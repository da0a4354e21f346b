#pragma once
#include <cstdint>

// Counts the texture and shader builds and releases. GL may give a released object's name to the
// next one it makes, so whatever remembers objects by name also checks this count.
namespace LoadGeneration
{
    void Advance();
    std::uint64_t Current();
}
