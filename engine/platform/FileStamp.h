#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace Platform
{
    // What tells one state of a file from another without reading it: when it was last written, how
    // long it is, and which file it is (one renamed over it, as a `git pull` or an editor's save puts
    // a file in place, is another). Two stamps of one file differ once anything wrote it between them,
    // also within the file system's clock tick when its length changed.
    struct FileStamp
    {
        std::int64_t writtenSeconds = 0;
        std::int64_t writtenNanoseconds = 0;
        std::uint64_t size = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;

        bool operator==(const FileStamp&) const = default;
    };

    // The stamp of the file a path names, through its symbolic links; none when nothing can be found
    // there (no file, a link to nothing, no permission on its folder).
    std::optional<FileStamp> StampOf(const std::filesystem::path& file);
}
