#pragma once
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/System.h"

// One log with three levels: echoed to standard output, kept as entries for the debug views,
// and written to "Log.txt" in the per-user folder while that file is open.
class LogSystem : public SystemSingleton<LogSystem>
{
public:
    struct Entry
    {
        int count = 1;
        int level = 0;
        std::string text;
    };

    class Impl
    {
    public:
        // The text is never used as a format. Gives the position of the entry that holds it.
        std::size_t Log(const char* text, int level);
        // Counts one more of the entry at `position` when it still holds this text at this level,
        // as a repeat of the newest entry is counted: nothing is written or echoed. False when it
        // does not (the caller logs the text anew).
        bool Repeat(std::size_t position, const char* text, int level);
        std::vector<Entry> GetEntries() const;
        // The newest entry of at least that level; a count of 0 when there is none.
        Entry Newest(int minimumLevel) const;
        std::size_t EntryCount() const;

        std::ofstream file;
        std::function<void(const char*, int)> listener;

    private:
        friend class LogSystem;
        mutable std::recursive_mutex mutex;
        std::vector<Entry> entries;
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
