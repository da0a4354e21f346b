/*
 * Moves the whole process into a temporary folder and clears the saved index, so a test sees only
 * the content it writes. Files are written first, then StartAssets scans them; destruction undoes
 * both steps in reverse. The current directory is process-wide state, so overlapping fixtures must
 * end in reverse order of creation.
 */
#include "ContentFixture.h"

#include "assets/AssetManager.h"
#include "engine/platform/Platform.h"

namespace fs = std::filesystem;

namespace AssetTests
{
    ContentFixture::ContentFixture() : previous(fs::current_path())
    {
        fs::current_path(dir.Path());
        fs::create_directories(*Platform::UserFolder(Platform::Folder::Roaming));
        // Each test starts as a first run, with no damaged index kept aside either.
        for (const auto& entry : fs::directory_iterator(DatabaseFile().parent_path()))
        {
            // Database.json.1.bad is removed, while Database.json.tmp stays.
            const std::string name = entry.path().filename().string();
            if (name == "Database.json" || (name.rfind("Database.json.", 0) == 0 && name.ends_with(".bad")))
                fs::remove(entry.path());
        }
    }

    ContentFixture::~ContentFixture()
    {
        // A test that calls Startup on the manager itself leaves this flag false and must shut it
        // down itself.
        if (assetsStarted)
            AssetManager::Get().Shutdown();
        // dir is destroyed after this body, so the process has already left the folder by then.
        fs::current_path(previous);
    }

    void ContentFixture::StartAssets()
    {
        AssetManager::Get().Startup();
        assetsStarted = true;
    }

    void ContentFixture::Write(const std::string& relative, const std::string& content) const
    {
        TestSupport::WriteFile(dir.Path() / relative, content);
    }

    void ContentFixture::CopyShipped(std::initializer_list<std::string> relatives) const
    {
        for (const std::string& relative : relatives)
            Write("Content/" + relative,
                  TestSupport::ReadFile(std::string(MARROWFEN_SOURCE_DIR) + "/Content/" + relative));
    }

    fs::path ContentFixture::DatabaseFile() const { return *Platform::UserFolder(Platform::Folder::Roaming) / "Database.json"; }
}
