#include "engine/platform/ContentPath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace Platform
{
    namespace
    {
        bool IsSeparator(char c) { return c == '\\' || c == '/'; }

        // A folder's entries as last listed: what each name resolves to, exactly or ignoring case.
        struct Listing
        {
            dev_t device = 0;
            ino_t inode = 0;
            timespec modified{};
            timespec changed{};
            std::unordered_set<std::string> names;
            // Lower-cased name -> the smallest entry with it (Linux keeps "a.json" and "A.json"
            // apart), so the choice is stable.
            std::unordered_map<std::string, std::string> byLowerName;

            std::optional<std::string> Find(const std::string& name) const
            {
                if (names.count(name) != 0)
                    return name;
                const auto it = byLowerName.find(ToLowerAscii(name));
                if (it == byLowerName.end())
                    return std::nullopt;
                return it->second;
            }
        };

        // Adding, removing or renaming an entry stamps the folder's modification and status-change
        // times with the clock, so a listing stays good while the folder's identity and both times
        // do. The status-change time cannot be set back by a program (a sync tool restoring the
        // modification time), so it decides when a listing is kept: only once the clock has moved
        // past the stamp's tick, so that any later change stamps another time.
        constexpr std::size_t MaxCachedFolders = 4096; // far more than a content tree has; past it, start over

        std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

        bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

        // How long after a folder's last change a listing of it is kept: a change within the same
        // tick of the file system's clock would leave its stamps as they were. A stamp with digits
        // below 10 ms comes from a clock that ticks in a few milliseconds at most (the kernel's
        // coarse clock); whole seconds (ext3, FAT) or 10 ms units (exFAT) are waited out for the
        // longest of them, FAT's two seconds. The short wait is many ticks, so that a folder shared
        // from another machine's clock is not taken early.
        std::int64_t SettleNanoseconds(const timespec& changed)
        {
            return changed.tv_nsec % 10'000'000 != 0 ? 100'000'000 : 2'000'000'000;
        }

        std::atomic<std::uint64_t> listingsMade{0};

        std::optional<Listing> ListFolder(const char* folder, const struct stat& info)
        {
            DIR* dir = ::opendir(folder);
            if (dir == nullptr)
                return std::nullopt;
            Listing listing;
            listing.device = info.st_dev;
            listing.inode = info.st_ino;
            listing.modified = info.st_mtim;
            listing.changed = info.st_ctim;
            listingsMade.fetch_add(1, std::memory_order_relaxed);
            while (const dirent* entry = ::readdir(dir))
            {
                std::string name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                auto [it, added] = listing.byLowerName.try_emplace(ToLowerAscii(name), name);
                if (!added && name < it->second)
                    it->second = name;
                listing.names.insert(std::move(name));
            }
            ::closedir(dir);
            return listing;
        }

        std::mutex cacheMutex;
        std::unordered_map<std::string, Listing> cache;

        // The entry of `folder` named `name`, else the smallest one equal to it ignoring ASCII case;
        // `unreadable` is set when the folder cannot be listed (the caller then asks the file system).
        std::optional<std::string> FindInFolder(const fs::path& folder, const std::string& name, bool& unreadable)
        {
            unreadable = false;
            const std::string key = folder.empty() ? std::string(".") : folder.native();
            struct stat info{};
            if (::stat(key.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                return std::nullopt;

            std::lock_guard lock(cacheMutex);
            const auto cached = cache.find(key);
            if (cached != cache.end() && cached->second.device == info.st_dev && cached->second.inode == info.st_ino &&
                SameTime(cached->second.modified, info.st_mtim) && SameTime(cached->second.changed, info.st_ctim))
                return cached->second.Find(name);

            // Read before the listing: a change after it is stamped at least this late.
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            std::optional<Listing> listing = ListFolder(key.c_str(), info);
            if (!listing)
            {
                unreadable = true;
                return std::nullopt;
            }
            std::optional<std::string> found = listing->Find(name);
            if (Nanoseconds(info.st_ctim) + SettleNanoseconds(info.st_ctim) <= Nanoseconds(now))
            {
                if (cache.size() >= MaxCachedFolders)
                    cache.clear();
                cache.insert_or_assign(key, std::move(*listing));
            }
            else if (cached != cache.end())
                cache.erase(cached);
            return found;
        }

        // The uncached look-up, for a folder that can be passed through but not listed.
        std::optional<std::string> FindUnlisted(const fs::path& folder, const std::string& name)
        {
            std::error_code ec;
            if (fs::exists(folder / name, ec))
                return name;
            return std::nullopt;
        }
    }

    std::uint64_t FolderListingsMade() { return listingsMade.load(std::memory_order_relaxed); }

    std::string ToLowerAscii(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    bool IsPlainFileName(std::string_view name)
    {
        if (name.empty() || name == "." || name == "..")
            return false;
        return std::none_of(name.begin(), name.end(), [](char c) { return IsSeparator(c) || c == ':' || c == '\0'; });
    }

    std::optional<fs::path> ContentPath(std::string_view stored) { return ContentPath(stored, fs::path()); }

    std::optional<fs::path> ContentPath(std::string_view stored, const fs::path& base)
    {
        if (stored.empty() || IsSeparator(stored.front()))
            return std::nullopt;
        if (stored.size() >= 2 && stored[1] == ':')
            return std::nullopt;

        std::vector<std::string> parts;
        std::size_t start = 0;
        while (start <= stored.size())
        {
            std::size_t end = start;
            while (end < stored.size() && !IsSeparator(stored[end]))
                ++end;
            std::string_view part = stored.substr(start, end - start);
            if (part == "..")
                return std::nullopt;
            if (part.find('\0') != std::string_view::npos)
                return std::nullopt;
            if (!part.empty() && part != ".")
                parts.emplace_back(part);
            start = end + 1;
        }
        if (parts.empty())
            return std::nullopt;

        fs::path resolved = base;
        bool existing = true; // once a component is missing, nothing below it can exist
        for (const std::string& part : parts)
        {
            if (existing)
            {
                bool unreadable = false;
                auto match = FindInFolder(resolved, part, unreadable);
                if (unreadable)
                    match = FindUnlisted(resolved, part);
                if (match)
                {
                    resolved /= *match;
                    continue;
                }
                existing = false;
            }
            resolved /= part;
        }
        return resolved;
    }
}
