#pragma once

namespace Platform
{
    // SIGINT (Ctrl+C in a terminal), SIGTERM (`kill`, a logout) and SIGHUP (the terminal closed)
    // end the program the way a window close does: the handlers only note the signal, and the
    // frame loop, seeing it, quits and shuts down (save documents, the log's last lines). A second
    // such signal before the end ends the process at once. A signal ignored at start stays ignored.
    void CatchQuitSignals();

    // The first quit signal received since the handlers were installed; 0 when none came.
    // Safe on any thread.
    int QuitSignal();

    // "SIGINT", "SIGTERM", "SIGHUP"; "a signal" for another.
    const char* QuitSignalName(int signal);

    // When a quit signal ended the run, ends the process by that signal now (its default action,
    // standard output flushed first), so that a shell or launcher sees what ended it and a script
    // running the program stops on Ctrl+C. Returns when none came.
    void EndByQuitSignal();

    // Test seam: forgets a received signal.
    void ForgetQuitSignal();
}
