/*
 * Checks how a palette record becomes a 32 by 32 RGBA image, and how it is saved, loaded and
 * refused on disk. The file tests build their input or expected bytes with one helper, so saving
 * and loading are held to the same layout. The image tests skip the disk and read texels straight
 * from the built image. Where a log message matters, capture starts before the call that should
 * write it.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include <unistd.h>

#include "graphics/render/Palette.h"
#include "support/TestSupport.h"

using TestSupport::LogCapture;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace
{
    std::string Bytes(std::int32_t size, const float (&values)[11], std::uint8_t dirty)
    {
        // The size word does not count itself: 11 floats take 44 bytes, the flag one, and three
        // bytes of padding stay zero, which makes 48, or 52 with the word. The flag therefore sits
        // at 4 + 44 = 48.
        std::string bytes(52, '\0');
        std::memcpy(bytes.data(), &size, 4);
        // sizeof gives 44 because the array is taken by reference; as a pointer parameter it would
        // give the size of the pointer.
        std::memcpy(bytes.data() + 4, values, sizeof(values));
        bytes[48] = static_cast<char>(dirty);
        return bytes;
    }

    bool HasError(const LogCapture& log)
    {
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test: warnings and errors from other sources do not count.
        for (const auto& text : log.Texts())
            if (text.rfind("[Error]: Palette: ", 0) == 0)
                return true;
        return false;
    }

    const std::uint8_t* Texel(const Palette::Image& image, int column, int row)
    {
        // A row is 32 texels of four bytes, so column 5 of row 31 starts at 3968 + 20 = 3988. The
        // pointer leads into the image, which must outlive it.
        return &image[static_cast<std::size_t>(row * 128 + column * 4)];
    }
}

TEST(Palette, DefaultRecordIsOneGreyRampOnEveryRow)
{
    const Palette::Image image = Palette{}.BuildImage();
    for (int row : {0, 13, 31})
    {
        const std::uint8_t* c0 = Texel(image, 0, row);
        const std::uint8_t* c16 = Texel(image, 16, row);
        const std::uint8_t* c31 = Texel(image, 31, row);
        EXPECT_EQ(std::vector<int>(c0, c0 + 4), (std::vector<int>{0, 0, 0, 255})) << row;
        // The numbers fit a lightness of column / 32, cubed into linear light and cut down to a
        // byte: 0.5 cubed times 255 is 31.9, giving 31, and column 31 gives 231.8, so 231.
        EXPECT_EQ(std::vector<int>(c16, c16 + 4), (std::vector<int>{31, 31, 31, 255})) << row;
        EXPECT_EQ(std::vector<int>(c31, c31 + 4), (std::vector<int>{231, 231, 231, 255})) << row;
    }
}

TEST(Palette, OklabColourConvertsToLinearSrgb)
{
    // OKLab (0.62796, 0.22486, 0.12585) is pure red; as chroma and hue in turns:
    Palette palette;
    palette.shiftX = {0.0f, 0.0f, 0.0f};
    // Hue is measured from the b axis, not the a axis: 0.168795 turns is 60.77 degrees, and chroma
    // 0.257683 times its sine gives a = 0.22486, times its cosine b = 0.12585.
    palette.start = {0.627955f, 0.257683f, 0.168795f};
    palette.endY = {0.0f, 0.0f, 0.168795f}; // row 31 approaches a grey of the same hue
    const Palette::Image image = palette.BuildImage();
    const std::uint8_t* red = Texel(image, 5, 0);
    EXPECT_NEAR(red[0], 255, 2);
    EXPECT_NEAR(red[1], 0, 2);
    EXPECT_NEAR(red[2], 0, 2);
    // Chroma blends towards endY's 0 down the rows: the last row is almost grey.
    const std::uint8_t* grey = Texel(image, 5, 31);
    EXPECT_NEAR(grey[0], grey[1], 12);
    EXPECT_NEAR(grey[1], grey[2], 12);
}

TEST(Palette, SavedFileHoldsTheSizeWordAndTheRecord)
{
    TempDir dir;
    Palette palette;
    palette.start = {0.1f, 0.2f, 0.3f};
    palette.endY = {0.4f, 0.5f, 0.6f};
    palette.shiftX = {0.7f, 0.8f, 0.9f};
    palette.lightExp = 2.0f;
    palette.hueExp = 0.5f;
    palette.dirty = true;
    ASSERT_TRUE(Palette::Save(palette, dir.Path() / "palette.pal"));
    // The record is stored as shiftX, endY, start and then the two exponents; the three vectors
    // differ, so a swapped pair would show.
    const float values[11] = {0.7f, 0.8f, 0.9f, 0.4f, 0.5f, 0.6f, 0.1f, 0.2f, 0.3f, 2.0f, 0.5f};
    EXPECT_EQ(ReadFile(dir.Path() / "palette.pal"), Bytes(48, values, 1));
}

TEST(Palette, LoadReadsEveryParameterAndTheFlag)
{
    TempDir dir;
    const float values[11] = {0.7f, 0.8f, 0.9f, 0.4f, 0.5f, 0.6f, 0.1f, 0.2f, 0.3f, 2.0f, 0.5f};
    WriteFile(dir.Path() / "palette.pal", Bytes(48, values, 7));
    Palette palette;
    Palette::Load(palette, dir.Path() / "palette.pal");
    EXPECT_EQ(palette.shiftX, glm::vec3(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(palette.endY, glm::vec3(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(palette.start, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(palette.lightExp, 2.0f);
    EXPECT_EQ(palette.hueExp, 0.5f);
    EXPECT_TRUE(palette.dirty); // any non-zero byte
}

TEST(Palette, MissingFileIsCreatedFromTheRecord)
{
    TempDir dir;
    Palette palette;
    Palette::Load(palette, dir.Path() / "palette.pal");
    // An untouched record has 1 in shiftX.x and in both exponents, and 0 elsewhere.
    const float defaults[11] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    EXPECT_EQ(ReadFile(dir.Path() / "palette.pal"), Bytes(48, defaults, 0));
}

TEST(Palette, DamagedFileIsReportedAndKept)
{
    const float values[11] = {0.7f, 0.8f, 0.9f, 0.4f, 0.5f, 0.6f, 0.1f, 0.2f, 0.3f, 2.0f, 0.5f};
    // Cutting at 30 bytes leaves 26 after the size word, six and a half floats: shiftX and endY
    // are whole and start breaks off in its first component. The two-byte case is the beginning of
    // a little-endian 48 and needs its explicit length because the literal contains a zero byte.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"other size word", Bytes(47, values, 0)},
        {"truncated record", Bytes(48, values, 0).substr(0, 30)},
        {"size word cut", std::string("\x30\x00", 2)},
        {"empty", std::string()},
    };
    for (const auto& c : cases)
    {
        TempDir dir;
        WriteFile(dir.Path() / "palette.pal", c.bytes);
        LogCapture log;
        Palette palette;
        // This value is neither the default nor the file's 0.1, so keeping it shows that a failed
        // load neither resets the record nor applies part of the file.
        palette.start = {0.25f, 0.0f, 0.0f};
        Palette::Load(palette, dir.Path() / "palette.pal");
        EXPECT_TRUE(HasError(log)) << c.what;
        EXPECT_EQ(palette.start, glm::vec3(0.25f, 0.0f, 0.0f)) << c.what;
        EXPECT_EQ(palette.shiftX, glm::vec3(1.0f, 0.0f, 0.0f)) << c.what;
        EXPECT_EQ(ReadFile(dir.Path() / "palette.pal"), c.bytes) << c.what;
    }
}

TEST(Palette, NonFiniteValuesReadAsZero)
{
    TempDir dir;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Replacement works per component: the 0.5 between a NaN and an infinity must survive.
    const float values[11] = {nan, 0.5f, inf, 0, 0, 0, 0, 0, 0, -inf, 1.0f};
    WriteFile(dir.Path() / "palette.pal", Bytes(48, values, 0));
    Palette palette;
    Palette::Load(palette, dir.Path() / "palette.pal");
    EXPECT_EQ(palette.shiftX, glm::vec3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(palette.lightExp, 0.0f);
    EXPECT_EQ(palette.hueExp, 1.0f);
}

TEST(Palette, FailedSaveWarnsAndReportsFailure)
{
    TempDir dir;
    LogCapture log;
    // The parent folder is missing, so the write fails at the temporary file, whose name is the
    // target's plus .tmp and the process id.
    const auto path = dir.Path() / "no such folder" / "palette.pal";
    EXPECT_FALSE(Palette::Save(Palette{}, path));
    EXPECT_TRUE(log.Contains("[Warning]: Palette: could not write " + path.string() +
                             ": No such file or directory (the temporary " + path.string() + ".tmp" +
                             std::to_string(::getpid()) + ")"))
        << ::testing::PrintToString(log.Texts());
}
