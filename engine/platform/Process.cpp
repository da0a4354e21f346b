#include "engine/platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Platform
{
    std::filesystem::path ExecutableFolder()
    {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return {};
        return self.parent_path();
    }

    namespace
    {
        std::vector<char*> ArgumentVector(const std::vector<std::string>& arguments)
        {
            std::vector<char*> argv;
            argv.reserve(arguments.size() + 1);
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            return argv;
        }
    }

    bool StartProcess(const std::vector<std::string>& arguments, std::function<void(int exitCode)> ended)
    {
        if (arguments.empty())
            return false;
        std::vector<char*> argv = ArgumentVector(arguments);
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        // Nobody waits for the child's result, but an ended child must still be collected.
        std::thread(
            [child, ended = std::move(ended)]
            {
                int status = 0;
                pid_t reaped = -1;
                while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR)
                {
                }
                if (ended)
                    ended(reaped == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            })
            .detach();
        return true;
    }

    int RunProcess(const std::vector<std::string>& arguments)
    {
        if (arguments.empty())
            return -1;
        std::vector<char*> argv = ArgumentVector(arguments);
        pid_t child = 0;
        if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        while (waitpid(child, &status, 0) < 0)
            if (errno != EINTR)
                return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void RestartWithLargePages(char** argv)
    {
        constexpr const char* Tunable = "glibc.malloc.hugetlb=1";
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        const std::string before = tunables != nullptr ? tunables : "";
        if (before.find("glibc.malloc.hugetlb") != std::string::npos)
            return;
        std::string setting;
        std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), setting);
        if (setting.find("[madvise]") == std::string::npos)
            return; // "always" gives them anyway, "never" not at all
        const std::string after = before.empty() ? Tunable : before + ":" + Tunable;
        if (setenv("GLIBC_TUNABLES", after.c_str(), 1) != 0)
            return;
        execv("/proc/self/exe", argv);
        // Still here: the restart failed; go on with the environment as it was.
        if (tunables != nullptr)
            setenv("GLIBC_TUNABLES", before.c_str(), 1);
        else
            unsetenv("GLIBC_TUNABLES");
    }
}
