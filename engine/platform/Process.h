#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Starting other programs: always with an argument vector, never through a command string.
namespace Platform
{
    // The folder of the running executable, the program's own also when it was started through the
    // dynamic loader; empty when the system does not tell.
    std::filesystem::path ExecutableFolder();

    // Starts arguments[0] (a path: no search) with the whole vector as its arguments and the
    // caller's environment and working folder, and returns without waiting; the child is reaped
    // in the background when it ends, and `ended` (when given) is then called on that background
    // thread with its exit code (-1 when it was killed). False when nothing could be started.
    bool StartProcess(const std::vector<std::string>& arguments, std::function<void(int exitCode)> ended = {});

    // Starts arguments[0] (a bare name is looked up in PATH) with the whole vector as its
    // arguments and waits for it to end: its exit code, or -1 when it could not start or was killed.
    int RunProcess(const std::vector<std::string>& arguments);

    // Software rendering allocates its render targets (hundreds of megabytes) with malloc. Where
    // the system gives transparent huge pages only on request, each 4 KiB page of them costs a
    // fault when first touched, most of the wait for the first picture. The C library requests
    // huge pages when its tunable says so, and reads tunables only as a program starts: so the
    // program starts itself once more, same arguments and process, with the tunable added. Does
    // nothing when the tunable is there, the system's setting makes it useless or the program was
    // started through the dynamic loader (then /proc/self/exe is the loader); when the restart
    // fails the program simply goes on.
    void RestartWithLargePages(char** argv);

    // Gives the process the name of the program's file (its first 15 bytes), which ps, top, pgrep
    // and killall find it by: the kernel names it after the file it ran, which is the dynamic loader
    // when the program was started through it. Call it first in main, before other threads start.
    void NameProcessAfterProgram();
}
