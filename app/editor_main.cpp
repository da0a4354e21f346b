#include "app/EditorEntry.h"
#include "engine/platform/Process.h"
#include "engine/platform/QuitSignals.h"

int main(int, char** argv)
{
    Platform::RestartWithLargePages(argv);
    const int status = EditorEntry::Main();
    Platform::EndByQuitSignal();
    return status;
}
