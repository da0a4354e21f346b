#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/TestSupport.h"

namespace AssetTests
{
    // A temporary working folder for content trees: the process works inside it while the
    // fixture lives, and the per-user folder exists (the save documents create it in the game).
    class ContentFixture
    {
    public:
        ContentFixture();
        ~ContentFixture();
        ContentFixture(const ContentFixture&) = delete;
        ContentFixture& operator=(const ContentFixture&) = delete;

        // Writes a file below the working folder, creating its folders.
        void Write(const std::string& relative, const std::string& content) const;
        // Copies files of the repository's own Content (paths below it) into the working folder's.
        void CopyShipped(std::initializer_list<std::string> relatives) const;
        std::filesystem::path Root() const { return dir.Path(); }
        std::filesystem::path DatabaseFile() const;
        // Starts the asset manager (its start-up scans the tree); it is shut down with the fixture.
        void StartAssets();

    private:
        TestSupport::TempDir dir;
        std::filesystem::path previous;
        bool assetsStarted = false;
    };
}
