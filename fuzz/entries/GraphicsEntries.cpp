// The renderer's readers of outside files: the palette, images and the font.
#include <nlohmann/json.hpp>

#include "assets/Texture.h"
#include "fuzz/entries/FuzzEntries.h"
#include "graphics/text/GlyphAtlas.h"
#include "graphics/render/Palette.h"
#include "graphics/gpu/TextureLoader.h"

namespace FuzzEntries
{
    void Palette(const std::uint8_t* data, std::size_t size)
    {
        Detail::WriteInput("Content/palette.pal", data, size);
        ::Palette palette;
        ::Palette::Load(palette, "Content/palette.pal");
        // Runs whatever the outcome of the load, on the state it left the palette in.
        palette.BuildImage();
    }

    void Image(const std::uint8_t* data, std::size_t size)
    {
        Detail::WriteInput("Content/Textures/Input.png", data, size);
        // The smallest texture document: its "tex" value names the file just written, in the
        // backslash form.
        const nlohmann::json document = {{"Type", "Texture"}, {"Data", {{"tex", {{"Data", "Content\\Textures\\Input.png"}}}}}};
        Texture texture;
        TextureLoader loader;
        // Unload is paired with a successful load; a null result means there is nothing to
        // release.
        if (loader.Load("input.json", document, &texture) != nullptr)
            loader.Unload(&texture);
    }

    void Font(const std::uint8_t* data, std::size_t size)
    {
        // The atlas is local, so each input is baked without glyphs left from the one before.
        GlyphAtlas atlas;
        atlas.Bake(std::vector<unsigned char>(data, data + size));
    }
}
