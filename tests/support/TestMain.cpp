#include <cstdlib>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "support/TestSupport.h"

int main(int argc, char** argv)
{
    // No test may touch the real per-user folders.
    static TestSupport::ScopedUserFolders userFolders;
    Program::Prepare();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
