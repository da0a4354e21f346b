/*
 * Saves a palette and checks the printed message, the bytes on disk, and that a failed save
 * returns false without claiming success.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "debug/PaletteTab.h"
#include "graphics/render/Palette.h"
#include "support/TestSupport.h"

TEST(PaletteTab, SavingWritesTheRecordAndSaysSoOnlyWhenItWasWritten)
{
    TestSupport::TempDir dir;
    Palette palette;
    palette.start = {0.25f, 0.5f, 0.75f};
    palette.hueExp = 2.0f;

    testing::internal::CaptureStdout();
    EXPECT_TRUE(PaletteTab::Save(palette, dir.Path() / "palette.pal"));
    EXPECT_TRUE(PaletteTab::Save(palette, dir.Path() / "palette.pal"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n\nPalette Saved\n\n\n\n\n\nPalette Saved\n\n\n");

    const std::string bytes = TestSupport::ReadFile(dir.Path() / "palette.pal");
    // Still one record after two saves, so the second replaced the first: a 4-byte length and 48
    // bytes of data.
    ASSERT_EQ(bytes.size(), 4u + 48u);
    std::int32_t size = 0;
    std::memcpy(&size, bytes.data(), 4);
    EXPECT_EQ(size, 48);
    float start[3] = {};
    std::memcpy(start, bytes.data() + 4 + 24, 12);
    // The third float of start, at byte 4 + 24 + 8 = 36 of the file.
    EXPECT_EQ(start[2], 0.75f);
    float hueExp = 0.0f;
    std::memcpy(&hueExp, bytes.data() + 4 + 40, 4);
    EXPECT_EQ(hueExp, 2.0f);

    testing::internal::CaptureStdout();
    // The parent folders do not exist, so the file cannot be created.
    EXPECT_FALSE(PaletteTab::Save(palette, dir.Path() / "missing" / "folder" / "palette.pal"));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Palette Saved"), std::string::npos);
}
