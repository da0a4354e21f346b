/*
 * Runs ImageValidator::Check on encoded pictures held in memory and reads its verdict from the
 * returned text: empty means accepted, anything else says what is wrong. The sound pictures are
 * encoded on the spot or read from the Content directory. The damaged ones mostly start as a sound
 * encoding in which Find locates a marker and a few bytes are overwritten, inserted or cut; the
 * PNM ones are written out by hand. The last test sends one such damage through TextureLoader and
 * looks for the same text in the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include "assets/Texture.h"
#include "graphics/gpu/ImageValidator.h"
#include "graphics/gpu/TextureLoader.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

using ::testing::HasSubstr;

namespace
{
    using Bytes = std::vector<unsigned char>;

    // A square picture with a gradient (or of one grey), encoded by stb_image_write.
    Bytes Encoded(bool jpeg, int side = 8, bool solid = false)
    {
        // The cast comes first so that the whole product is computed as size_t and not as int.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 3);
        // The gradient wraps at 256, for example i = 37 gives 259, which is stored as 3.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(solid ? 128 : i * 7);
        Bytes out;
        // The encoder may deliver its output in several pieces, so each call appends. The lambda
        // captures nothing, which lets it convert to the plain function pointer stb takes; the
        // target vector travels through the context pointer instead.
        const auto append = [](void* context, void* data, int size)
        {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        };
        // The last argument is the JPEG quality here, but the length of a row in bytes for the
        // PNG.
        if (jpeg)
            stbi_write_jpg_to_func(append, &out, side, side, 3, pixels.data(), 90);
        else
            stbi_write_png_to_func(append, &out, side, side, 3, pixels.data(), side * 3);
        return out;
    }

    // Offset of the first match. Without a match it is bytes.size(), and the callers do arithmetic
    // on the result unchecked, so the pattern has to be present.
    std::size_t Find(const Bytes& bytes, std::initializer_list<unsigned char> pattern)
    {
        return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) -
                                        bytes.begin());
    }

    // Overwrites four existing bytes, most significant first, as PNG stores its numbers: 2000
    // becomes 00 00 07 d0. The vector does not grow, so at + 3 must lie inside it.
    void Put32(Bytes& bytes, std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
    }
} // namespace

TEST(ImageValidatorTest, WellFormedPicturesPass)
{
    EXPECT_EQ(ImageValidator::Check(Encoded(false)), "");
    EXPECT_EQ(ImageValidator::Check(Encoded(true)), "");
    // Large and as compressible as a picture gets.
    EXPECT_EQ(ImageValidator::Check(Encoded(false, 2048, true)), "");
    EXPECT_EQ(ImageValidator::Check(Encoded(true, 2048, true)), "");
    int shipped = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(MARROWFEN_SOURCE_DIR) / "Content"))
        if (entry.path().extension() == ".png")
        {
            const std::string text = TestSupport::ReadFile(entry.path());
            EXPECT_EQ(ImageValidator::Check(Bytes(text.begin(), text.end())), "") << entry.path();
            ++shipped;
        }
    // Without this the loop would pass with nothing checked if the directory held no PNG.
    EXPECT_GT(shipped, 0);
}

// Each damage that would make stb_image write past a table, copy from a buffer it never made or
// ask for memory the file cannot fill is refused, and says what it found.
TEST(ImageValidatorTest, DamagedPicturesAreRefusedWithWhatIsWrong)
{
    // The picture is made by a function, so it is built only when its turn comes and inside the
    // trace naming the case. The problem is a fragment that the message must contain, not the
    // whole text.
    struct Case
    {
        const char* what;
        std::function<Bytes()> make;
        const char* problem;
    };
    const Case cases[] = {
        {"a JPEG Huffman table of 16 x 255 codes",
         []
         {
             Bytes b = Encoded(true);
             // Skips the two marker bytes, the two length bytes and the byte with the table's
             // class and number, which leads to the 16 code counts. Set to 255 each, they add up
             // to 4080 codes.
             const std::size_t table = Find(b, {0xff, 0xc4}) + 5;
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(table), 16, 0xff);
             return b;
         },
         "Huffman table has more than 256 codes"},
        {"a JPEG cut inside its Huffman counts, after fill bytes",
         []
         {
             Bytes b = Encoded(true);
             // The extra byte shifts everything by one, so it has to go in before the table is
             // searched for.
             b.insert(b.begin(), 0xff);
             const std::size_t table = Find(b, {0xff, 0xc4}) + 5;
             // Keeps three of the 16 counts. At 255 each they already make 765 codes, so the same
             // message is expected although the rest of the table is gone.
             b.resize(table + 3);
             std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(table), 3, 0xff);
             return b;
         },
         "Huffman table has more than 256 codes"},
        {"a PNG data chunk longer than the file",
         []
         {
             Bytes b = Encoded(false);
             // A chunk's length stands in the four bytes before its type. The new value is just
             // below 2^31, far more than the bytes that follow.
             Put32(b, Find(b, {'I', 'D', 'A', 'T'}) - 4, 0x7ffffff0);
             return b;
         },
         "runs past the end of the file"},
        {"a PNG whose data begins with an empty chunk",
         []
         {
             Bytes b = Encoded(false);
             const std::size_t data = Find(b, {'I', 'D', 'A', 'T'}) - 4;
             // Length zero, the type and four checksum bytes, with no data between. Inserted
             // before the real data chunk, it becomes the first one.
             const Bytes empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xaf, 0x06, 0x1e};
             b.insert(b.begin() + static_cast<std::ptrdiff_t>(data), empty.begin(), empty.end());
             return b;
         },
         "begins with an empty chunk"},
        {"a PNM header number of 28 digits",
         []
         {
             return Bytes{'P', '5', '\n', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7',  '7', '7',
                          '7', '7', '7',  '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '\n', '0'};
         },
         "too large"},
        {"a 16-bit PNM",
         []
         {
             // A maximum of 65535 makes each sample two bytes wide. Two pixels of three samples
             // need 12 bytes, which is what follows, so only the depth is left to object to.
             const std::string text = "P6\n2 1\n65535\n" + std::string(12, '\x7f');
             return Bytes(text.begin(), text.end());
         },
         "16-bit"},
        {"a small PNG claiming 2000 x 2000 pixels",
         []
         {
             Bytes b = Encoded(false);
             // The width is at offset 16, after the 8 signature bytes and the header chunk's
             // length and type; the height follows at 20. The few bytes of an 8 x 8 picture would
             // have to yield 12 million bytes of pixels.
             Put32(b, 16, 2000);
             Put32(b, 20, 2000);
             return b;
         },
         "more than its"},
        {"a PNG claiming 10000 x 10000 pixels",
         []
         {
             Bytes b = Encoded(false);
             // The claim is also far beyond what the file holds, yet the expected message is about
             // the side length.
             Put32(b, 16, 10000);
             Put32(b, 20, 10000);
             return b;
         },
         "larger than a texture can be"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_THAT(ImageValidator::Check(c.make()), HasSubstr(c.problem));
    }
}

TEST(ImageValidatorTest, TheTextureLoaderNamesTheRefusedFileAndWhy)
{
    AssetTests::ContentFixture content;
    Bytes jpeg = Encoded(true);
    std::fill_n(jpeg.begin() + static_cast<std::ptrdiff_t>(Find(jpeg, {0xff, 0xc4}) + 5), 16, 0xff);
    content.Write("Content/Textures/Damaged.jpg", std::string(jpeg.begin(), jpeg.end()));
    // The document spells the path with backslashes although the file was written with forward
    // slashes. The log line must repeat the document's spelling.
    const nlohmann::json document = {{"Type", "Texture"},
                                     {"Data", {{"tex", {{"Data", "Content\\Textures\\Damaged.jpg"}}}}}};
    TestSupport::LogCapture log;
    Texture texture;
    TextureLoader loader;
    // The test does not insist on what Load returns; it only gives the texture back if there is
    // one. The verdict comes from the log.
    if (loader.Load("damaged.json", document, &texture) != nullptr)
        loader.Unload(&texture);
    EXPECT_TRUE(log.Contains("[Error]: Texture image Content\\Textures\\Damaged.jpg cannot be decoded: a JPEG "
                             "Huffman table has more than 256 codes"))
        << ::testing::PrintToString(log.Texts());
}
