#include "engine/LogSystem.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/FileRead.h"
#include "engine/platform/Platform.h"

LogSystem::LogSystem() : SystemSingleton("Log"), impl(std::make_shared<Impl>()) {}

const char* LogSystem::Prefix(int level)
{
    switch (level)
    {
    case 0: return "[Message]: ";
    case 1: return "[Warning]: ";
    case 2: return "[Error]: ";
    default: return " ";
    }
}

namespace
{
    // 4312 as "4,312".
    std::string WithThousands(int count)
    {
        // Built forwards by appends: gcc 12 at -O2 takes an insert into the same string for an overlapping copy.
        const std::string digits = std::to_string(count);
        const std::size_t sign = !digits.empty() && digits[0] == '-' ? 1 : 0;
        std::string grouped = digits.substr(0, sign);
        for (std::size_t at = sign; at < digits.size(); ++at)
        {
            if (at > sign && (digits.size() - at) % 3 == 0)
                grouped += ',';
            grouped += digits[at];
        }
        return grouped;
    }
}

std::size_t LogSystem::Impl::Log(const char* text, int level)
{
    std::lock_guard lock(mutex);
    if (listener)
        listener(text, level);

    std::string line = LogSystem::Prefix(level);
    line += text;

    if (!entries.empty() && entries.back().text == line)
    {
        std::cout << line << std::endl;
        Entry& newest = entries.back();
        ++newest.count;
        ++newest.echoed;
        if (newest.count == newest.written + 1)
            repeated.push_back(entries.size() - 1);
        return entries.size() - 1;
    }
    // The runs of repeats end here: their counts come before the new line.
    WriteRepeatCounts();
    std::cout << line << std::endl;
    entries.push_back(Entry{1, level, line});
    const std::size_t position = entries.size() - 1;
    WriteToFile(line);
    return position;
}

void LogSystem::Impl::WriteToFile(const std::string& line)
{
    if (!file.is_open())
        return;
    errno = 0;
    file << line << std::endl;
    if (!file)
    {
        const std::string reason = errno != 0 ? std::strerror(errno) : "unknown error";
        // Closed first, so the warning itself goes to standard output only.
        file.close();
        Log((fileName + " could not be written (" + reason + "); the log goes on on standard output only").c_str(),
            1);
    }
}

void LogSystem::Impl::WriteRepeatCounts()
{
    std::lock_guard lock(mutex);
    // Taken first: a failed write logs a warning, which comes back here.
    std::vector<std::size_t> counted;
    counted.swap(repeated);
    for (std::size_t position : counted)
    {
        if (position >= entries.size())
            continue;
        Entry& entry = entries[position];
        const std::string line = entry.text + " (repeated " + WithThousands(entry.count) + " times)";
        if (entry.echoed < entry.count)
            std::cout << line << std::endl;
        const bool unwritten = entry.written < entry.count;
        entry.written = entry.echoed = entry.count;
        if (unwritten)
            WriteToFile(line);
    }
}

bool LogSystem::Impl::Repeat(std::size_t position, const char* text, int level)
{
    std::lock_guard lock(mutex);
    if (position >= entries.size())
        return false;
    Entry& entry = entries[position];
    const std::string_view prefix = LogSystem::Prefix(level);
    const std::string_view held = entry.text;
    if (entry.level != level || !held.starts_with(prefix) || held.substr(prefix.size()) != text)
        return false;
    ++entry.count;
    if (entry.count == entry.written + 1)
        repeated.push_back(position);
    return true;
}

std::vector<LogSystem::Entry> LogSystem::Impl::GetEntries() const
{
    std::lock_guard lock(mutex);
    return entries;
}

LogSystem::Entry LogSystem::Impl::Newest(int minimumLevel) const
{
    std::lock_guard lock(mutex);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->level >= minimumLevel)
            return *it;
    return Entry{0, 0, {}};
}

std::size_t LogSystem::Impl::EntryCount() const
{
    std::lock_guard lock(mutex);
    return entries.size();
}

void LogSystem::Impl::OpenFile(const std::filesystem::path& path)
{
    std::lock_guard lock(mutex);
    if (file.is_open())
        file.close();
    const bool first = !fileOpened;
    fileOpened = true;
    // Only a regular file (or none yet) is written: opening a FIFO in its place would hold the start until
    // something read it, and a folder or a device is no log. A link is written through. The log is the
    // one file written in place rather than by a temporary and a rename: it is written line by line.
    std::error_code notAFile;
    if (struct stat found{}; ::stat(path.c_str(), &found) == 0)
        notAFile = Platform::NotRegular(found.st_mode);
    // Whatever took the file's place since the look, this open does not wait for it, and it is looked at
    // again; the stream then opens that same file (by the descriptor's name), which cannot wait either.
    int handle = -1;
    errno = 0;
    if (!notAFile)
        handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (handle >= 0)
    {
        struct stat opened{};
        if (::fstat(handle, &opened) != 0)
            notAFile.assign(errno, std::generic_category());
        else
            notAFile = Platform::NotRegular(opened.st_mode);
        // Each run's file starts empty.
        errno = 0;
        if (!notAFile)
            file.open("/proc/self/fd/" + std::to_string(handle), std::ios::out | std::ios::trunc);
        // Where /proc is not mounted, by its path: a regular file a moment ago.
        if (!notAFile && !file.is_open() && errno == ENOENT)
            file.open(path, std::ios::out | std::ios::trunc);
        const int openError = errno;
        ::close(handle);
        errno = openError;
    }
    if (!file.is_open())
    {
        const std::string reason = notAFile ? notAFile.message() : errno != 0 ? std::strerror(errno) : "unknown error";
        Log((fileName + " could not be created (" + path.string() + ": " + reason +
             "); the log goes to standard output only")
                .c_str(),
            1);
        return;
    }
    if (!first)
        return;
    // The lines logged before it opened, as it would have held them; a count still growing follows
    // when its run of repeats ends.
    const std::size_t waiting = entries.size();
    for (std::size_t at = 0; at < waiting && file.is_open(); ++at)
    {
        const Entry entry = entries[at];
        WriteToFile(entry.text);
        if (entry.written > 1)
            WriteToFile(entry.text + " (repeated " + WithThousands(entry.written) + " times)");
    }
}

bool LogSystem::Startup()
{
    const auto folder = Platform::UserFolder(Platform::Folder::Roaming);
    if (!folder)
        return false;
    impl->OpenFile(*folder / impl->fileName);
    return true;
}

void LogSystem::Shutdown()
{
    // The file stays open: the shutdown of the systems before this one in the list logs on (the
    // window system's writes of the save documents), and the file holds the whole run.
    std::lock_guard lock(impl->mutex);
    impl->WriteRepeatCounts();
    impl->file.flush();
}

namespace
{
    // Longer messages are cut at the buffer's 4095 characters.
    void FormatAndLog(int level, const char* format, va_list args)
    {
        LogSystem& log = LogSystem::Get();
        std::lock_guard lock(log.formatMutex);
        std::vsnprintf(log.formatBuffer, sizeof(log.formatBuffer), format, args);
        log.impl->Log(log.formatBuffer, level);
    }
}

void LogMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatAndLog(0, format, args);
    va_end(args);
}

void LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatAndLog(1, format, args);
    va_end(args);
}

void LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatAndLog(2, format, args);
    va_end(args);
}

namespace Logging
{
    void Log(const std::string& text) { LogSystem::Get().impl->Log(text.c_str(), 0); }
    void LogWarning(const std::string& text) { LogSystem::Get().impl->Log(text.c_str(), 1); }
    void LogError(const std::string& text) { LogSystem::Get().impl->Log(text.c_str(), 2); }
}
