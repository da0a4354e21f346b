/*
 * Sets up a temporary working folder with copied content, starts scripting and assets in it, and
 * undoes this in reverse order.
 */
#include "support/ShippedContentSession.h"

#include "assets/AssetManager.h"
#include "engine/platform/Platform.h"
#include "scripting/ScriptingSystem.h"

namespace fs = std::filesystem;

namespace TestSupport
{
    ShippedContentSession::ShippedContentSession(std::initializer_list<const char*> folders)
        : previous(fs::current_path())
    {
        fs::create_directories(dir.Path() / "Content");
        for (const char* folder : folders)
            fs::copy(Source() / folder, dir.Path() / "Content" / folder, fs::copy_options::recursive);
        fs::current_path(dir.Path());
        fs::create_directories(*Platform::UserFolder(Platform::Folder::Roaming));
        fs::remove(*Platform::UserFolder(Platform::Folder::Roaming) / "Database.json");
        // A Lua state that is already there is kept and used, but the destructor shuts scripting
        // down either way.
        if (ScriptingSystem::luaState == nullptr)
            ScriptingSystem::Get().Startup();
        AssetManager::Get().Startup();
    }

    ShippedContentSession::~ShippedContentSession()
    {
        AssetManager::Get().Shutdown();
        ScriptingSystem::Get().Shutdown();
        // Leaves the folder before the member dir is destroyed, which happens after this body.
        fs::current_path(previous);
    }

    fs::path ShippedContentSession::Source() { return fs::path(MARROWFEN_SOURCE_DIR) / "Content"; }
}
