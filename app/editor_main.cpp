#include "app/EditorEntry.h"
#include "engine/platform/Process.h"
#include "engine/platform/QuitSignals.h"

int main(int, char** argv)
{
    Platform::RestartWithLargePages(argv);
    Platform::NameProcessAfterProgram();
    // Output piped into a program that ends first (`| tee` and Ctrl+C) must not end this one.
    Platform::IgnoreBrokenPipes();
    const int status = EditorEntry::Main();
    Platform::EndByQuitSignal();
    return status;
}
