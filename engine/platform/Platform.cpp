#include "engine/platform/Platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Platform
{
    namespace
    {
        std::optional<fs::path> Env(const char* name)
        {
            const char* value = std::getenv(name);
            if (value == nullptr || *value == '\0')
                return std::nullopt;
            return fs::path(value);
        }
    }

    std::optional<fs::path> UserFolder(Folder folder)
    {
        const bool roaming = folder == Folder::Roaming;
        if (auto base = Env(roaming ? "APPDATA" : "LOCALAPPDATA"))
            return *base / AppFolderName;
        if (auto xdg = Env(roaming ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME"))
            return *xdg / AppFolderName;
        if (auto home = Env("HOME"))
            return *home / (roaming ? fs::path(".config") : fs::path(".local") / "share") / AppFolderName;
        return std::nullopt;
    }

    fs::path ResolveLinks(const fs::path& file, std::error_code& error)
    {
        error.clear();
        fs::path path = file;
        // The system's own limit on links followed in one path (SYMLOOP_MAX on Linux).
        for (int followed = 0; followed <= 40; ++followed)
        {
            struct stat info = {};
            if (::lstat(path.c_str(), &info) != 0)
            {
                if (errno == ENOENT)
                    return path; // nothing there yet, or a link to nothing: the file to make
                error.assign(errno, std::generic_category());
                return {};
            }
            if (!S_ISLNK(info.st_mode))
                return path;
            std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
            const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length < 0)
            {
                error.assign(errno, std::generic_category());
                return {};
            }
            if (static_cast<std::size_t>(length) >= target.size())
                continue; // the link changed while it was read: read it again
            target.resize(static_cast<std::size_t>(length));
            const fs::path next(target);
            path = next.is_absolute() ? next : path.parent_path() / next;
        }
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
        return {};
    }

    namespace
    {
        // What a write may replace: nothing (a missing file), or a regular file it can read, by the
        // rule that reads files (a FIFO, a device or a folder in its place is kept). Its permissions,
        // kept for the file that replaces it, in `mode`; the reason otherwise.
        std::error_code CheckReplaceable(const fs::path& file, mode_t& mode)
        {
            std::error_code error;
            const int handle = OpenToReplace(file, error);
            if (handle < 0)
                return error;
            struct stat info = {};
            if (::fstat(handle, &info) != 0)
                error.assign(errno, std::generic_category());
            ::close(handle);
            mode = info.st_mode & 0777;
            return error;
        }
    } // namespace

    WriteResult WriteFileAtomic(const fs::path& target, std::string_view content)
    {
        std::error_code linkError;
        const fs::path file = ResolveLinks(target, linkError);
        if (linkError)
            return WriteResult{linkError.message()};
        // Each reason names the file it is about where that is not the target the caller names: the
        // file a link leads to, or the temporary.
        const auto at = [&](const std::error_code& code)
        {
            return WriteResult{code.message() +
                               (file == target ? std::string() : " (" + file.string() + ", where the link leads)")};
        };
        mode_t mode = 0;
        // Through the links as a read goes: a link into a folder that does not exist is refused as such.
        const std::error_code unreplaceable = CheckReplaceable(target, mode);
        if (unreplaceable && !IsMissing(unreplaceable))
            return at(unreplaceable);

        fs::path temp = file;
        temp += ".tmp" + std::to_string(::getpid());
        const auto atTemporary = [&temp](const std::error_code& code)
        { return WriteResult{code.message() + " (the temporary " + temp.string() + ")"}; };
        // Once the temporary is this write's own.
        const auto failed = [&temp, &atTemporary](int code)
        {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return atTemporary(std::error_code(code, std::generic_category()));
        };
        // Not through a link, nor waiting on a FIFO: what is in the temporary's way is someone's, and is
        // left as it is.
        struct stat there = {};
        if (::lstat(temp.c_str(), &there) == 0)
            if (const std::error_code inTheWay = NotRegular(there.st_mode))
                return atTemporary(inTheWay);
        const int handle =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (handle < 0)
            return atTemporary(std::error_code(errno, std::generic_category()));
        if (const std::error_code inTheWay = ::fstat(handle, &there) != 0
                                                 ? std::error_code(errno, std::generic_category())
                                                 : NotRegular(there.st_mode))
        {
            ::close(handle);
            return atTemporary(inTheWay);
        }
        for (std::size_t written = 0; written < content.size();)
        {
            const ssize_t count = ::write(handle, content.data() + written, content.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
            {
                const int code = errno;
                ::close(handle);
                return failed(code);
            }
            written += static_cast<std::size_t>(count);
        }
        // The user's choice of who may read the file holds for the new one too.
        if (!unreplaceable && ::fchmod(handle, mode) != 0)
        {
            const int code = errno;
            ::close(handle);
            return failed(code);
        }
        if (::close(handle) != 0)
            return failed(errno);
        std::error_code ec;
        fs::rename(temp, file, ec);
        if (ec)
        {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return at(ec);
        }
        return {};
    }

    namespace
    {
        // Whether `file` is a regular file holding exactly `content`, read by the rule that reads files
        // (a FIFO is not waited on, nor a device read).
        bool Holds(const fs::path& file, std::string_view content)
        {
            std::error_code error;
            const int handle = OpenToReplace(file, error);
            if (handle < 0)
                return false;
            struct stat info = {};
            bool same = ::fstat(handle, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) == content.size();
            char block[65536];
            for (std::size_t at = 0; same;)
            {
                const ssize_t count = ::read(handle, block, sizeof block);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                {
                    same = count == 0 && at == content.size();
                    break;
                }
                const std::size_t length = static_cast<std::size_t>(count);
                same = length <= content.size() - at && std::memcmp(block, content.data() + at, length) == 0;
                at += length;
            }
            ::close(handle);
            return same;
        }
    } // namespace

    WriteResult WriteFileIfChanged(const fs::path& target, std::string_view content)
    {
        if (Holds(target, content))
            return {};
        return WriteFileAtomic(target, content);
    }

    std::optional<long> TemporaryFileWriter(std::string_view fileName)
    {
        constexpr std::string_view Marker = ".tmp";
        const std::size_t marker = fileName.rfind(Marker);
        if (marker == std::string_view::npos || marker == 0)
            return std::nullopt;
        const std::string_view digits = fileName.substr(marker + Marker.size());
        // Process ids are positive and fit a pid_t; more digits are no id of ours.
        if (digits.empty() || digits.size() > 10 || digits.front() == '0')
            return std::nullopt;
        long id = 0;
        for (char c : digits)
        {
            if (c < '0' || c > '9')
                return std::nullopt;
            id = id * 10 + (c - '0');
        }
        if (id > INT_MAX)
            return std::nullopt;
        return id;
    }

    std::string_view TemporaryFileTarget(std::string_view fileName)
    {
        return TemporaryFileWriter(fileName) ? fileName.substr(0, fileName.rfind(".tmp")) : std::string_view();
    }

    bool IsAbandonedTemporary(std::string_view fileName)
    {
        const auto writer = TemporaryFileWriter(fileName);
        if (!writer)
            return false;
        if (*writer == ::getpid())
            return true;
        // A process of another user answers EPERM: it runs.
        return ::kill(static_cast<pid_t>(*writer), 0) != 0 && errno == ESRCH;
    }

    namespace
    {
        // A rename that never replaces: false, with file_exists, when the target is there.
        bool RenameNoReplace(const fs::path& from, const fs::path& to, std::error_code& error)
        {
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
                return true;
            if (errno != EINVAL && errno != ENOSYS)
            {
                error.assign(errno, std::generic_category());
                return false;
            }
            // A file system without the flag: a look first.
            if (fs::exists(to, error) || error)
            {
                if (!error)
                    error = std::make_error_code(std::errc::file_exists);
                return false;
            }
            fs::rename(from, to, error);
            return !error;
        }

        // The local time as "20250521-134502".
        std::string TimeStamp()
        {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char text[32] = {};
            std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
            return text;
        }
    }

    fs::path MoveAside(const fs::path& link, std::error_code& error)
    {
        const fs::path file = ResolveLinks(link, error);
        if (error)
            return {};
        const std::string stamp = TimeStamp();
        for (int copy = 0; copy < 1000; ++copy)
        {
            fs::path aside = file;
            aside += copy == 0 ? std::string(".bad")
                               : "." + stamp + (copy == 1 ? std::string() : "-" + std::to_string(copy)) + ".bad";
            error.clear();
            if (RenameNoReplace(file, aside, error))
                return aside;
            if (error != std::errc::file_exists)
                return {};
        }
        return {};
    }

    long CurrentThreadId()
    {
        return static_cast<long>(::syscall(SYS_gettid));
    }

    std::int64_t ThreadCpuTime()
    {
        timespec now{};
        if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
            return 0;
        return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    std::optional<ThreadSchedule> ReadThreadSchedule(long threadId)
    {
        const auto read = [threadId](const char* file, char* text, std::size_t size)
        {
            char path[64];
            std::snprintf(path, sizeof(path), "/proc/self/task/%ld/%s", threadId, file);
            const int handle = ::open(path, O_RDONLY | O_CLOEXEC);
            if (handle < 0)
                return false;
            const ssize_t count = ::read(handle, text, size - 1);
            ::close(handle);
            if (count <= 0)
                return false;
            text[count] = '\0';
            return true;
        };
        // "<time running> <time waiting to run> <time slices>", in nanoseconds.
        char text[512];
        unsigned long long ran = 0, waited = 0, slices = 0;
        if (!read("schedstat", text, sizeof(text)) || std::sscanf(text, "%llu %llu %llu", &ran, &waited, &slices) != 3)
            return std::nullopt;
        ThreadSchedule schedule;
        schedule.ran = static_cast<std::int64_t>(ran);
        schedule.waited = static_cast<std::int64_t>(waited);
        schedule.slices = static_cast<std::int64_t>(slices);
        // "<id> (<name>) <state> ...": the name may hold spaces and brackets, the state follows the last ')'.
        if (!read("stat", text, sizeof(text)))
            return std::nullopt;
        const char* end = std::strrchr(text, ')');
        if (end == nullptr || end[1] != ' ')
            return std::nullopt;
        schedule.runnable = end[2] == 'R';
        return schedule;
    }
}
