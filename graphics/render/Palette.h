#pragma once
#include <array>
#include <cstdint>
#include <filesystem>

#include <glm/vec3.hpp>

// The palette's eleven parameters: ramps in OKLCh (lightness, chroma, hue in turns) across the
// 32 columns and down the 32 rows of the palette texture. Laid out as the file stores it.
struct Palette
{
    glm::vec3 shiftX{1.0f, 0.0f, 0.0f}; // change across the columns
    glm::vec3 endY{0.0f, 0.0f, 0.0f};   // L added down the rows; C and H approached at the last row
    glm::vec3 start{0.0f, 0.0f, 0.0f};  // first column
    float lightExp = 1.0f;
    float hueExp = 1.0f;
    bool dirty = false;

    static constexpr std::int32_t RecordSize = 48;
    static constexpr int Size = 32; // texels per side
    using Image = std::array<std::uint8_t, Size * Size * 4>;

    // Reads the file into the record. A missing file is created from the record. A damaged one
    // (wrong size word, too short) is reported and left alone; the record keeps its values.
    static void Load(Palette& palette, const std::filesystem::path& path);
    // Writes the 52-byte file (size word, then the record); false, with a warning, on failure.
    static bool Save(const Palette& palette, const std::filesystem::path& path);

    // The 32 x 32 RGBA8 texture, rows of 128 bytes: column = lightness ramp, row = tint ramp.
    Image BuildImage() const;
};
