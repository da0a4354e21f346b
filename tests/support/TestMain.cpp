#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    // The quit signals start at their defaults, as a program started from a terminal has them, whatever the
    // runner left them at: a shell's background job inherits SIGINT ignored, nohup SIGHUP, and the program
    // rightly keeps an inherited one ignored. A test that wants one ignored ignores it itself.
    sigset_t quit;
    sigemptyset(&quit);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    {
        std::signal(signal, SIG_DFL);
        sigaddset(&quit, signal);
    }
    sigprocmask(SIG_UNBLOCK, &quit, nullptr);
    // Every temporary folder of the run lies in one of its own, removed when the run ends, with those of the
    // programs it starts: a death test's child (below) ends without running a destructor.
    static TestSupport::TempDir runFolder;
    static TestSupport::ScopedEnvironment runTemporaries("TMPDIR", runFolder.Path().c_str());
    // No test may touch the real per-user folders.
    static TestSupport::ScopedUserFolders userFolders;
    Program::Prepare();
    // A death test runs its statement in this program started afresh, never in a fork of this one: other
    // tests leave threads behind, and a lock that one of them held at the fork stays held in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
