#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Platform.h"
#include "support/TestSupport.h"

TEST(TemporaryFiles, OnlyTheExactFormOfASaveTemporaryNamesItsWriterAndItsFile)
{
    const struct
    {
        const char* name;
        long writer; // 0: not a temporary
        const char* target = "";
    } cases[] = {
        {"MainScene.json.tmp23109", 23109, "MainScene.json"},
        {"a.tmp1", 1, "a"},
        {"save.json.tmp2147483647", 2147483647, "save.json"},
        {"MainScene.json", 0},
        {"notes.tmp", 0},
        {".tmp123", 0},
        {"x.tmp12a", 0},
        {"x.tmp-12", 0},
        {"x.tmp0", 0},
        {"x.tmp0123", 0},
        {"x.TMP123", 0},
        {"x.tmp2147483648", 0},
        {"x.tmp12345678901", 0},
        {"x.tmp12.json", 0},
    };
    for (const auto& c : cases)
    {
        const auto writer = Platform::TemporaryFileWriter(c.name);
        EXPECT_EQ(writer.value_or(0), c.writer) << c.name;
        EXPECT_EQ(Platform::TemporaryFileTarget(c.name), c.target) << c.name;
    }
}

TEST(TemporaryFiles, ATemporaryIsAbandonedWhenItsWriterNoLongerRunsOrIsThisProcess)
{
    const std::string stem = "MainScene.json.tmp";
    EXPECT_TRUE(Platform::IsAbandonedTemporary(stem + std::to_string(TestSupport::EndedProcess())));
    EXPECT_TRUE(Platform::IsAbandonedTemporary(stem + std::to_string(::getpid())));
    EXPECT_FALSE(Platform::IsAbandonedTemporary(stem + std::to_string(::getppid())));
    EXPECT_FALSE(Platform::IsAbandonedTemporary("MainScene.json"));
}
