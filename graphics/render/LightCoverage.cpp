#include "graphics/render/LightCoverage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

namespace LightCoverage
{
    namespace
    {
        // The shader skips a light whose colour at a texel stays below this (falloff never exceeds 1).
        constexpr float Faint = 1.0f / 512.0f;
        // Slack for the shader's own rounding: texels around each tile, radians around each cone.
        constexpr float TexelMargin = 2.0f;
        constexpr float AngleMargin = 0.02f;

        struct Box
        {
            glm::vec2 lo, hi;
        };

        bool Finite(const Shape& light)
        {
            return std::isfinite(light.pos.x) && std::isfinite(light.pos.y) && std::isfinite(light.radius) &&
                   std::isfinite(light.intensity) && std::isfinite(light.color.r) && std::isfinite(light.color.g) &&
                   std::isfinite(light.color.b) && std::isfinite(light.angle) && std::isfinite(light.fov);
        }

        bool Contains(const Box& box, glm::vec2 p)
        {
            return p.x >= box.lo.x && p.x <= box.hi.x && p.y >= box.lo.y && p.y <= box.hi.y;
        }

        float DistanceToBox(glm::vec2 p, const Box& box)
        {
            const float dx = std::max({box.lo.x - p.x, 0.0f, p.x - box.hi.x});
            const float dy = std::max({box.lo.y - p.y, 0.0f, p.y - box.hi.y});
            return std::hypot(dx, dy);
        }

        bool RayMeetsBox(glm::vec2 from, glm::vec2 dir, const Box& box)
        {
            float near = 0.0f, far = INFINITY;
            for (int axis = 0; axis < 2; ++axis)
            {
                if (std::abs(dir[axis]) < 1e-9f)
                {
                    if (from[axis] < box.lo[axis] || from[axis] > box.hi[axis])
                        return false;
                    continue;
                }
                float t1 = (box.lo[axis] - from[axis]) / dir[axis], t2 = (box.hi[axis] - from[axis]) / dir[axis];
                if (t1 > t2)
                    std::swap(t1, t2);
                near = std::max(near, t1);
                far = std::min(far, t2);
                if (near > far)
                    return false;
            }
            return true;
        }

        // The box meets the cone (half angle below a right angle, so the cone is convex) when the
        // apex is inside, a corner is inside the cone, or one of the cone's edges crosses the box.
        bool ConeMeetsBox(glm::vec2 apex, glm::vec2 dir, float half, const Box& box)
        {
            if (Contains(box, apex))
                return true;
            const float cosHalf = std::cos(half);
            for (const glm::vec2 corner : {box.lo, box.hi, glm::vec2(box.lo.x, box.hi.y), glm::vec2(box.hi.x, box.lo.y)})
            {
                const glm::vec2 v = corner - apex;
                if (glm::dot(v, dir) >= glm::length(v) * cosHalf)
                    return true;
            }
            const float sinHalf = std::sin(half);
            const glm::vec2 left(dir.x * cosHalf - dir.y * sinHalf, dir.x * sinHalf + dir.y * cosHalf);
            const glm::vec2 right(dir.x * cosHalf + dir.y * sinHalf, -dir.x * sinHalf + dir.y * cosHalf);
            return RayMeetsBox(apex, left, box) || RayMeetsBox(apex, right, box);
        }

        int TileEdge(int tile, int size)
        {
            return tile * size / PerAxis;
        }
    }

    namespace
    {
        // One light's reach, worked out once for all tiles.
        struct Reach
        {
            Shape light;
            bool unknown = false; // values no test can reason about: it may reach anywhere
            bool none = false;    // it adds nothing anywhere
            bool cone = false;
            float half = 0.0f;
            glm::vec2 dir{0.0f};
            glm::ivec2 first{0}, last{PerAxis - 1}; // tiles outside these columns and rows are out of reach
        };

        // The tile holding texture coordinate u along an axis, clamped to a tile or two outside.
        int TileNear(float u)
        {
            return static_cast<int>(std::floor(std::clamp(u * static_cast<float>(PerAxis), -2.0f, PerAxis + 2.0f)));
        }

        Reach ReachOf(const Shape& light, glm::vec2 texel)
        {
            Reach reach{light};
            if (!Finite(light))
            {
                reach.unknown = true;
                return reach;
            }
            // A texel is lit only closer than the radius, and only by a light bright enough to show.
            const glm::vec3 strongest = light.color * light.intensity;
            reach.none = !(light.radius > 0.0f) || std::max({strongest.r, strongest.g, strongest.b}) < Faint * 0.999f;
            reach.half = glm::radians(light.fov) * 0.5f + AngleMargin;
            reach.cone = light.isSpotlight && light.fov > 0.0f && reach.half < std::numbers::pi_v<float> * 0.5f;
            const float a = glm::radians(light.angle);
            reach.dir = glm::vec2(std::cos(a), std::sin(a));
            // A tile's box starts at most a texel below t / PerAxis (the edges are rounded down) and
            // reaches TexelMargin texels past its edges; a tile more than a tile beyond the disc's
            // extent is further than the radius.
            const glm::vec2 slack = (TexelMargin + 1.0f) * texel + glm::vec2(light.radius);
            reach.first = {TileNear(light.pos.x - slack.x) - 1, TileNear(light.pos.y - slack.y) - 1};
            reach.last = {TileNear(light.pos.x + slack.x) + 1, TileNear(light.pos.y + slack.y) + 1};
            return reach;
        }

        bool Reaches(const Reach& reach, int tx, int ty, glm::ivec2 size, glm::vec2 texel)
        {
            if (reach.unknown)
                return true;
            if (reach.none || tx < reach.first.x || tx > reach.last.x || ty < reach.first.y || ty > reach.last.y)
                return false;
            const Box box{glm::vec2(TileEdge(tx, size.x), TileEdge(ty, size.y)) * texel - TexelMargin * texel,
                          glm::vec2(TileEdge(tx + 1, size.x), TileEdge(ty + 1, size.y)) * texel + TexelMargin * texel};
            if (DistanceToBox(reach.light.pos, box) >= reach.light.radius)
                return false;
            return !reach.cone || ConeMeetsBox(reach.light.pos, reach.dir, reach.half, box);
        }

        std::vector<Reach> ReachesOf(const std::vector<Shape>& lights, glm::vec2 texel)
        {
            std::vector<Reach> reaches;
            reaches.reserve(lights.size());
            for (const Shape& light : lights)
                reaches.push_back(ReachOf(light, texel));
            return reaches;
        }
    }

    Mask Covered(const std::vector<Shape>& lights, glm::ivec2 size)
    {
        Mask mask(static_cast<std::size_t>(PerAxis * PerAxis), 0);
        if (size.x <= 0 || size.y <= 0)
            return mask;
        const glm::vec2 texel(1.0f / static_cast<float>(size.x), 1.0f / static_cast<float>(size.y));
        const std::vector<Reach> reaches = ReachesOf(lights, texel);
        for (int ty = 0; ty < PerAxis; ++ty)
            for (int tx = 0; tx < PerAxis; ++tx)
            {
                std::uint8_t& covered = mask[static_cast<std::size_t>(ty * PerAxis + tx)];
                for (const Reach& reach : reaches)
                    if (Reaches(reach, tx, ty, size, texel))
                    {
                        covered = 1;
                        break;
                    }
            }
        return mask;
    }

    TileLists LightsPerTile(const std::vector<Shape>& lights, glm::ivec2 size)
    {
        TileLists lists;
        lists.first.reserve(static_cast<std::size_t>(PerAxis * PerAxis + 1));
        lists.first.push_back(0);
        const glm::vec2 texel(1.0f / static_cast<float>(std::max(size.x, 1)), 1.0f / static_cast<float>(std::max(size.y, 1)));
        const std::vector<Reach> reaches = ReachesOf(lights, texel);
        for (int ty = 0; ty < PerAxis; ++ty)
            for (int tx = 0; tx < PerAxis; ++tx)
            {
                if (size.x > 0 && size.y > 0)
                    for (std::size_t i = 0; i < reaches.size(); ++i)
                        if (Reaches(reaches[i], tx, ty, size, texel))
                            lists.indices.push_back(static_cast<std::uint32_t>(i));
                lists.first.push_back(static_cast<std::uint32_t>(lists.indices.size()));
            }
        return lists;
    }

    Mask Sampled(glm::vec2 lo, glm::vec2 hi, glm::ivec2 size)
    {
        Mask mask(static_cast<std::size_t>(PerAxis * PerAxis), 0);
        if (size.x <= 0 || size.y <= 0)
            return mask;
        // Per axis, which tiles hold a texel the lookups may read: the two texels around each
        // coordinate, a texel to spare for rounding, and the far edge where the lookups wrap.
        std::uint8_t read[2][PerAxis] = {};
        for (int axis = 0; axis < 2; ++axis)
        {
            const int n = size[axis];
            const float a = std::clamp(lo[axis], 0.0f, 1.0f), b = std::clamp(hi[axis], 0.0f, 1.0f);
            if (!std::isfinite(lo[axis]) || !std::isfinite(hi[axis]) || !(a <= b))
            {
                std::fill(std::begin(read[axis]), std::end(read[axis]), 1);
                continue;
            }
            const int first = static_cast<int>(std::floor(a * static_cast<float>(n))) - 3;
            const int last = static_cast<int>(std::floor(b * static_cast<float>(n))) + 3;
            if (last - first + 1 >= n)
            {
                std::fill(std::begin(read[axis]), std::end(read[axis]), 1);
                continue;
            }
            for (int texel = first; texel <= last; ++texel)
                read[axis][TileOf(((texel % n) + n) % n, n)] = 1;
        }
        for (int ty = 0; ty < PerAxis; ++ty)
            for (int tx = 0; tx < PerAxis; ++tx)
                mask[static_cast<std::size_t>(ty * PerAxis + tx)] = read[0][tx] && read[1][ty] ? 1 : 0;
        return mask;
    }

    int TileOf(int texel, int size)
    {
        // The tile t with TileEdge(t) <= texel < TileEdge(t + 1), as the lighting shader finds it.
        return ((texel + 1) * PerAxis - 1) / size;
    }

    bool Any(const Mask& mask)
    {
        return std::any_of(mask.begin(), mask.end(), [](std::uint8_t covered) { return covered != 0; });
    }

    std::vector<Rect> Rectangles(const Mask& mask, glm::ivec2 size)
    {
        // Runs of set tiles per row; a run equal to one that ended on the row below extends it.
        struct Run
        {
            int x0, x1, y0, y1; // tiles, ends exclusive
        };
        std::vector<Run> runs;
        for (int ty = 0; ty < PerAxis; ++ty)
        {
            for (int tx = 0; tx < PerAxis;)
            {
                if (!mask[static_cast<std::size_t>(ty * PerAxis + tx)])
                {
                    ++tx;
                    continue;
                }
                const int x0 = tx;
                while (tx < PerAxis && mask[static_cast<std::size_t>(ty * PerAxis + tx)])
                    ++tx;
                auto below = std::find_if(runs.begin(), runs.end(),
                                          [&](const Run& r) { return r.x0 == x0 && r.x1 == tx && r.y1 == ty; });
                if (below != runs.end())
                    below->y1 = ty + 1;
                else
                    runs.push_back({x0, tx, ty, ty + 1});
            }
        }
        std::vector<Rect> rects;
        for (const Run& r : runs)
        {
            const int x = TileEdge(r.x0, size.x), y = TileEdge(r.y0, size.y);
            rects.push_back({x, y, TileEdge(r.x1, size.x) - x, TileEdge(r.y1, size.y) - y});
        }
        return rects;
    }
}
