// One libFuzzer target: MARROWFEN_FUZZ_ENTRY names the loader entry it feeds (see fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

#include "fuzz/entries/FuzzEntries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEntries::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzEntries::MARROWFEN_FUZZ_ENTRY(data, size);
    return 0;
}
