#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport
{
    // A fresh folder under the system's temporary folder, removed on destruction.
    class TempDir
    {
    public:
        TempDir();
        ~TempDir();
        TempDir(const TempDir&) = delete;
        TempDir& operator=(const TempDir&) = delete;
        const std::filesystem::path& Path() const { return path; }

    private:
        std::filesystem::path path;
    };

    // Points APPDATA and LOCALAPPDATA at two fresh folders for the lifetime of the object.
    class ScopedUserFolders
    {
    public:
        ScopedUserFolders();
        ~ScopedUserFolders();
        std::filesystem::path Roaming() const; // .../roaming/Ashenmoor
        std::filesystem::path Local() const;   // .../local/Ashenmoor

    private:
        TempDir root;
        std::string oldAppData, oldLocalAppData;
        bool hadAppData = false, hadLocalAppData = false;
    };

    // Sets (or, given null, unsets) one environment variable for the lifetime of the object.
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment(const char* name, const char* value);
        ~ScopedEnvironment();
        ScopedEnvironment(const ScopedEnvironment&) = delete;
        ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    private:
        std::string name, old;
        bool had = false;
    };

    // The id of a process that has ended and been reaped.
    long EndedProcess();

    // Root opens every file whatever its permissions (the capabilities CAP_DAC_OVERRIDE and
    // CAP_DAC_READ_SEARCH), so a file of mode 000 reads for it. While this lives, the calling
    // thread has neither, as an ordinary user has not: the permissions hold for it. The test's
    // other threads and processes keep theirs. `Holds()` is false when the permissions would still
    // not hold (the capabilities could not be set aside).
    class OrdinaryFileAccess
    {
    public:
        OrdinaryFileAccess();
        ~OrdinaryFileAccess();
        OrdinaryFileAccess(const OrdinaryFileAccess&) = delete;
        OrdinaryFileAccess& operator=(const OrdinaryFileAccess&) = delete;
        bool Holds() const { return holds; }

    private:
        unsigned effective[2] = {};
        bool changed = false;
        bool holds = false;
    };

    std::string ReadFile(const std::filesystem::path& path);
    // The names of the entries of a folder, sorted.
    std::vector<std::string> FileNames(const std::filesystem::path& folder);
    // The entries beside a file whose names begin with its name and a dot: what a write or a move left
    // there ("<name>.tmp<process id>", "<name>.bad").
    std::vector<std::string> NamesBeside(const std::filesystem::path& file);
    void WriteFile(const std::filesystem::path& path, const std::string& content);

    // Captures what the log system receives while alive (entries logged since construction).
    class LogCapture
    {
    public:
        LogCapture();
        // Entry texts (with their level prefix) logged since construction, oldest first.
        std::vector<std::string> Texts() const;
        bool Contains(const std::string& text) const;
        // The warnings and errors logged since construction that hold the text, a line repeated
        // (which the log folds into one entry) counted each time.
        std::vector<std::string> ProblemsHolding(const std::string& text) const;
        // Those of them that also name the file (its name, in any letter case).
        std::vector<std::string> ProblemsNaming(const std::filesystem::path& file, const std::string& text = "") const;

    private:
        std::size_t start = 0;
        int lastCount = 0; // the count of the entry before `start` at construction
    };
}
