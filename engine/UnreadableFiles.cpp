/*
 * Words the two warnings about a file that exists but cannot be read. Both only log, so keeping
 * the file unwritten is up to the caller.
 */
#include "engine/UnreadableFiles.h"

#include "engine/LogSystem.h"

namespace UnreadableFiles
{
    void TellFound(const std::filesystem::path& file, const std::string& reason, const char* instead)
    {
        LogWarning("%s cannot be read (%s): %s, and nothing is written over it this run", file.string().c_str(),
                   reason.c_str(), instead);
    }

    void TellNotWritten(const std::filesystem::path& file, const std::string& reason)
    {
        LogWarning("%s was not written: it could not be read (%s), and is kept as it was", file.string().c_str(),
                   reason.c_str());
    }
} // namespace UnreadableFiles
