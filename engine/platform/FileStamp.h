#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/platform/FileRead.h"

namespace Platform
{
    // What tells one state of a file from another without reading it: when it was last written, how
    // long it is, and which file it is (one renamed over it, as a `git pull` or an editor's save puts
    // a file in place, is another). Two stamps of one file differ once anything wrote it between them,
    // also within the file system's clock tick when its length changed. They differ too when nothing
    // changed what the file holds (a `touch`, the same bytes written back): the stamp says that a file
    // may have changed, its bytes whether it did (ContentHash).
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

    // What a file holds, told without keeping it: its length and a 64-bit hash of its bytes. Two
    // contents that differ pass for one only by a collision of the hash (about one chance in 2^64 for
    // any change, and then a change missed, never a file lost).
    struct ContentHash
    {
        std::uint64_t length = 0;
        std::uint64_t hash = 0;

        bool operator==(const ContentHash&) const = default;
    };
    ContentHash HashOf(std::string_view bytes);

    // A file as a reader took it: its stamp, and what it held, both none where they could not be
    // told (no file; a file whose bytes do not read by the one read rule).
    struct FileState
    {
        std::optional<FileStamp> stamp;
        std::optional<ContentHash> content;
    };
    // The file as it is now, through its symbolic links, its bytes read whole as a file of `kind`.
    FileState StateOf(const std::filesystem::path& file, FileKind kind);

    // Whether a file now in state `now` holds something else than it did in state `then`. The bytes
    // decide where both are known: a touched file, or one written back with the same bytes, is no
    // change, and a rewrite of the same length within one tick of a coarse clock (which leaves the
    // stamp as it was) is one. Where either's bytes are not known, the stamps decide. A file that is
    // not there now holds nothing that a write could replace: no change.
    bool HoldsOtherThan(const FileState& now, const FileState& then);
}
