#pragma once
#include <string>
#include <vector>

// Checks an image file before stb_image decodes it, for the damage that would make the decoder
// write past its tables or spend memory and time the file cannot fill: a picture larger than a
// texture can be or than its file can hold, a PNG chunk longer than the rest of the file or image
// data that begins with an empty chunk, a JPEG Huffman table of more than 256 codes, and a PNM
// header number beyond an int.
namespace ImageValidator
{
    // The most pixels decoded, 256 MB of RGBA. (A side longer than GL 4.5 guarantees for a texture,
    // 16384, is refused by the decoder itself.)
    inline constexpr long long MaxPixels = 1ll << 26;
    // Beyond a small picture, the most pixels one byte of the file may stand for: far above what
    // compression gives a real picture, so that a few damaged bytes cannot ask for a long decode.
    inline constexpr long long SmallPicture = 256 * 256;
    inline constexpr long long MaxPixelsPerByte = 1024;

    // Empty when the bytes may be decoded; otherwise what is wrong with them, in a few words.
    // Bytes in no format it knows pass: the decoder then names its own reason.
    std::string Check(const std::vector<unsigned char>& file);
} // namespace ImageValidator
