#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/platform/FileRead.h"

// The pieces of the other platform that we provide ourselves: per-user folders, safe file writes
// and, in FileRead.h, the rule by which a file is read whole.
namespace Platform
{
    enum class Folder
    {
        Roaming, // APPDATA, else $XDG_CONFIG_HOME (default ~/.config)
        Local,   // LOCALAPPDATA, else $XDG_DATA_HOME (default ~/.local/share)
    };

    inline constexpr const char* AppFolderName = "Ashenmoor";

    // "<base>/Ashenmoor"; nothing is created. Empty when no base folder can be found.
    std::optional<std::filesystem::path> UserFolder(Folder folder);

    // What a write came to: true when done; otherwise false, with the system's reason ("No space
    // left on device").
    struct WriteResult
    {
        std::string error;
        explicit operator bool() const { return error.empty(); }
    };

    // Writes beside the target first and renames over it, so a failed write never
    // damages the file that was there. On failure the old file is intact.
    // A target that is a symbolic link (a save kept in a synced folder) is written through: the
    // file at the end of its chain of links is replaced and the link stays (ResolveLinks). The
    // temporary is "<that file>.tmp<id of the writing process>", and the new file keeps the old
    // one's permissions. A file that exists but cannot be read (no permission, a folder in its
    // place) is never written over: the write fails with the system's reason.
    WriteResult WriteFileAtomic(const std::filesystem::path& target, std::string_view content);
    // The same, for a file a program writes by itself (not at the user's word): where the file (through
    // its links) already holds exactly `content`, nothing is written and its stamp stays, since a
    // program writes a file only when what it holds changed.
    WriteResult WriteFileIfChanged(const std::filesystem::path& target, std::string_view content);

    // The file a write of `file` replaces: `file` itself, or where it is a symbolic link, the end
    // of its chain of links (a relative link names a path from the link's own folder; a link to
    // nothing names the file a write creates). Empty, with the system's reason in `error`, for a
    // chain that does not end ("Too many levels of symbolic links") or cannot be followed.
    std::filesystem::path ResolveLinks(const std::filesystem::path& file, std::error_code& error);

    // The id of the process that wrote the file when its name has exactly the form of
    // WriteFileAtomic's temporaries ("<name>.tmp<digits>"); empty for every other name.
    std::optional<long> TemporaryFileWriter(std::string_view fileName);
    // The name of the file such a temporary was written for ("<name>" of "<name>.tmp<digits>");
    // empty for every other name.
    std::string_view TemporaryFileTarget(std::string_view fileName);
    // A temporary that no write will finish: its writer no longer runs, or it is this process,
    // whose writes finish within the call that starts them (so a file of its own found between
    // calls comes from an earlier process that had the same id). False for other names.
    bool IsAbandonedTemporary(std::string_view fileName);

    // Moves a file that could not be read out of the way of the next write: to "<file>.bad", or, where
    // an earlier damaged copy is kept under that name, to "<file>.<date>-<time>.bad" (with "-2",
    // "-3", ... for more within one second). No kept copy is ever written over. A symbolic link
    // stays where it is: the file it leads to is moved beside itself, and the next write through
    // the link makes a new one. The new path, or an empty one with the system's reason in `error`.
    std::filesystem::path MoveAside(const std::filesystem::path& file, std::error_code& error);

    // Time limits on a busy machine: a thread kept waiting for a processor has not been running.
    // The calling thread's id in the system (its tid), for ReadThreadSchedule.
    long CurrentThreadId();
    // The processor time the calling thread has used, in nanoseconds.
    std::int64_t ThreadCpuTime();
    // What the scheduler counts of a thread of this process since it began: the processor time it
    // has run (brought up to date when it is switched out, or at the scheduler's next tick), the
    // time it has waited for a processor while ready to run, in nanoseconds (a wait is counted only
    // when the thread is next given a processor: one that waits now is not in it yet), how many times
    // it was given one, and whether it is ready to run now (running or waiting for a processor)
    // rather than asleep or blocked. Empty where the system keeps no such count.
    struct ThreadSchedule
    {
        std::int64_t ran = 0;
        std::int64_t waited = 0;
        std::int64_t slices = 0;
        bool runnable = false;
    };
    std::optional<ThreadSchedule> ReadThreadSchedule(long threadId);
}
