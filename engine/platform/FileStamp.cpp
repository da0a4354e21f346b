#include "engine/platform/FileStamp.h"

#include <cstring>
#include <string>
#include <system_error>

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

    namespace
    {
        constexpr std::uint64_t Prime1 = 0x9E3779B185EBCA87ull;
        constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
        constexpr std::uint64_t Prime3 = 0x165667B19E3779F9ull;

        std::uint64_t RotateLeft(std::uint64_t value, int bits)
        {
            return (value << bits) | (value >> (64 - bits));
        }
    } // namespace

    ContentHash HashOf(std::string_view bytes)
    {
        // Eight bytes a step, each step mixing every bit of the word into every bit of the state (the
        // rounds of the xxHash family): a 7 MB scene hashes in a few milliseconds, which a save can spend.
        std::uint64_t state = Prime3 ^ (bytes.size() * Prime1);
        std::size_t at = 0;
        for (; at + 8 <= bytes.size(); at += 8)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + at, 8);
            state = RotateLeft(state ^ (word * Prime2), 31) * Prime1;
        }
        for (; at < bytes.size(); ++at)
            state = RotateLeft(state ^ (static_cast<unsigned char>(bytes[at]) * Prime3), 11) * Prime1;
        state ^= state >> 33;
        state *= Prime2;
        state ^= state >> 29;
        state *= Prime3;
        state ^= state >> 32;
        return {static_cast<std::uint64_t>(bytes.size()), state};
    }

    FileState StateOf(const std::filesystem::path& file, FileKind kind)
    {
        // The stamp before the bytes: a write between them makes the stamp older than the bytes, so the
        // next look finds the stamp changed and reads again, never the other way round.
        FileState state;
        state.stamp = StampOf(file);
        if (!state.stamp)
            return state;
        std::error_code error;
        if (const std::optional<std::string> bytes = ReadFileBytes(file, kind, error))
            state.content = HashOf(*bytes);
        return state;
    }

    bool HoldsOtherThan(const FileState& now, const FileState& then)
    {
        if (!now.stamp)
            return false;
        if (now.content && then.content)
            return *now.content != *then.content;
        return !then.stamp || *now.stamp != *then.stamp;
    }
}
