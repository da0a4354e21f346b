#include "engine/LogSystem.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>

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

std::size_t LogSystem::Impl::Log(const char* text, int level)
{
    std::lock_guard lock(mutex);
    if (listener)
        listener(text, level);

    std::string line = LogSystem::Prefix(level);
    line += text;
    std::cout << line << std::endl;

    if (!entries.empty() && entries.back().text == line)
    {
        ++entries.back().count;
        return entries.size() - 1;
    }
    if (file.is_open())
    {
        errno = 0;
        file << line << std::endl;
        if (!file)
        {
            const std::string reason = errno != 0 ? std::strerror(errno) : "unknown error";
            // Closed first, so the warning itself goes to standard output only.
            file.close();
            entries.push_back(Entry{1, level, std::move(line)});
            const std::size_t position = entries.size() - 1;
            Log(("Log.txt could not be written (" + reason + "); the log goes on on standard output only").c_str(), 1);
            return position;
        }
    }
    entries.push_back(Entry{1, level, std::move(line)});
    return entries.size() - 1;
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

bool LogSystem::Startup()
{
    const auto folder = Platform::UserFolder(Platform::Folder::Roaming);
    if (!folder)
        return false;
    std::lock_guard lock(impl->mutex);
    const std::filesystem::path path = *folder / "Log.txt";
    errno = 0;
    impl->file.open(path, std::ios::out | std::ios::trunc);
    if (!impl->file.is_open())
    {
        const std::string reason = errno != 0 ? std::strerror(errno) : "unknown error";
        impl->Log(("Log.txt could not be created (" + path.string() + ": " + reason +
                   "); the log goes to standard output only")
                      .c_str(),
                  1);
    }
    return true;
}

void LogSystem::Shutdown()
{
    std::lock_guard lock(impl->mutex);
    impl->file.close();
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
