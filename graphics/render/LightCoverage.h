#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// Where on the light map a light can add anything, so the lighting pass shades only there. The map
// is cut into PerAxis x PerAxis tiles; a tile is covered when a light may reach one of its texels.
// The test is conservative (a margin of texels and of angle), never the other way: a tile left out
// must come out black from the shader too.
namespace LightCoverage
{
    constexpr int PerAxis = 32;

    // One light as the lighting shader receives it: position and radius in the light map's texture
    // coordinates, angle and fov in degrees.
    struct Shape
    {
        glm::vec2 pos{0.0f};
        float radius = 0.0f;
        float intensity = 0.0f;
        glm::vec3 color{0.0f};
        bool isSpotlight = false;
        float angle = 0.0f;
        float fov = 0.0f;
    };

    // One flag per tile, row by row from the bottom (as GL stores the target).
    using Mask = std::vector<std::uint8_t>;

    // The tiles of a target of `size` texels that any of the lights reaches.
    Mask Covered(const std::vector<Shape>& lights, glm::ivec2 size);
    bool Any(const Mask& mask);

    // For each tile, the lights that may reach it: their indices into `lights`, in the order of
    // `lights`, so a shader summing a tile's list adds exactly what it would add looping over all
    // of them (the others add nothing there). Tile t's list is indices[first[t]] up to
    // indices[first[t + 1]]; a tile is covered exactly when its list is not empty.
    struct TileLists
    {
        std::vector<std::uint32_t> first;   // PerAxis * PerAxis + 1 entries
        std::vector<std::uint32_t> indices;
    };
    TileLists LightsPerTile(const std::vector<Shape>& lights, glm::ivec2 size);
    // The tile (column or row) of the texel at `texel` along an axis of `size` texels.
    int TileOf(int texel, int size);

    // The tiles of a target of `size` texels that a bilinear lookup may read at texture coordinates
    // within [lo, hi] (clamped to the target, which wraps at its edges). Not finite: every tile.
    Mask Sampled(glm::vec2 lo, glm::vec2 hi, glm::ivec2 size);

    // A rectangle of texels of the target.
    struct Rect
    {
        int x, y, width, height;
        bool operator==(const Rect&) const = default;
    };
    // The set tiles of the mask as few rectangles (equal runs of neighbouring rows are joined).
    std::vector<Rect> Rectangles(const Mask& mask, glm::ivec2 size);
}
