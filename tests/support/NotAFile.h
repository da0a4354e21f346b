#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// What can stand in the place of a file the programs read whole and be no regular file of a sane
// size, made as a user's mishap makes it, and a guard that turns a read that waits or reads for ever
// into a quick failure of the test instead of a hung or swamped test program.
namespace TestSupport
{
    enum class NotAFile
    {
        Folder,
        LinkLoop,
        DanglingLink, // a link to a file that is not there, in a folder that is
        Fifo,
        LinkToDevZero,         // a device that never ends
        LinkIntoMissingFolder, // a synced folder that is not mounted
        TooLarge,              // a regular file past the most of its kind (sparse: it takes no disk)
    };
    inline constexpr NotAFile EveryNotAFile[] = {NotAFile::Folder,        NotAFile::LinkLoop,
                                                 NotAFile::DanglingLink,  NotAFile::Fifo,
                                                 NotAFile::LinkToDevZero, NotAFile::LinkIntoMissingFolder,
                                                 NotAFile::TooLarge};

    const char* Describe(NotAFile what);
    // Puts it where `file` is (its folder made, what was there removed); `most` is the most a file of
    // its kind may hold, for TooLarge. Where a link leads: LinkTarget.
    void PutInPlace(NotAFile what, const std::filesystem::path& file, std::uintmax_t most);
    std::filesystem::path LinkTarget(NotAFile what, const std::filesystem::path& file);
    // Expects what stands in the file's place to be as it was put there: nothing moved, replaced or
    // made (`most` as given to PutInPlace).
    void ExpectStillInPlace(NotAFile what, const std::filesystem::path& file, std::uintmax_t most);
    // The reason a reader gives for it, as the reason's text begins.
    std::string ReasonOf(NotAFile what);

    // While it lives: a read that opens a FIFO among `fifos` and waits for a writer is given the end of
    // the file at once (this guard opens, writes nothing and closes), so that the read returns and the
    // test sees that it read; and the process's data is kept below a ceiling, `room` above what it
    // holds now (not under a sanitizer, whose shadow memory is counted), so that a read that goes on
    // for ever (from /dev/zero), or a decode larger than its bound, fails its allocation rather than
    // filling the machine.
    class ReadGuard
    {
    public:
        explicit ReadGuard(std::vector<std::filesystem::path> fifos, unsigned long long room = 2ull << 30);
        ~ReadGuard();
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        std::atomic<bool> stop{false};
        std::thread writer;
        unsigned long long previousCeiling[2] = {};
        bool ceilingSet = false;
    };

    // While it lives: each FIFO among `fifos` has a reader, which takes and counts whatever is written
    // into it, so that a write that opens one (and would wait for a reader, or for room) returns, and the
    // test sees that it wrote there rather than hanging.
    class FifoReader
    {
    public:
        explicit FifoReader(const std::vector<std::filesystem::path>& fifos);
        ~FifoReader();
        FifoReader(const FifoReader&) = delete;
        FifoReader& operator=(const FifoReader&) = delete;
        // The bytes written into the FIFOs so far.
        std::uintmax_t Taken();

    private:
        void Drain();
        std::vector<int> handles;
        std::atomic<bool> stop{false};
        std::atomic<std::uintmax_t> taken{0};
        std::thread reader;
    };
} // namespace TestSupport
