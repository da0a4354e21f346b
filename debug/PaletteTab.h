#pragma once
#include <filesystem>

#include "debug/DebugTab.h"

struct Palette;

// Edits the renderer's palette live (its eleven numbers, with the texture shown large) and saves
// it to "Content\palette.pal".
class PaletteTab : public DebugTab
{
public:
    const char* GetName() const override { return "Palette"; }
    void DrawTab() override;

    // Writes the palette file; prints "Palette Saved" (framed by blank lines) to standard output
    // only when the file was written. A failed write is logged by the writer and reported false.
    static bool Save(const Palette& palette, const std::filesystem::path& path);
};
