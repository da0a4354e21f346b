#include "editor/OpenAsset.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>

#include "assets/AssetDatabase.h"
#include "editor/ContentFiles.h"
#include "editor/Editor.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/reflection/Database.h"

extern char** environ;

namespace EDITOR
{
    namespace
    {
        int SpawnAndWait(const std::vector<std::string>& arguments)
        {
            if (arguments.empty())
                return -1;
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
                return -1;
            int status = 0;
            while (waitpid(pid, &status, 0) < 0)
                if (errno != EINTR)
                    return -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }

        ProgramLauncher& Launcher()
        {
            static ProgramLauncher launcher = SpawnAndWait;
            return launcher;
        }

        void OpenScript(const std::string& path)
        {
            auto native = Platform::ContentPath(path);
            if (!native)
            {
                LogWarning("Cannot open %s: not a path below the working folder", path.c_str());
                return;
            }
            std::vector<std::string> command = CodeEditorCommand();
            if (command.empty())
            {
                LogWarning("No code editor to open %s: set VISUAL or EDITOR", path.c_str());
                return;
            }
            // An absolute path: the editor may run elsewhere, and it never reads it as an option.
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(*native, ec);
            command.push_back(ec ? native->string() : absolute.string());
            Launcher()(command); // the editor's result is not the browser's business
        }

        void OpenJsonAsset(const std::string& path, bool forceAssetWindow);
    } // namespace

    void SetProgramLauncher(ProgramLauncher launcher)
    {
        Launcher() = launcher ? std::move(launcher) : ProgramLauncher(SpawnAndWait);
    }

    std::vector<std::string> CodeEditorCommand()
    {
        const char* setting = std::getenv("VISUAL");
        if (setting == nullptr || *setting == '\0')
            setting = std::getenv("EDITOR");
        std::vector<std::string> words;
        if (setting == nullptr)
            return words;
        std::istringstream in(setting);
        for (std::string word; in >> word;)
            words.push_back(word);
        return words;
    }

    void OpenAsset(const std::string& path, bool forceAssetWindow)
    {
        try
        {
            const std::string extension = ContentFiles::Extension(path);
            if (extension == ".lua")
                OpenScript(path);
            else if (extension == ".json")
                OpenJsonAsset(path, forceAssetWindow);
        }
        catch (const std::exception& e)
        {
            LogError("Could not open %s: %s", path.c_str(), e.what());
        }
    }

    namespace
    {
        void OpenJsonAsset(const std::string& path, bool forceAssetWindow)
        {
            (void)path;
            (void)forceAssetWindow;
        }
    } // namespace
} // namespace EDITOR
