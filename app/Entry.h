#pragma once
#include <string>

namespace Entry
{
    // The scene switched in after start-up; the console variable "entry" replaces it.
    std::string& EntrySceneName();

    // The whole program: builds the system list, starts, runs the loop and shuts down.
    int Main();
}
