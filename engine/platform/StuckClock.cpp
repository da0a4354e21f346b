#include "engine/platform/StuckClock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform
{
    namespace
    {
        // The second number of /proc/self/task/<id>/schedstat: "<time running> <time waiting to run> <slices>".
        bool ReadWaited(long thread, std::int64_t& waited)
        {
            char path[64];
            std::snprintf(path, sizeof(path), "/proc/self/task/%ld/schedstat", thread);
            const int handle = ::open(path, O_RDONLY | O_CLOEXEC);
            if (handle < 0)
                return false;
            char text[128];
            const ssize_t count = ::read(handle, text, sizeof(text) - 1);
            ::close(handle);
            if (count <= 0)
                return false;
            text[count] = '\0';
            unsigned long long ran = 0, wait = 0;
            if (std::sscanf(text, "%llu %llu", &ran, &wait) != 2)
                return false;
            waited = static_cast<std::int64_t>(wait);
            return true;
        }

        // The layout of the kernel's directory entries, which getdents64 fills in (no C library
        // wrapper on older systems, and opendir allocates).
        struct DirectoryEntry
        {
            std::uint64_t inode;
            std::int64_t offset;
            unsigned short length;
            unsigned char type;
            char name[1];
        };
    }

    ThreadWaits ReadThreadWaits(long except)
    {
        ThreadWaits waits;
        const int folder = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return waits;
        alignas(8) char buffer[4096];
        for (;;)
        {
            const long size = ::syscall(SYS_getdents64, folder, buffer, sizeof(buffer));
            if (size <= 0)
                break;
            for (long at = 0; at < size;)
            {
                const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
                at += entry->length;
                char* end = nullptr;
                const long thread = std::strtol(entry->name, &end, 10);
                if (end == entry->name || *end != '\0' || thread == except || waits.count == ThreadWaits::Capacity)
                    continue;
                ThreadWait& wait = waits.threads[waits.count];
                wait.thread = thread;
                if (ReadWaited(thread, wait.waited))
                    ++waits.count;
            }
        }
        ::close(folder);
        return waits;
    }

    void StuckClock::Restart(std::int64_t now, std::span<const ThreadWait> threads)
    {
        since = now;
        waited = 0;
        stuck = 0;
        Remember(threads);
    }

    void StuckClock::Advance(std::int64_t now, std::span<const ThreadWait> threads)
    {
        std::int64_t longest = 0;
        for (const ThreadWait& thread : threads)
        {
            // A thread not seen at the last step began since: all its wait is new.
            std::int64_t before = 0;
            for (const ThreadWait& seen : last.All())
                if (seen.thread == thread.thread)
                {
                    before = seen.waited;
                    break;
                }
            longest = std::max(longest, thread.waited - before);
        }
        const std::int64_t elapsed = std::max<std::int64_t>(0, now - since);
        waited = std::min(elapsed, waited + longest);
        stuck = elapsed - waited;
        Remember(threads);
    }

    void StuckClock::Remember(std::span<const ThreadWait> threads)
    {
        last.count = std::min(threads.size(), ThreadWaits::Capacity);
        std::copy_n(threads.begin(), last.count, last.threads.begin());
    }
}
