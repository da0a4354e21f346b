#pragma once
#include <filesystem>
#include <string>

// A file the programs read and write back that exists but cannot be read (no permission, an I/O
// error, a folder in its place) is not a missing file: the run goes on without it and writes
// nothing over it, so that nothing it holds is lost. Its owner says so when it finds the file and
// again as the run ends, in these words.
namespace UnreadableFiles
{
    // "<file> cannot be read (<reason>): <instead>, and nothing is written over it this run".
    void TellFound(const std::filesystem::path& file, const std::string& reason, const char* instead);
    // "<file> was not written: it could not be read (<reason>), and is kept as it was".
    void TellNotWritten(const std::filesystem::path& file, const std::string& reason);
} // namespace UnreadableFiles
