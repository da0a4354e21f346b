#include "graphics/gpu/ImageValidator.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include <stb/stb_image.h>

namespace
{
    using Bytes = std::vector<unsigned char>;

    std::uint32_t U32(const Bytes& d, std::size_t at)
    {
        return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
               d[at + 3];
    }

    // Chunks: length, type, data, check sum. stb_image grows its buffer to a data chunk's stated
    // length before reading it, and copies an empty first data chunk from a buffer it never made.
    std::string CheckPng(const Bytes& d)
    {
        bool sawData = false;
        for (std::size_t at = 8; at + 8 <= d.size();)
        {
            const std::uint64_t length = U32(d, at);
            if (at + 12 + length > d.size())
                return "a PNG chunk runs past the end of the file";
            if (std::memcmp(&d[at + 4], "IDAT", 4) == 0)
            {
                if (!sawData && length == 0)
                    return "its PNG image data begins with an empty chunk";
                sawData = true;
            }
            if (std::memcmp(&d[at + 4], "IEND", 4) == 0)
                break;
            at += 12 + length;
        }
        return {};
    }

    // Segments follow markers (0xFF, a code); the entropy-coded data after a scan header runs to
    // the next marker. stb_image builds each Huffman table of a DHT segment into 256 entries.
    std::string CheckJpeg(const Bytes& d, std::size_t at)
    {
        while (at < d.size())
        {
            if (d[at] != 0xff)
            {
                ++at; // entropy-coded data, or junk the decoder skips the same way
                continue;
            }
            while (at < d.size() && d[at] == 0xff)
                ++at;
            if (at >= d.size())
                break;
            const unsigned marker = d[at++];
            if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                continue; // stuffed byte, or a marker without a segment
            if (marker == 0xd9 || at + 2 > d.size())
                break;
            const std::size_t length = (std::size_t{d[at]} << 8) | d[at + 1];
            if (marker == 0xc4)
            {
                // Tables in the order the decoder reads them, while the segment has bytes left; the
                // decoder reads zeros past the end of the file.
                long left = static_cast<long>(length) - 2;
                std::size_t table = at + 2;
                while (left > 0 && table < d.size())
                {
                    int codes = 0;
                    for (std::size_t i = table + 1; i <= table + 16 && i < d.size(); ++i)
                        codes += d[i];
                    if (codes > 256)
                        return "a JPEG Huffman table has more than 256 codes";
                    left -= 17 + codes;
                    table += 17 + static_cast<std::size_t>(codes);
                }
            }
            at += length;
        }
        return {};
    }

    // "P5" or "P6", then width, height and largest value as decimal numbers between blanks and
    // comments. The decoder adds up each number's digits in an int without a bound.
    std::string CheckPnm(const Bytes& d)
    {
        std::size_t at = 2;
        for (int number = 0; number < 3 && at < d.size(); ++number)
        {
            while (at < d.size() && (std::isspace(d[at]) || d[at] == '#'))
            {
                if (d[at] == '#')
                    while (at < d.size() && d[at] != '\n' && d[at] != '\r')
                        ++at;
                else
                    ++at;
            }
            long long value = 0;
            for (; at < d.size() && std::isdigit(d[at]); ++at)
                if ((value = value * 10 + (d[at] - '0')) > INT32_MAX)
                    return "a number in its PNM header is too large";
            // The decoder converts 16-bit samples to RGBA as if they were 8-bit, past its buffer.
            if (number == 2 && value > 255)
                return "16-bit PNM pictures are not read";
        }
        return {};
    }
} // namespace

std::string ImageValidator::Check(const std::vector<unsigned char>& file)
{
    static const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::string problem;
    if (file.size() >= 8 && std::memcmp(file.data(), png, 8) == 0)
        problem = CheckPng(file);
    else if (!file.empty() && file[0] == 0xff)
    {
        // The start marker may follow fill bytes, as any marker may.
        std::size_t at = 1;
        while (at < file.size() && file[at] == 0xff)
            ++at;
        if (at < file.size() && file[at] == 0xd8)
            problem = CheckJpeg(file, at + 1);
    }
    else if (file.size() >= 2 && file[0] == 'P' && (file[1] == '5' || file[1] == '6'))
        problem = CheckPnm(file);
    if (!problem.empty())
        return problem;

    int width = 0, height = 0, channels = 0;
    if (file.size() > static_cast<std::size_t>(INT32_MAX) ||
        stbi_info_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels) == 0)
        return {};
    const long long pixels = static_cast<long long>(width) * height;
    const auto size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (pixels > MaxPixels)
        return "the picture is " + size + ", larger than a texture can be";
    if (pixels > SmallPicture && pixels > MaxPixelsPerByte * static_cast<long long>(file.size()))
        return "the picture is " + size + ", more than its " + std::to_string(file.size()) + " bytes can hold";
    return {};
}
