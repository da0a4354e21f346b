#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class GlyphAtlas;

// One corner of a glyph quad as the text shader reads it (36 bytes: attributes 0, 1 and 2).
struct TextVertex
{
    glm::vec3 position;
    glm::vec4 color;
    glm::vec2 uv;
};
static_assert(sizeof(TextVertex) == 36);

// Lays texts out in the text projection's space: x from -16/9 (left) to 16/9, y from -1 (bottom)
// to 1. Atlas pixels are scaled by PixelScale (one pixel of a 1080-pixel-high screen) times the
// text's scale.
namespace TextLayout
{
    inline constexpr float PixelScale = 0.0018518518f;
    inline constexpr float LineHeight = 0.11851852f; // 64 atlas pixels

    // Where the pen starts for a text anchored at a user-interface position (0 is the centre, y
    // grows downward): the anchor converted, then moved left by a third of a line height per
    // non-newline byte and down by a third of a line height per line.
    glm::vec2 PenStart(glm::vec2 anchor, const std::string& text, float scale);

    // Appends six vertices (two triangles) per byte of the baked range; a newline byte starts the
    // next line one line height lower at the first line's x; every other byte draws nothing and
    // does not move the pen.
    void Append(std::vector<TextVertex>& out, const GlyphAtlas& atlas, const std::string& text, glm::vec2 anchor,
                float scale, const glm::vec4& color);
}
