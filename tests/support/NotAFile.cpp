/*
 * Puts things that are no ordinary file where a program expects one, checks afterwards that they
 * were left alone, and keeps a read or write of them from hanging the test. PutInPlace and
 * ExpectStillInPlace share LinkTarget and the same size limit, so both must be called with the
 * same arguments. ReadGuard and FifoReader each run a background thread, stopped through an atomic
 * flag and joined in the destructor. The guard also lowers a limit of the whole process while it
 * lives.
 */
#include "support/NotAFile.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace TestSupport
{
    // With no default case, a compiler that checks switches can point out a kind added later; the
    // "?" is for values outside the enum.
    const char* Describe(NotAFile what)
    {
        switch (what)
        {
        case NotAFile::Folder:
            return "a folder in its place";
        case NotAFile::LinkLoop:
            return "a link in a loop";
        case NotAFile::DanglingLink:
            return "a link to nothing";
        case NotAFile::Fifo:
            return "a FIFO in its place";
        case NotAFile::LinkToDevZero:
            return "a link to /dev/zero";
        case NotAFile::LinkIntoMissingFolder:
            return "a link into a folder that is not there";
        case NotAFile::TooLarge:
            return "a file past the most of its kind";
        }
        return "?";
    }

    fs::path LinkTarget(NotAFile what, const fs::path& file)
    {
        switch (what)
        {
        case NotAFile::LinkLoop:
            // A bare file name is resolved from the link's own folder, so the link leads to
            // itself.
            return file.filename();
        case NotAFile::DanglingLink:
            return file.parent_path() / ("gone-" + file.filename().string());
        case NotAFile::LinkToDevZero:
            return "/dev/zero";
        case NotAFile::LinkIntoMissingFolder:
            return file.parent_path() / "unmounted" / file.filename();
        default:
            return {};
        }
    }

    void PutInPlace(NotAFile what, const fs::path& file, std::uintmax_t most)
    {
        // Removes a link itself, not what it leads to, and accepts that nothing is there.
        fs::remove_all(file);
        fs::create_directories(file.parent_path());
        switch (what)
        {
        case NotAFile::Folder:
            // ExpectStillInPlace looks for exactly this one name.
            WriteFile(file / "inside.txt", "kept");
            break;
        case NotAFile::Fifo:
            if (::mkfifo(file.c_str(), 0666) != 0)
                throw std::runtime_error("mkfifo failed: " + file.string());
            break;
        case NotAFile::TooLarge:
            WriteFile(file, "");
            // One byte past the limit: a most of 1000 gives a file of 1001 bytes.
            fs::resize_file(file, most + 1);
            break;
        default:
            fs::create_symlink(LinkTarget(what, file), file);
            break;
        }
    }

    // Folder, LinkLoop, DanglingLink and TooLarge have the Linux texts of EISDIR, ELOOP, ENOENT
    // and EFBIG. A plain open gives ENOENT for both kinds of link to nothing, so a reader must
    // look at the target's folder to tell them apart.
    std::string ReasonOf(NotAFile what)
    {
        switch (what)
        {
        case NotAFile::Folder:
            return "Is a directory";
        case NotAFile::LinkLoop:
            return "Too many levels of symbolic links";
        case NotAFile::DanglingLink:
            return "No such file or directory";
        case NotAFile::Fifo:
            return "Is a FIFO, not a regular file";
        case NotAFile::LinkToDevZero:
            return "Is a device, not a regular file";
        case NotAFile::LinkIntoMissingFolder:
            return "Leads into a folder that does not exist";
        case NotAFile::TooLarge:
            return "File too large";
        }
        return "?";
    }

    // What stands in the file's place is as it was put there: nothing was moved, replaced or made.
    void ExpectStillInPlace(NotAFile what, const fs::path& file, std::uintmax_t most)
    {
        struct stat info = {};
        // Uses lstat, as stat would follow a link and describe its target. A failed ASSERT leaves
        // only this function; the calling test goes on.
        ASSERT_EQ(::lstat(file.c_str(), &info), 0) << file;
        switch (what)
        {
        case NotAFile::Folder:
            EXPECT_EQ(FileNames(file), std::vector<std::string>{"inside.txt"});
            break;
        case NotAFile::Fifo:
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
            break;
        case NotAFile::TooLarge:
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(static_cast<std::uintmax_t>(info.st_size), most + 1);
            break;
        default:
            // An ASSERT, because read_symlink throws when the path is no longer a link.
            ASSERT_TRUE(S_ISLNK(info.st_mode));
            EXPECT_EQ(fs::read_symlink(file), LinkTarget(what, file));
            if (what == NotAFile::LinkIntoMissingFolder)
            {
                // Catches a writer that made the missing folder in order to save through the link.
                EXPECT_FALSE(fs::exists(file.parent_path() / "unmounted"));
            }
            break;
        }
    }

    namespace
    {
        // The process's data (VmData) in bytes; 0 when unknown.
        unsigned long long DataBytes()
        {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmData:", 0) == 0)
                    return std::stoull(line.substr(7)) * 1024;
            return 0;
        }
    } // namespace

    ReadGuard::ReadGuard(std::vector<fs::path> fifos, unsigned long long room)
    {
        // A sanitizer's shadow memory makes the data terabytes: no ceiling could be set above it.
        const unsigned long long data = DataBytes();
        rlimit limit{};
        // No ceiling is set when the size is unknown or is 64 GiB or more.
        if (data > 0 && data < (64ull << 30) && ::getrlimit(RLIMIT_DATA, &limit) == 0)
        {
            previousCeiling[0] = limit.rlim_cur;
            previousCeiling[1] = limit.rlim_max;
            // Only the soft limit changes, so the destructor can raise it again without
            // privileges. With 100 MiB in use and a room of 2 GiB the ceiling is 2148 MiB, or the
            // hard limit if that is lower.
            limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, data + room);
            ceilingSet = ::setrlimit(RLIMIT_DATA, &limit) == 0;
        }
        if (fifos.empty())
            return;
        writer = std::thread(
            [this, fifos = std::move(fifos)]
            {
                // A writer that comes and goes: a reader waiting in its open gets the end of the file.
                while (!stop)
                {
                    for (const fs::path& fifo : fifos)
                        if (const int handle = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); handle >= 0)
                            ::close(handle);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
    }

    ReadGuard::~ReadGuard()
    {
        stop = true;
        // No thread was started if there were no FIFOs; a running one must be joined before the
        // members it uses go.
        if (writer.joinable())
            writer.join();
        if (ceilingSet)
        {
            const rlimit previous{static_cast<rlim_t>(previousCeiling[0]), static_cast<rlim_t>(previousCeiling[1])};
            ::setrlimit(RLIMIT_DATA, &previous);
        }
    }

    FifoReader::FifoReader(const std::vector<fs::path>& fifos)
    {
        // Open before the write comes: a writer's open finds a reader at once.
        for (const fs::path& fifo : fifos)
            if (const int handle = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); handle >= 0)
                handles.push_back(handle);
            else
                throw std::runtime_error("cannot open the FIFO to read: " + fifo.string());
        // Started once the handles are complete: the list does not change afterwards, so both
        // threads read it without a lock.
        reader = std::thread(
            [this]
            {
                while (!stop)
                {
                    Drain();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
    }

    // Runs on the background thread and on the caller of Taken, possibly at once; a byte goes to
    // one of them, and the count is atomic. The inner loop ends on 0 (no writer) as well as on -1
    // (a writer, but nothing to read yet).
    void FifoReader::Drain()
    {
        char block[65536];
        for (const int handle : handles)
            for (ssize_t count = 0; (count = ::read(handle, block, sizeof block)) > 0;)
                taken += static_cast<std::uintmax_t>(count);
    }

    std::uintmax_t FifoReader::Taken()
    {
        Drain(); // what the writer left in the pipe since the thread's last look
        return taken;
    }

    FifoReader::~FifoReader()
    {
        stop = true;
        // Joined before the handles are closed, as the thread still reads from them.
        reader.join();
        Drain();
        for (const int handle : handles)
            ::close(handle);
    }
} // namespace TestSupport
