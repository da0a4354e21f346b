#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/System.h"

// One log with three levels: echoed to standard output, kept as entries for the debug views,
// and written to the program's log file in the per-user folder, which holds every line of the run:
// those logged before it opened (the save documents' warnings, read first) are written as it opens,
// and it stays open after the shutdown, for the lines logged after it (the save documents'
// warnings as they are written). A line repeated is written to the file once; how often it came is
// written after it as a line of its own when something else is logged, and at shutdown, so that a
// reader of the file (or of standard output, for repeats that are not echoed) can tell a one-off
// from a line of every frame.
class LogSystem : public SystemSingleton<LogSystem>
{
public:
    struct Entry
    {
        int count = 1;
        int level = 0;
        std::string text;
        // How many of `count` the file and standard output already tell of.
        int written = 1;
        int echoed = 1;
    };

    class Impl
    {
    public:
        // The text is never used as a format. Gives the position of the entry that holds it.
        std::size_t Log(const char* text, int level);
        // Counts one more of the entry at `position` when it still holds this text at this level,
        // as a repeat of the newest entry is counted: nothing is written or echoed until the count
        // is. False when it does not (the caller logs the text anew).
        bool Repeat(std::size_t position, const char* text, int level);
        std::vector<Entry> GetEntries() const;
        // The newest entry of at least that level; a count of 0 when there is none.
        Entry Newest(int minimumLevel) const;
        std::size_t EntryCount() const;
        // Writes "<line> (repeated N times)" for each entry counted more often than the file or
        // standard output has told: N is the entry's whole count, as the console shows it.
        void WriteRepeatCounts();

        std::ofstream file;
        // The file's name in the per-user folder, set before start-up: each program keeps its own.
        std::string fileName = "Log.txt";
        std::function<void(const char*, int)> listener;

    private:
        friend class LogSystem;
        // Opens the file afresh (truncated) and writes the entries logged while none was open yet;
        // when it cannot be opened, one warning says so and the log goes on without it.
        void OpenFile(const std::filesystem::path& path);
        // A line to the open file; a failed write closes it, with one warning.
        void WriteToFile(const std::string& line);
        mutable std::recursive_mutex mutex;
        std::vector<Entry> entries;
        // Entries whose count has grown since it was last written.
        std::vector<std::size_t> repeated;
        // Whether a file was opened (or tried): until then every entry waits for it, and the first
        // OpenFile writes them.
        bool fileOpened = false;
    };

    LogSystem();
    bool Startup() override;
    void Shutdown() override;

    static const char* Prefix(int level);

    // Shared by the three formatting helpers (guarded, so workers may log too).
    char formatBuffer[4096] = {};
    std::mutex formatMutex;
    std::shared_ptr<Impl> impl;
};

void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace Logging
{
    void Log(const std::string& text);
    void LogWarning(const std::string& text);
    void LogError(const std::string& text);
}
