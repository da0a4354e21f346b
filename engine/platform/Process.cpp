#include "engine/platform/Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <link.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "engine/platform/QuitSignals.h"

extern char** environ;

namespace Platform
{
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

        // What a started program gets of this one's signals: SIGPIPE as this program was given it,
        // not as it ignores it to outlive a closed output.
        class ChildSignalAttributes
        {
        public:
            ChildSignalAttributes()
            {
                posix_spawnattr_init(&attributes);
                if (!ChildrenGetBrokenPipesBack())
                    return;
                sigset_t reset;
                sigemptyset(&reset);
                sigaddset(&reset, SIGPIPE);
                posix_spawnattr_setsigdefault(&attributes, &reset);
                posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
            }
            ~ChildSignalAttributes() { posix_spawnattr_destroy(&attributes); }
            ChildSignalAttributes(const ChildSignalAttributes&) = delete;
            ChildSignalAttributes& operator=(const ChildSignalAttributes&) = delete;
            const posix_spawnattr_t* Get() const { return &attributes; }

        private:
            posix_spawnattr_t attributes{};
        };
    }

    bool StartProcess(const std::vector<std::string>& arguments, std::function<void(int exitCode)> ended)
    {
        if (arguments.empty())
            return false;
        std::vector<char*> argv = ArgumentVector(arguments);
        pid_t child = 0;
        const ChildSignalAttributes signals;
        if (posix_spawn(&child, argv[0], nullptr, signals.Get(), argv.data(), environ) != 0)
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
        const ChildSignalAttributes signals;
        if (posix_spawnp(&child, argv[0], nullptr, signals.Get(), argv.data(), environ) != 0)
            return -1;
        int status = 0;
        while (waitpid(child, &status, 0) < 0)
            if (errno != EINTR)
                return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    namespace
    {
        // The name this program was started by, as the auxiliary vector gives it. Started through
        // the dynamic loader ("ld-linux-x86-64.so.2 ./Marrowfen"), the kernel ran the loader, and
        // the loader hands the program its own name and program headers there; an older one leaves
        // the kernel's, the loader's own, whose headers are not the program's: then null.
        const char* ProgramNameFromAuxiliaryVector()
        {
            const auto* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
            ElfW(Addr) programHeaders = 0;
            dl_iterate_phdr(
                [](dl_phdr_info* info, std::size_t, void* first) {
                    *static_cast<ElfW(Addr)*>(first) = reinterpret_cast<ElfW(Addr)>(info->dlpi_phdr);
                    return 1; // the program comes first
                },
                &programHeaders);
            if (name == nullptr || programHeaders == 0 || getauxval(AT_PHDR) != programHeaders)
                return nullptr;
            return name;
        }

        bool IsSameFileOnDisk(const char* a, const char* b)
        {
            struct stat first{}, second{};
            return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
                   first.st_ino == second.st_ino;
        }

        // Whether /proc/self/exe is this program's own file. Started through the dynamic loader, it
        // is the loader, which run again with our arguments takes the first one for the program to load.
        bool SelfIsTheProgram()
        {
            const char* name = ProgramNameFromAuxiliaryVector();
            return name != nullptr && IsSameFileOnDisk(name, "/proc/self/exe");
        }

        // The program's own file: /proc/self/exe where that is the program, else the name the loader
        // was given for it (relative to the working folder it started in, which the program never
        // leaves), from the auxiliary vector, else the program's first argument.
        std::filesystem::path FindExecutable()
        {
            std::error_code error;
            if (SelfIsTheProgram())
            {
                std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
                // A file replaced or removed since it started is still this program's.
                constexpr std::string_view Deleted = " (deleted)";
                if (self.ends_with(Deleted))
                    self.resize(self.size() - Deleted.size());
                return error ? std::filesystem::path() : std::filesystem::path(self);
            }
            const char* name = ProgramNameFromAuxiliaryVector();
            if (name == nullptr)
                name = program_invocation_name;
            if (name == nullptr || std::string_view(name).find('/') == std::string_view::npos)
                return {};
            const std::filesystem::path program = std::filesystem::canonical(name, error);
            return error ? std::filesystem::path() : program;
        }

        const std::filesystem::path& Executable()
        {
            static const std::filesystem::path executable = FindExecutable();
            return executable;
        }
    }

    std::filesystem::path ExecutableFolder() { return Executable().parent_path(); }

    void NameProcessAfterProgram()
    {
        // The kernel keeps 15 bytes of it.
        const std::string name = Executable().filename().string().substr(0, 15);
        if (!name.empty())
            prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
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
        // By the program file's own path: the kernel names the process after the file it runs, and
        // ps, top, pgrep and killall go by that name. /proc/self/exe, where that path is gone.
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error && IsSameFileOnDisk(self.c_str(), "/proc/self/exe"))
            execv(self.c_str(), argv);
        execv("/proc/self/exe", argv);
        // Still here: the restart failed; go on with the environment as it was.
        if (tunables != nullptr)
            setenv("GLIBC_TUNABLES", before.c_str(), 1);
        else
            unsetenv("GLIBC_TUNABLES");
    }
}
