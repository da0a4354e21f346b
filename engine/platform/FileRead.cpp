#include "engine/platform/FileRead.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/Platform.h"

namespace fs = std::filesystem;

namespace Platform
{
    namespace
    {
        constexpr std::uintmax_t KiB = 1024;
        constexpr std::uintmax_t MiB = 1024 * KiB;

        struct KindLimit
        {
            const char* name;
            std::uintmax_t most;
        };

        // In the order of FileKind. Each most is many times the largest real file of its kind, and
        // small enough that a file of that size costs the program no more than a large level does.
        constexpr KindLimit Limits[] = {
            // The largest shipped document, the cellar scene with its baked nav mesh, holds 7.2 MB; a
            // parsed document takes several times its text in memory.
            {"a document", 64 * MiB},
            // The largest shipped script holds 6 KB, a shader 4 KB, config.cfg under 1 KB: this leaves
            // room for a generated table of data thousands of times larger.
            {"a text file", 16 * MiB},
            // A 4096 x 4096 RGBA picture stored without compression; a real picture of the most the
            // decoder takes (8192 x 8192) compresses well below it. The largest shipped holds 1.2 KB.
            {"an image", 64 * MiB},
            // Twelve minutes of CD-quality WAV, hours of Ogg; decoded whole a sound takes twice a
            // 16-bit file's size. The largest shipped holds 32 KB.
            {"a sound", 128 * MiB},
            // The largest common fonts (whole CJK sets) hold about 20 MB; the shipped one 0.7 MB.
            {"a font", 32 * MiB},
            // The file is its 52-byte record.
            {"a palette", 64 * KiB},
        };

        // The reasons of the rule, as the values of FileReadCategory's codes; a file larger than its
        // kind's most is TooLarge plus the kind.
        enum Refusal : int
        {
            Fifo = 1,
            Device,
            Socket,
            Link,
            OtherNode,
            IntoMissingFolder,
            TooLarge = 100,
        };

        std::string SizeText(std::uintmax_t bytes)
        {
            char text[32];
            if (bytes % MiB == 0)
                std::snprintf(text, sizeof text, "%ju MB", bytes / MiB);
            else
                std::snprintf(text, sizeof text, "%ju KB", bytes / KiB);
            return text;
        }

        class ReadRefusals final : public std::error_category
        {
        public:
            const char* name() const noexcept override { return "file read"; }

            std::string message(int code) const override
            {
                switch (code)
                {
                case Fifo:
                    return "Is a FIFO, not a regular file";
                case Device:
                    return "Is a device, not a regular file";
                case Socket:
                    return "Is a socket, not a regular file";
                case Link:
                    return "Is a symbolic link, not a regular file";
                case OtherNode:
                    return "Is not a regular file";
                case IntoMissingFolder:
                    return "Leads into a folder that does not exist";
                default:
                    break;
                }
                const int kind = code - TooLarge;
                if (kind >= 0 && kind < static_cast<int>(std::size(Limits)))
                    return "File too large: more than the " + SizeText(Limits[kind].most) + " " + Limits[kind].name +
                           " may hold";
                return "Unknown reason " + std::to_string(code);
            }
        };

        std::error_code RefusalCode(int refusal)
        {
            return {refusal, FileReadCategory()};
        }

        // What of a file's kind of node (or size) keeps it from being read whole; nothing for a regular
        // file within the most.
        std::error_code Refused(const struct stat& info, std::uintmax_t most, FileKind kind)
        {
            if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > most)
                return RefusalCode(TooLarge + static_cast<int>(kind));
            return NotRegular(info.st_mode);
        }

        // A symbolic link whose chain ends in a folder that does not exist: a synced folder that is not
        // mounted, where the user's file may well be. That is no missing file.
        bool LeadsIntoMissingFolder(const fs::path& path)
        {
            std::error_code linkError;
            const fs::path end = ResolveLinks(path, linkError);
            if (linkError || end == path || end.parent_path().empty())
                return false;
            struct stat folder = {};
            return ::stat(end.parent_path().c_str(), &folder) != 0 && errno == ENOENT;
        }

        std::error_code OpenFailure(const fs::path& path, int code)
        {
            if (code == ENOENT && LeadsIntoMissingFolder(path))
                return RefusalCode(IntoMissingFolder);
            return {code, std::generic_category()};
        }

        int OpenRegular(const fs::path& path, std::uintmax_t most, FileKind kind, std::error_code& error)
        {
            error.clear();
            // A look first: a device is never opened (opening one may act), nor a FIFO waited on.
            struct stat info = {};
            if (::stat(path.c_str(), &info) != 0)
            {
                error = OpenFailure(path, errno);
                return -1;
            }
            if ((error = Refused(info, most, kind)))
                return -1;
            // Whatever took the file's place since the look, this open does not wait for it, and it is
            // looked at again below.
            const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (handle < 0)
            {
                error = OpenFailure(path, errno);
                return -1;
            }
            if (::fstat(handle, &info) != 0)
                error.assign(errno, std::generic_category());
            else
                error = Refused(info, most, kind);
            const int flags = error ? -1 : ::fcntl(handle, F_GETFL);
            if (!error && (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0))
                error.assign(errno, std::generic_category());
            if (error)
            {
                ::close(handle);
                return -1;
            }
            return handle;
        }
    } // namespace

    std::error_code NotRegular(unsigned mode)
    {
        if (S_ISREG(mode))
            return {};
        if (S_ISDIR(mode))
            return std::make_error_code(std::errc::is_a_directory);
        if (S_ISFIFO(mode))
            return RefusalCode(Fifo);
        if (S_ISCHR(mode) || S_ISBLK(mode))
            return RefusalCode(Device);
        if (S_ISSOCK(mode))
            return RefusalCode(Socket);
        if (S_ISLNK(mode))
            return RefusalCode(Link);
        return RefusalCode(OtherNode);
    }

    std::uintmax_t MostBytes(FileKind kind)
    {
        return Limits[static_cast<int>(kind)].most;
    }

    const std::error_category& FileReadCategory()
    {
        static const ReadRefusals category;
        return category;
    }

    int OpenFileToRead(const fs::path& path, FileKind kind, std::error_code& error)
    {
        return OpenRegular(path, MostBytes(kind), kind, error);
    }

    int OpenToReplace(const fs::path& path, std::error_code& error)
    {
        return OpenRegular(path, UINTMAX_MAX, FileKind::Document, error);
    }

    std::optional<std::string> ReadFileBytes(const fs::path& path, FileKind kind, std::error_code& error)
    {
        const int file = OpenFileToRead(path, kind, error);
        if (file < 0)
            return std::nullopt;
        const std::uintmax_t most = MostBytes(kind);
        std::string bytes;
        struct stat info = {};
        if (::fstat(file, &info) == 0 && info.st_size > 0)
            bytes.reserve(static_cast<std::size_t>(info.st_size));
        char block[65536];
        for (;;)
        {
            const ssize_t count = ::read(file, block, sizeof block);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
            {
                error.assign(errno, std::generic_category());
                ::close(file);
                return std::nullopt;
            }
            if (count == 0)
                break;
            bytes.append(block, static_cast<std::size_t>(count));
            // A file that grows while it is read (one another program writes) is read no further.
            if (bytes.size() > most)
            {
                error = RefusalCode(TooLarge + static_cast<int>(kind));
                ::close(file);
                return std::nullopt;
            }
        }
        ::close(file);
        return bytes;
    }

    std::optional<std::string> ReadTextFile(const fs::path& path, FileKind kind)
    {
        std::error_code ignored;
        return ReadTextFile(path, kind, ignored);
    }

    std::optional<std::string> ReadTextFile(const fs::path& path, FileKind kind, std::error_code& error)
    {
        std::optional<std::string> text = ReadFileBytes(path, kind, error);
        if (!text)
            return text;
        // Compacted in place: most files hold no "\r" at all and are returned as read.
        const std::size_t first = text->find('\r');
        if (first == std::string::npos)
            return text;
        std::size_t kept = first;
        for (std::size_t i = first; i < text->size(); ++i)
        {
            if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')
                continue;
            (*text)[kept++] = (*text)[i];
        }
        text->resize(kept);
        return text;
    }

    bool IsMissing(const std::error_code& error)
    {
        return error == std::errc::no_such_file_or_directory;
    }

    std::string ReasonNotRead(const fs::path& file, const std::error_code& error)
    {
        std::string reason = error.message();
        struct stat info = {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return reason;
        std::error_code linkError;
        const fs::path end = ResolveLinks(file, linkError);
        if (!linkError)
            reason += "; a link to " + end.string();
        return reason;
    }
} // namespace Platform
