#include "app/EditorEntry.h"

int main()
{
    return EditorEntry::Main();
}
