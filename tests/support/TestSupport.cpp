#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "engine/LogSystem.h"

namespace fs = std::filesystem;

namespace TestSupport
{
    TempDir::TempDir()
    {
        std::random_device device;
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
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }

    namespace
    {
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
        Swap("APPDATA", root.Path() / "roaming", oldAppData, hadAppData);
        Swap("LOCALAPPDATA", root.Path() / "local", oldLocalAppData, hadLocalAppData);
    }

    ScopedUserFolders::~ScopedUserFolders()
    {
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

    std::string ReadFile(const fs::path& path)
    {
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

    LogCapture::LogCapture() : start(LogSystem::Get().impl->EntryCount()) {}

    std::vector<std::string> LogCapture::Texts() const
    {
        std::vector<std::string> texts;
        const auto entries = LogSystem::Get().impl->GetEntries();
        for (std::size_t i = start; i < entries.size(); ++i)
            texts.push_back(entries[i].text);
        return texts;
    }

    bool LogCapture::Contains(const std::string& text) const
    {
        const auto texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
}
