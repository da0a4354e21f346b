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
        fs::remove(DatabaseFile()); // each test starts as a first run
    }

    ContentFixture::~ContentFixture()
    {
        if (assetsStarted)
            AssetManager::Get().Shutdown();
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
