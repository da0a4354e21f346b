/*
 * Moves the palette record between memory and its file, and turns the record into texture pixels.
 * Load and Save share one fixed layout, a four-byte size word followed by the record, so an offset
 * changed in one must change in the other. Load calls Save when the file is missing, which puts
 * the record's current values on disk. BuildImage touches no file: it works out the ramps for each
 * texel in OKLab and converts the result to RGB bytes.
 */
#include "graphics/render/Palette.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "engine/LogSystem.h"
#include "engine/platform/Platform.h"

namespace
{
    constexpr std::size_t FileSize = 4 + Palette::RecordSize;

    // Infinities and NaN read from a file become 0, so one bad float cannot spread through the
    // ramps.
    float Finite(float value)
    {
        return std::isfinite(value) ? value : 0.0f;
    }

    void ReadVec3(const char* bytes, glm::vec3& out)
    {
        float v[3];
        std::memcpy(v, bytes, sizeof(v));
        out = {Finite(v[0]), Finite(v[1]), Finite(v[2])};
    }

    float ReadFloat(const char* bytes)
    {
        float v;
        std::memcpy(&v, bytes, sizeof(v));
        return Finite(v);
    }

    // The published OKLab to linear sRGB conversion, in single precision.
    glm::vec3 OklabToLinearSrgb(float L, float a, float b)
    {
        const float l_ = L + 0.3963377774f * a + 0.2158037573f * b;
        const float m_ = L - 0.1055613458f * a - 0.0638541728f * b;
        const float s_ = L - 0.0894841775f * a - 1.2914855480f * b;
        const float l = l_ * l_ * l_;
        const float m = m_ * m_ * m_;
        const float s = s_ * s_ * s_;
        return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
                -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
                -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
    }

    std::uint8_t ToByte(float value)
    {
        if (!(value > 0.0f)) // also NaN
            return 0;
        // The scaling truncates instead of rounding: 0.5 gives 127, and 255 takes a value of 1 or
        // more.
        return static_cast<std::uint8_t>(std::min(value, 1.0f) * 255.0f);
    }
}

void Palette::Load(Palette& palette, const std::filesystem::path& path)
{
    std::error_code ec;
    const std::optional<std::string> read = Platform::ReadFileBytes(path, Platform::FileKind::Palette, ec);
    if (!read && Platform::IsMissing(ec))
    {
        Save(palette, path);
        return;
    }
    if (!read)
    {
        // Kept as it is: a save of the palette is refused while it cannot be read.
        LogError("Palette: cannot read %s: %s", path.string().c_str(), Platform::ReasonNotRead(path, ec).c_str());
        return;
    }
    const std::string& bytes = *read;
    std::int32_t size = 0;
    // A file shorter than four bytes leaves size at 0, which fails the test below just as a wrong
    // size word does.
    if (bytes.size() >= sizeof(size))
        std::memcpy(&size, bytes.data(), sizeof(size));
    if (size != RecordSize || bytes.size() < FileSize)
    {
        // Not ours or cut short: keep the file for whoever can mend it, and the record as it was.
        LogError("Palette: %s is damaged (size word %d, %zu bytes); the palette is unchanged",
                 path.string().c_str(), size, bytes.size());
        return;
    }
    const char* record = bytes.data() + 4;
    ReadVec3(record + 0, palette.shiftX);
    ReadVec3(record + 12, palette.endY);
    ReadVec3(record + 24, palette.start);
    palette.lightExp = ReadFloat(record + 36);
    palette.hueExp = ReadFloat(record + 40);
    palette.dirty = record[44] != 0;
}

bool Palette::Save(const Palette& palette, const std::filesystem::path& path)
{
    std::string bytes(FileSize, '\0');
    const std::int32_t size = RecordSize;
    std::memcpy(bytes.data(), &size, 4);
    char* record = bytes.data() + 4;
    std::memcpy(record + 0, &palette.shiftX, 12);
    std::memcpy(record + 12, &palette.endY, 12);
    std::memcpy(record + 24, &palette.start, 12);
    std::memcpy(record + 36, &palette.lightExp, 4);
    std::memcpy(record + 40, &palette.hueExp, 4);
    // The flag takes one byte of the record's last four; the other three keep the zeros the string
    // was filled with.
    record[44] = palette.dirty ? 1 : 0;
    const Platform::WriteResult written = Platform::WriteFileAtomic(path, bytes);
    if (!written)
        LogWarning("Palette: could not write %s: %s", path.string().c_str(), written.error.c_str());
    return static_cast<bool>(written);
}

Palette::Image Palette::BuildImage() const
{
    Image image{};
    for (int j = 0; j < Size; ++j)
    {
        // 0.03125 is 1/32, so u and v run from 0 to 31/32 and come close to the end values without
        // reaching them: from a chroma of 0 towards an endY.y of 0.32, the last row has 0.31.
        const float v = static_cast<float>(j) * 0.03125f;
        for (int i = 0; i < Size; ++i)
        {
            const float u = static_cast<float>(i) * 0.03125f;
            const float c0 = start.y + u * shiftX.y;
            const float lightness = (start.x + std::pow(u, lightExp) * shiftX.x) + v * endY.x;
            const float h0 = start.z + std::pow(u, hueExp) * shiftX.z;
            const float chroma = c0 + v * (endY.y - c0);
            const float hue = h0 + v * (endY.z - h0);
            // Hue counts in turns, so 0.25 becomes about 1.57 radians. The sine feeds a and the
            // cosine feeds b, which puts hue 0 on the b axis.
            const float angle = static_cast<float>(2.0 * static_cast<double>(hue) * 3.14159);
            const glm::vec3 rgb = OklabToLinearSrgb(lightness, chroma * std::sin(angle), chroma * std::cos(angle));
            std::uint8_t* texel = &image[static_cast<std::size_t>(j * Size * 4 + i * 4)];
            // Colours outside sRGB have channels below 0 or above 1, and ToByte clamps each
            // channel by itself. The values stay linear; no transfer curve is applied here.
            texel[0] = ToByte(rgb.r);
            texel[1] = ToByte(rgb.g);
            texel[2] = ToByte(rgb.b);
            texel[3] = 255;
        }
    }
    return image;
}
