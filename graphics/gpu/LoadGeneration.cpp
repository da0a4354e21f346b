/*
 * Keeps one count for the whole process, starting at zero.
 */
#include "graphics/gpu/LoadGeneration.h"

namespace
{
    std::uint64_t generation = 0;
}

void LoadGeneration::Advance()
{
    ++generation;
}

std::uint64_t LoadGeneration::Current()
{
    return generation;
}
