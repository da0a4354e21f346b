#pragma once

namespace Platform
{
    // SIGINT (Ctrl+C in a terminal), SIGTERM (`kill`, a logout) and SIGHUP (the terminal closed)
    // end the program the way a window close does: the handlers only note the signal, and the
    // frame loop, seeing it, quits and shuts down (save documents, the log's last lines). A signal
    // ignored at start stays ignored.
    // One request is often several signals: a closed terminal sends the kernel's SIGHUP and then
    // the shell's, and an impatient user presses Ctrl+C twice at a slow frame. So a repeat is the
    // same request, and ends the process at once only once the shutdown has written the save
    // documents (NoteQuitSavesWritten), or while the program is stuck: from a repeat on, a thread
    // watches the process, and ends it when it has gone QuitStuckMilliseconds without moving on
    // (NoteQuitProgress) in time it could have run: the time in which any of its threads waited for
    // a processor on a busy machine is not counted (a slow frame waits for its render threads).
    // The frame loop sees a request only when the frame in progress ends, which on a starved machine
    // takes minutes: so the handler says at once, on standard error, that the request came and what
    // follows ("SIGINT received: " and the first text; at the first repeat "SIGINT received again: "
    // and the repeat's text). Where standard error is not the terminal the program was started from
    // (`2>&1 | tee run.txt`, whose tee the same Ctrl+C ends, or a file), the line is also written to
    // that terminal, while the program is its foreground job: the player is looking there. The lines
    // are formatted here; the handler only writes them (open(2), write(2): no allocation, no lock, no
    // stdio, no log). Without texts nothing is said.
    struct QuitNotices
    {
        const char* first = nullptr;
        const char* repeat = nullptr;
        // The program's controlling terminal; nullptr: standard error alone.
        const char* terminal = "/dev/tty";
    };
    void CatchQuitSignals(const QuitNotices& notices = {});

    // SIGPIPE is ignored from here on: a write to a closed standard output or error (a pipe into
    // `tee` that Ctrl+C ended too), or to any other pipe, then fails with EPIPE instead of killing
    // the program before its shutdown. Call it first in main. Programs this one starts get SIGPIPE
    // back as this program was given it (ChildrenGetBrokenPipesBack).
    void IgnoreBrokenPipes();
    // Whether a program this one starts must have SIGPIPE's default action set again: this program
    // ignores it only because IgnoreBrokenPipes said so (a `yes | head` in a script it runs must end).
    bool ChildrenGetBrokenPipesBack();

    // The first quit signal received since the handlers were installed; 0 when none came.
    // Safe on any thread.
    int QuitSignal();

    // "SIGINT", "SIGTERM", "SIGHUP"; "a signal" for another.
    const char* QuitSignalName(int signal);

    // The quit moves on: the frame loop has seen the request, or the shutdown begins its next step.
    void NoteQuitProgress();
    // The shutdown has written the save documents: a repeated quit signal now ends the process.
    void NoteQuitSavesWritten();
    // How long the program may go without moving on before a repeated quit signal ends it: as long
    // as the script watchdog gives a call that cannot be stopped (twice the default time limit).
    inline constexpr int QuitStuckMilliseconds = 10000;

    // When a quit signal ended the run, ends the process by that signal now (its default action,
    // standard output flushed first), so that a shell or launcher sees what ended it and a script
    // running the program stops on Ctrl+C. Returns when none came. An exit() after a quit signal (a
    // library's) ends the same way: CatchQuitSignals sees to it.
    void EndByQuitSignal();
    // Ends the process at once, where the shutdown cannot go on (a call that cannot be stopped holds
    // the main thread): by the quit signal that asked it to end, when one came, as EndByQuitSignal
    // does, so that every ending a signal asked for reports that signal; otherwise with `status`.
    // Nothing is flushed: the stuck thread may hold a stream.
    [[noreturn]] void EndProcessNow(int status);

    // Test seams: forgets a received signal and where the quit was (a guard woken by a repeat goes
    // back to waiting); how long the program may go without moving on before a repeat ends it.
    void ForgetQuitSignal();
    void SetQuitStuckAfter(int milliseconds);
}
