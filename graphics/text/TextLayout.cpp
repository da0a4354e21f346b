/*
 * Turns a string into glyph triangles for the text shader. Append takes the first pen position
 * from PenStart, then walks the bytes, reading metrics and texture rectangles from the atlas.
 * Vertices go after those already in the output, so several texts can share one list.
 */
#include "graphics/text/TextLayout.h"

#include <algorithm>

#include "graphics/text/GlyphAtlas.h"

namespace TextLayout
{
    glm::vec2 PenStart(glm::vec2 anchor, const std::string& text, float scale)
    {
        // Both terms are linear: x comes out as 1.83 times the anchor and y as -0.99 times, so
        // (0.5, 0.5) gives about (0.915, -0.495).
        const float xs = anchor.x, ys = anchor.y;
        // The difference is taken in double precision, as the layout has always placed text.
        float x0 = static_cast<float>(static_cast<double>(xs * 1920.0f / 1000.0f) - static_cast<double>(xs) * 0.09);
        float y0 = static_cast<float>(static_cast<double>(ys) * 0.09 - static_cast<double>(ys * 1080.0f / 1000.0f));

        const float h = scale * LineHeight;
        const auto newlines = std::count(text.begin(), text.end(), '\n');
        // "AB\nC" at scale 1 counts 3 bytes and 2 lines: about 0.1185 left and 0.079 down.
        const auto bytes = static_cast<float>(static_cast<std::ptrdiff_t>(text.size()) - newlines);
        const auto lines = static_cast<float>(newlines + 1);
        x0 -= bytes * h / 3.0f;
        y0 -= lines * h / 3.0f;
        return {x0, y0};
    }

    void Append(std::vector<TextVertex>& out, const GlyphAtlas& atlas, const std::string& text, glm::vec2 anchor,
                float scale, const glm::vec4& color)
    {
        const glm::vec2 start = PenStart(anchor, text, scale);
        const float h = scale * LineHeight;
        // Atlas pixels to layout units, multiplied in the layout's order.
        const auto px = [scale](float pixels) { return pixels * PixelScale * scale; };
        float x = start.x, y = start.y;
        for (const char byte : text)
        {
            const auto c = static_cast<unsigned char>(byte);
            if (c == '\n')
            {
                y -= h;
                x = start.x;
                continue;
            }
            // Rect does not check its index, so this null test has to come first.
            const GlyphAtlas::Glyph* b = atlas.Find(c);
            if (b == nullptr)
                continue;
            const GlyphAtlas::TexRect& r = atlas.Rect(c);
            const float left = x + px(b->xoff);
            const float right = left + px(static_cast<float>(b->x1 - b->x0));
            // yoff runs downward from the baseline to the glyph's top: with -40 and a height of
            // 50, the bottom lies 10 pixels below the pen and the top 40 above.
            const float bottom = y - px((static_cast<float>(b->y1) + b->yoff) - static_cast<float>(b->y0));
            const float top = bottom + px(static_cast<float>(b->y1 - b->y0));
            out.push_back({{right, top, 0.0f}, color, {r.s1, r.t0}});
            out.push_back({{left, top, 0.0f}, color, {r.s0, r.t0}});
            out.push_back({{left, bottom, 0.0f}, color, {r.s0, r.t1}});
            out.push_back({{right, top, 0.0f}, color, {r.s1, r.t0}});
            out.push_back({{left, bottom, 0.0f}, color, {r.s0, r.t1}});
            out.push_back({{right, bottom, 0.0f}, color, {r.s1, r.t1}});
            x += px(b->xadvance);
        }
    }
}
