/*
 * Checks which tiles of a square grid over the light map are reached by lights, and what is
 * derived from that: rectangles to draw, lists of lights per tile, and the tiles a lookup may
 * read. A mask holds one byte per tile, row by row, and is the common form in which results are
 * compared. Coverage may be too generous but must not miss a lit texel, so it is tested against a
 * copy of the shader's arithmetic. Random cases use fixed seeds, so a failing round can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include "graphics/render/LightCoverage.h"

using LightCoverage::Shape;

namespace
{
    constexpr int N = LightCoverage::PerAxis;

    Shape Point(glm::vec2 pos, float radius, float intensity = 1.0f)
    {
        Shape light;
        light.pos = pos;
        light.radius = radius;
        light.intensity = intensity;
        light.color = glm::vec3(1.0f);
        return light;
    }

    // Angles are in degrees, with 0 along +x and -90 towards smaller y; fov is the full opening,
    // not half of it.
    Shape Spot(glm::vec2 pos, float radius, float angle, float fov)
    {
        Shape light = Point(pos, radius);
        light.isSpotlight = true;
        light.angle = angle;
        light.fov = fov;
        return light;
    }

    // The clamp puts uv = 1 into the last tile, where the multiplication alone would give index N.
    bool TileAt(const LightCoverage::Mask& mask, glm::vec2 uv)
    {
        const int tx = std::clamp(static_cast<int>(uv.x * N), 0, N - 1);
        const int ty = std::clamp(static_cast<int>(uv.y * N), 0, N - 1);
        return mask[static_cast<std::size_t>(ty * N + tx)] != 0;
    }

    // The lighting shader's test of whether a light adds anything at a texel.
    bool ShaderLights(const Shape& light, glm::vec2 uv)
    {
        // Distances and the radius are both in uv units, where the whole map is 1 wide.
        const glm::vec2 toTexel = uv - light.pos;
        const float squared = glm::dot(toTexel, toTexel);
        if (squared >= light.radius * light.radius)
            return false;
        const float d = std::sqrt(squared);
        float falloff = 1.0f - d / light.radius;
        falloff *= falloff;
        if (light.isSpotlight)
        {
            const float a = glm::radians(light.angle), half = glm::radians(light.fov) * 0.5f;
            // At the light's own position there is no direction to measure, so it counts as on the
            // axis. The clamp keeps rounding from pushing the dot product beyond 1, where acos
            // gives NaN.
            const float off = d > 1e-6f ? std::acos(std::clamp(glm::dot(toTexel / d, glm::vec2(std::cos(a), std::sin(a))), -1.0f, 1.0f)) : 0.0f;
            // The cone is fully bright up to 90 percent of its half opening and fades smoothly to
            // nothing at the edge. An opening of 40 degrees fades between 18 and 20 degrees off
            // the axis.
            const float t = std::clamp((off - half * 0.9f) / (half - half * 0.9f), 0.0f, 1.0f);
            falloff *= 1.0f - t * t * (3.0f - 2.0f * t);
        }
        const glm::vec3 lit = light.color * light.intensity * falloff;
        return std::max({lit.r, lit.g, lit.b}) >= 1.0f / 512.0f;
    }
}

TEST(LightCoverage, TilesFollowTheLightsReach)
{
    const glm::ivec2 size(4096);
    // The points lie close to the limits. The light at x = 1.2 with radius 0.3 reaches in as far
    // as 0.9, so 0.95 is lit and 0.85 is not. For the spotlights the dark points lie within the
    // radius but outside the cone, or behind the light.
    const struct
    {
        const char* name;
        Shape light;
        glm::vec2 lit, dark; // a point that must be covered, and one that must not (dark.x < 0: none)
    } cases[] = {
        {"point light", Point({0.5f, 0.5f}, 0.1f), {0.59f, 0.5f}, {0.5f, 0.7f}},
        {"outside, reaching in", Point({1.2f, 0.5f}, 0.3f), {0.95f, 0.5f}, {0.85f, 0.5f}},
        {"spotlight to +x", Spot({0.5f, 0.5f}, 0.4f, 0.0f, 40.0f), {0.85f, 0.52f}, {0.15f, 0.5f}},
        {"spotlight downwards", Spot({0.5f, 0.9f}, 0.6f, -90.0f, 30.0f), {0.5f, 0.4f}, {0.8f, 0.6f}},
        // 120 degrees off its axis, inside its 270 degree opening.
        {"spotlight opening beyond a half turn", Spot({0.5f, 0.5f}, 0.3f, 0.0f, 270.0f), {0.4f, 0.673f}, {-1.0f, 0.0f}},
        // No cone the shader could reason about (its edges coincide): the whole disc.
        {"spotlight without an opening", Spot({0.5f, 0.5f}, 0.3f, 0.0f, 0.0f), {0.25f, 0.5f}, {-1.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        const LightCoverage::Mask mask = LightCoverage::Covered({c.light}, size);
        EXPECT_TRUE(TileAt(mask, c.lit)) << c.name;
        if (c.dark.x >= 0.0f)
        {
            EXPECT_FALSE(TileAt(mask, c.dark)) << c.name;
        }
    }
}

TEST(LightCoverage, LightsThatAddNothingCoverNothingAndUnknownOnesEverything)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A light is brightest at its centre, where the falloff is 1 and the intensity alone decides.
    // The limit of 1/512 is about 0.00195, so 0.0019 covers nothing and 0.0020 still covers
    // something. A position or radius that is not finite permits no such conclusion, and the whole
    // map is taken.
    const struct
    {
        const char* name;
        Shape light;
        bool anything, everything;
    } cases[] = {
        {"radius 0", Point({0.5f, 0.5f}, 0.0f), false, false},
        {"far outside", Point({3.0f, 3.0f}, 1.0f), false, false},
        {"too faint to show", Point({0.5f, 0.5f}, 0.5f, 0.0019f), false, false},
        {"just bright enough", Point({0.5f, 0.5f}, 0.5f, 0.0020f), true, false},
        {"not a number", Point({nan, 0.5f}, 0.5f), true, true},
        {"endless radius", Point({0.5f, 0.5f}, INFINITY), true, true},
    };
    for (const auto& c : cases)
    {
        const LightCoverage::Mask mask = LightCoverage::Covered({c.light}, glm::ivec2(4096));
        EXPECT_EQ(LightCoverage::Any(mask), c.anything) << c.name;
        // Any cannot tell some tiles from all of them, so the full mask is checked separately.
        EXPECT_EQ(std::all_of(mask.begin(), mask.end(), [](std::uint8_t m) { return m != 0; }), c.everything) << c.name;
    }
}

TEST(LightCoverage, EveryTexelTheShaderLightsIsInACoveredTile)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-0.3f, 1.3f), unit(0.0f, 1.0f);
    const int size = 512;
    for (int round = 0; round < 40; ++round)
    {
        Shape light = unit(random) < 0.5f ? Point({place(random), place(random)}, unit(random) * 0.5f)
                                          : Spot({place(random), place(random)}, unit(random) * 0.6f,
                                                 unit(random) * 720.0f - 360.0f, unit(random) * 200.0f);
        // At 0.02 the light must keep a falloff of roughly a tenth to show, so it ends well inside
        // its radius. This tests a coverage that shrinks with brightness.
        light.intensity = unit(random) * 0.02f; // some too faint for the outer part of their radius
        const LightCoverage::Mask mask = LightCoverage::Covered({light}, glm::ivec2(size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // The shader runs at texel centres, hence the half: the first of 512 lies at 0.5 /
                // 512.
                const glm::vec2 uv((x + 0.5f) / size, (y + 0.5f) / size);
                // Checked in one direction only. A covered tile without a lit texel costs some
                // drawing, but a lit texel in an uncovered tile would lose light.
                if (ShaderLights(light, uv))
                {
                    ASSERT_TRUE(TileAt(mask, uv)) << "round " << round << " texel " << x << "," << y;
                }
            }
    }
}

TEST(LightCoverage, RectanglesCoverExactlyTheSetTiles)
{
    std::mt19937 random(5);
    const glm::ivec2 size(4096, 2048);
    // Valid because both sides are multiples of N, so the tiles are of equal size and the
    // divisions below are exact.
    const int tileW = size.x / N, tileH = size.y / N;
    // Includes the empty mask, which must give no rectangles, and the full one.
    for (const float density : {0.0f, 0.1f, 0.6f, 1.0f})
    {
        std::bernoulli_distribution set(density);
        LightCoverage::Mask mask(N * N);
        for (auto& tile : mask)
            tile = set(random) ? 1 : 0;
        LightCoverage::Mask drawn(N * N, 0);
        for (const LightCoverage::Rect& r : LightCoverage::Rectangles(mask, size))
        {
            ASSERT_EQ(r.x % tileW, 0);
            ASSERT_EQ(r.y % tileH, 0);
            for (int ty = r.y / tileH; ty < (r.y + r.height) / tileH; ++ty)
                for (int tx = r.x / tileW; tx < (r.x + r.width) / tileW; ++tx)
                    ++drawn[static_cast<std::size_t>(ty * N + tx)]; // 2 would be a tile drawn twice
        }
        // The counts must equal the mask's zeros and ones, so a missed tile, an extra tile and a
        // repeated one are all caught.
        EXPECT_EQ(drawn, mask) << density;
    }
    // A full mask is one rectangle over the whole target.
    const LightCoverage::Mask full(N * N, 1);
    const std::vector<LightCoverage::Rect> whole{{0, 0, size.x, size.y}};
    EXPECT_EQ(LightCoverage::Rectangles(full, size), whole);
}

TEST(LightCoverage, EachTileListsInOrderTheLightsThatCoverIt)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<float> place(-0.2f, 1.2f), unit(0.0f, 1.0f);
    std::vector<Shape> lights;
    for (int i = 0; i < 40; ++i)
        lights.push_back(i % 3 == 0 ? Spot({place(random), place(random)}, unit(random) * 0.3f, unit(random) * 360.0f,
                                           unit(random) * 150.0f)
                                    : Point({place(random), place(random)}, unit(random) * 0.2f, unit(random)));
    // Its index is 40, and since it covers no tile alone, it must appear in no list.
    lights.push_back(Point({0.5f, 0.5f}, 0.2f, 0.001f)); // too faint anywhere
    const glm::ivec2 size(4096);
    const LightCoverage::TileLists lists = LightCoverage::LightsPerTile(lights, size);
    // The lists lie end to end in one array. Tile t owns the indices from first[t] up to, but not
    // including, first[t + 1], so one entry more than there are tiles is needed to close the last
    // list.
    ASSERT_EQ(lists.first.size(), static_cast<std::size_t>(N * N + 1));
    EXPECT_EQ(lists.first.back(), lists.indices.size());
    const LightCoverage::Mask all = LightCoverage::Covered(lights, size);
    for (std::uint32_t i = 0; i < lights.size(); ++i)
    {
        const LightCoverage::Mask alone = LightCoverage::Covered({lights[i]}, size);
        for (int t = 0; t < N * N; ++t)
        {
            const auto begin = lists.indices.begin() + lists.first[t], end = lists.indices.begin() + lists.first[t + 1];
            ASSERT_TRUE(std::is_sorted(begin, end)) << "tile " << t;
            // Holds in both directions: a light is listed for a tile exactly when its own mask
            // covers that tile.
            EXPECT_EQ(std::find(begin, end, i) != end, alone[t] != 0) << "light " << i << " tile " << t;
            // A list is empty exactly where the mask of all lights together is empty.
            EXPECT_EQ(begin != end, all[t] != 0) << "tile " << t;
        }
    }
}

TEST(LightCoverage, TheTileOfATexelLiesBetweenItsEdges)
{
    // The sizes include ones that need not divide evenly into N tiles, where edges are rounded.
    // Rectangles and TileOf must round alike, or a texel would be drawn as part of one tile and
    // lit with the list of another.
    for (const int size : {4096, 1000, 33})
    {
        LightCoverage::Mask one(N * N, 0);
        for (int t = 0; t < N; ++t)
        {
            std::fill(one.begin(), one.end(), 0);
            // Index t lies in the first row, so it is also the tile's column.
            one[static_cast<std::size_t>(t)] = 1;
            const std::vector<LightCoverage::Rect> rect = LightCoverage::Rectangles(one, glm::ivec2(size));
            // Even at the smallest size each tile must still give a rectangle.
            ASSERT_EQ(rect.size(), 1u);
            for (int x = rect[0].x; x < rect[0].x + rect[0].width; ++x)
                ASSERT_EQ(LightCoverage::TileOf(x, size), t) << size << " texel " << x;
        }
    }
}

TEST(LightCoverage, SampledTilesHoldEveryTexelALookupMayRead)
{
    const glm::ivec2 size(4096);
    // At 6 / N the margin to the left falls into tile 5, so columns 5 and 6 are read. From 0 the
    // margin wraps round to column N - 1. Points at 1.2 and 1.4 are pulled back to the right edge,
    // which reads the last column and, by wrapping, column 0.
    const struct
    {
        const char* name;
        glm::vec2 lo, hi;
        std::vector<int> columns; // the tile columns (and, the boxes being square, rows) read
    } cases[] = {
        {"one tile, well inside", glm::vec2(5.5f / N), glm::vec2(5.5f / N), {5}},
        // Two texels to spare on each side reach into the neighbouring tiles.
        {"on a tile edge", glm::vec2(6.0f / N), glm::vec2(6.0f / N), {5, 6}},
        {"a span", glm::vec2(10.2f / N), glm::vec2(13.7f / N), {10, 11, 12, 13}},
        // The light map wraps: a lookup at its edge blends in the far edge's texels.
        {"at the edge", glm::vec2(0.0f), glm::vec2(1.5f / N), {0, 1, N - 1}},
        {"beyond the map, clamped", glm::vec2(1.2f), glm::vec2(1.4f), {0, N - 1}},
        {"the whole map", glm::vec2(-0.5f), glm::vec2(1.5f), {}},
    };
    for (const auto& c : cases)
    {
        const LightCoverage::Mask mask = LightCoverage::Sampled(c.lo, c.hi, size);
        // An empty list of columns stands for every tile.
        LightCoverage::Mask expected(N * N, c.columns.empty() ? 1 : 0);
        // The same list serves for rows and columns, so the wrapped cases expect the opposite
        // corners too.
        for (int ty : c.columns)
            for (int tx : c.columns)
                expected[static_cast<std::size_t>(ty * N + tx)] = 1;
        EXPECT_EQ(mask, expected) << c.name;
    }
    // Not a number: nothing is known, every tile may be read.
    const LightCoverage::Mask unknown = LightCoverage::Sampled(glm::vec2(NAN), glm::vec2(NAN), size);
    // Comparisons with NaN are false, so a range built from it could come out empty and leave out
    // tiles that are read.
    EXPECT_TRUE(std::all_of(unknown.begin(), unknown.end(), [](std::uint8_t m) { return m != 0; }));
}
