/*
 * Gives tests surroundings of their own and reads back what the tested code did there. The scoped
 * classes change something wider than a test (a folder on disk, environment variables, a thread's
 * capabilities), remember the former state in their members and put it back on destruction, so
 * nested ones must end in reverse order. The log capture changes nothing: it notes how far the log
 * had got at construction and later reads on from there.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <linux/capability.h>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"

namespace fs = std::filesystem;

namespace TestSupport
{
    TempDir::TempDir()
    {
        std::random_device device;
        // A name already taken makes create_directory return false, and another number is drawn;
        // other failures, such as a missing parent folder, throw at once.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            fs::path candidate = fs::temp_directory_path() / ("marrowfen-test-" + std::to_string(device()));
            if (fs::create_directory(candidate))
            {
                path = candidate;
                return;
            }
        }
        throw std::runtime_error("could not create a temporary folder");
    }

    TempDir::~TempDir()
    {
        // The overload with an error code does not throw for a folder that cannot be removed,
        // which in a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }

    namespace
    {
        // `had` tells a variable that was unset from one that was set but empty. The old value is
        // copied before setenv, which may invalidate the pointer from getenv.
        void Swap(const char* name, const fs::path& value, std::string& old, bool& had)
        {
            if (const char* current = std::getenv(name))
            {
                old = current;
                had = true;
            }
            setenv(name, value.c_str(), 1);
        }

        void Restore(const char* name, const std::string& old, bool had)
        {
            if (had)
                setenv(name, old.c_str(), 1);
            else
                unsetenv(name);
        }
    }

    ScopedUserFolders::ScopedUserFolders()
    {
        // Only the root folder exists yet: the two below it are named here, not created.
        Swap("APPDATA", root.Path() / "roaming", oldAppData, hadAppData);
        Swap("LOCALAPPDATA", root.Path() / "local", oldLocalAppData, hadLocalAppData);
    }

    ScopedUserFolders::~ScopedUserFolders()
    {
        // The variables are put back before the member `root` removes its folder, so they do not
        // name a deleted one.
        Restore("APPDATA", oldAppData, hadAppData);
        Restore("LOCALAPPDATA", oldLocalAppData, hadLocalAppData);
    }

    ScopedEnvironment::ScopedEnvironment(const char* variable, const char* value) : name(variable)
    {
        if (const char* current = std::getenv(variable))
        {
            old = current;
            had = true;
        }
        if (value != nullptr)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }

    ScopedEnvironment::~ScopedEnvironment() { Restore(name.c_str(), old, had); }

    fs::path ScopedUserFolders::Roaming() const { return root.Path() / "roaming" / "Ashenmoor"; }
    fs::path ScopedUserFolders::Local() const { return root.Path() / "local" / "Ashenmoor"; }

    std::vector<std::string> FileNames(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no particular order; sorting lets a test
        // compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string ReadFile(const fs::path& path)
    {
        // A file that cannot be opened gives an empty string, the same as an empty file.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    void WriteFile(const fs::path& path, const std::string& content)
    {
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }

    long EndedProcess()
    {
        // The child leaves by _exit, which runs no exit handlers and flushes none of the output
        // buffers copied from the parent. Waiting for it matters too: until it is reaped, its id
        // still counts as an existing process.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }

    LogCapture::LogCapture()
    {
        const auto entries = LogSystem::Get().impl->GetEntries();
        start = entries.size();
        // Kept because a repeated line raises this count without adding an entry, which `start`
        // alone would miss.
        lastCount = entries.empty() ? 0 : entries.back().count;
    }

    std::vector<std::string> LogCapture::Texts() const
    {
        std::vector<std::string> texts;
        const auto entries = LogSystem::Get().impl->GetEntries();
        // The log folds a line equal to the one before it into that entry: a line logged first
        // here that an earlier test logged last only raises the count of the entry before `start`.
        if (start > 0 && start <= entries.size() && entries[start - 1].count > lastCount)
            texts.push_back(entries[start - 1].text);
        // A line folded into one entry appears once here, whatever its count; ProblemsHolding
        // gives it as often as it was logged.
        for (std::size_t i = start; i < entries.size(); ++i)
            texts.push_back(entries[i].text);
        return texts;
    }

    std::vector<std::string> LogCapture::ProblemsNaming(const std::filesystem::path& file, const std::string& text) const
    {
        // Both the name and the line are lowered before comparing, but the returned lines keep
        // their own case.
        const std::string name = Platform::ToLowerAscii(file.filename().string());
        std::vector<std::string> found;
        for (const std::string& line : ProblemsHolding(text))
            if (Platform::ToLowerAscii(line).find(name) != std::string::npos)
                found.push_back(line);
        return found;
    }

    std::vector<std::string> NamesBeside(const std::filesystem::path& file)
    {
        std::vector<std::string> left;
        // With the dot, "a.json" finds "a.json.bad" but neither itself nor "a.jsonx". The result
        // is in directory order, unsorted.
        const std::string prefix = file.filename().string() + ".";
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with(prefix))
                left.push_back(entry.path().filename().string());
        return left;
    }

    std::vector<std::string> LogCapture::ProblemsHolding(const std::string& text) const
    {
        std::vector<std::string> found;
        const auto entries = LogSystem::Get().impl->GetEntries();
        // Adds the entry's text `times` times. A negative number is raised to 0 first, since as a
        // size_t it would become huge.
        const auto take = [&](const LogSystem::Entry& entry, int times)
        {
            const bool problem = entry.text.starts_with("[Warning]") || entry.text.starts_with("[Error]");
            if (problem && entry.text.find(text) != std::string::npos)
                found.insert(found.end(), static_cast<std::size_t>(std::max(times, 0)), entry.text);
        };
        // Of the entry before `start` only the rise counts: at 2 on construction and 5 now, its
        // text is taken 3 times. The bounds check covers a log that has become shorter since.
        if (start > 0 && start <= entries.size())
            take(entries[start - 1], entries[start - 1].count - lastCount);
        for (std::size_t i = start; i < entries.size(); ++i)
            take(entries[i], entries[i].count);
        return found;
    }

    bool LogCapture::Contains(const std::string& text) const
    {
        const auto texts = Texts();
        // Compares whole entries, level prefix included; a part of a line does not match.
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    namespace
    {
        // The calling thread's capabilities (the system call acts on the thread, not the process).
        bool Capabilities(__user_cap_data_struct (&data)[2], bool set)
        {
            // Version 3 spreads the capabilities over two 32-bit words, hence the array of two;
            // the 0 stands for the calling thread.
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
        }

        constexpr unsigned Bit(int capability)
        {
            return 1u << (capability % 32);
        }
    } // namespace

    OrdinaryFileAccess::OrdinaryFileAccess()
    {
        // Both bits must lie in the first word, the only one changed below.
        static_assert(CAP_DAC_OVERRIDE < 32 && CAP_DAC_READ_SEARCH < 32);
        __user_cap_data_struct data[2] = {};
        if (Capabilities(data, false))
        {
            effective[0] = data[0].effective;
            effective[1] = data[1].effective;
            data[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH));
            // Stays false when the thread had neither capability or the call failed, and the
            // destructor then has nothing to restore. Only the effective set is lowered; the
            // permitted one keeps both, which is what allows raising them again.
            changed = data[0].effective != effective[0] && Capabilities(data, true);
        }
        // The proof: a file of mode 000 of this thread's own does not open.
        const TempDir probe;
        const fs::path file = probe.Path() / "closed";
        WriteFile(file, "x");
        fs::permissions(file, fs::perms::none);
        holds = !std::ifstream(file).is_open();
    }

    OrdinaryFileAccess::~OrdinaryFileAccess()
    {
        if (!changed)
            return;
        // Read afresh, so that the permitted and inheritable sets go back as they are now and only
        // the effective one changes.
        __user_cap_data_struct data[2] = {};
        if (Capabilities(data, false))
        {
            data[0].effective = effective[0];
            data[1].effective = effective[1];
            Capabilities(data, true);
        }
    }
}
