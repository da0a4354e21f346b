#include "engine/platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <link.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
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

    namespace
    {
        // Whether /proc/self/exe is this program's own file. Started through the dynamic loader
        // ("ld-linux-x86-64.so.2 ./Marrowfen"), it is the loader, which run again with our arguments
        // takes the first one for the program to load.
        bool SelfIsTheProgram()
        {
            // The loader hands the program its own name and program headers in the auxiliary vector;
            // an older one leaves the kernel's, the loader's own, whose headers are not the program's.
            const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
            ElfW(Addr) programHeaders = 0;
            dl_iterate_phdr(
                [](dl_phdr_info* info, std::size_t, void* first) {
                    *static_cast<ElfW(Addr)*>(first) = reinterpret_cast<ElfW(Addr)>(info->dlpi_phdr);
                    return 1; // the program comes first
                },
                &programHeaders);
            if (name == nullptr || programHeaders == 0 || getauxval(AT_PHDR) != programHeaders)
                return false;
            struct stat program{}, self{};
            return stat(name, &program) == 0 && stat("/proc/self/exe", &self) == 0 && program.st_dev == self.st_dev &&
                   program.st_ino == self.st_ino;
        }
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
        if (!SelfIsTheProgram())
            return;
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
