#include "engine/platform/StuckClock.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/platform/Platform.h"

namespace Platform
{
    namespace
    {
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
                if (const std::optional<ThreadSchedule> schedule = ReadThreadSchedule(thread))
                    waits.threads[waits.count++] =
                        ThreadWait{thread, schedule->waited, schedule->ran, schedule->slices, schedule->runnable};
            }
        }
        ::close(folder);
        return waits;
    }

    void StuckClock::Restart(std::int64_t now, std::span<const ThreadWait> threads)
    {
        Read(now, threads);
        since = now;
        waited = 0;
        stuck = 0;
    }

    void StuckClock::Advance(std::int64_t now, std::span<const ThreadWait> threads)
    {
        const std::int64_t longest = Read(now, threads);
        const std::int64_t elapsed = std::max<std::int64_t>(0, now - since);
        waited = std::min(elapsed, waited + longest);
        stuck = elapsed - waited;
    }

    std::int64_t StuckClock::Read(std::int64_t now, std::span<const ThreadWait> threads)
    {
        const std::int64_t step = std::max<std::int64_t>(0, now - readAt);
        const std::size_t count = std::min(threads.size(), ThreadWaits::Capacity);
        std::array<std::int64_t, ThreadWaits::Capacity> taken{};
        std::int64_t longest = 0;
        for (std::size_t at = 0; at < count; ++at)
        {
            const ThreadWait& thread = threads[at];
            // A thread not seen at the last reading began since: all its wait is new.
            ThreadWait before{thread.thread};
            std::int64_t assumed = 0;
            for (std::size_t seen = 0; seen < last.count; ++seen)
                if (last.threads[seen].thread == thread.thread)
                {
                    before = last.threads[seen];
                    assumed = uncounted[seen];
                    break;
                }
            std::int64_t wait = thread.waited - before.waited;
            if (thread.slices != before.slices)
            {
                // Given a processor since: the wait before that is counted now, what was taken of it included.
                wait = std::max<std::int64_t>(0, wait - assumed);
                assumed = 0;
            }
            // Ready to run at both readings, or since it woke within the step and not given a processor yet:
            // the part of the step it did not run it waited, counted yet or not. (One that slept and woke
            // again between two such readings is taken as waiting: the clock errs towards not stuck.)
            if (read && thread.runnable && (before.runnable || thread.slices == before.slices))
                if (const std::int64_t ready = step - (thread.ran - before.ran); ready > wait)
                {
                    assumed += ready - wait;
                    wait = ready;
                }
            longest = std::max(longest, wait);
            taken[at] = assumed;
        }
        last.count = count;
        std::copy_n(threads.begin(), count, last.threads.begin());
        uncounted = taken;
        readAt = now;
        read = true;
        return longest;
    }
}
