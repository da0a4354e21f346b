#include "app/EditorEntry.h"
#include "engine/platform/Process.h"

int main(int, char** argv)
{
    Platform::RestartWithLargePages(argv);
    return EditorEntry::Main();
}
