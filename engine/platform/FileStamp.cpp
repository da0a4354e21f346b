#include "engine/platform/FileStamp.h"

#include <sys/stat.h>

namespace Platform
{
    std::optional<FileStamp> StampOf(const std::filesystem::path& file)
    {
        struct stat info = {};
        if (::stat(file.c_str(), &info) != 0)
            return std::nullopt;
        FileStamp stamp;
        stamp.writtenSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
        stamp.writtenNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
        stamp.size = static_cast<std::uint64_t>(info.st_size);
        stamp.device = static_cast<std::uint64_t>(info.st_dev);
        stamp.inode = static_cast<std::uint64_t>(info.st_ino);
        return stamp;
    }
}
