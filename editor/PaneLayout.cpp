/*
 * Decides which pane of a dock a window belongs to, turns the user's pane sizes into rectangles,
 * and reads and writes those sizes as text. Nothing is remembered between calls: LayOut only reads
 * the PaneLayout, so sizes squeezed in a small area come back when the area grows. Sides pairs
 * each side pane with its size field, and both settings functions go through it, so a size is read
 * under the name it was written with.
 */
#include "editor/PaneLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace EDITOR
{
    namespace
    {
        // Indexed by the Pane value, so the order must follow the enum. The names are also the
        // keys of the settings lines: a renamed pane no longer finds its saved size.
        constexpr const char* PaneNames[PaneCount] = {"Left", "Centre", "Right", "Bottom", "Log"};

        float Clamp(float value, float low, float high)
        {
            // When high lies below low, low wins: Clamp(400, 60, 34) gives 60. Areas too small for
            // their panes rely on this.
            return std::max(low, std::min(value, high));
        }

        // The side panes' sizes, in the order the settings list them.
        template <class Layout> auto Sides(Layout& layout)
        {
            // Being a template, it yields pointers to const fields for writing and to mutable ones
            // for reading.
            return std::array{std::pair{Pane::Left, &layout.left}, std::pair{Pane::Right, &layout.right},
                              std::pair{Pane::Bottom, &layout.bottom}, std::pair{Pane::Log, &layout.log}};
        }
    } // namespace

    const char* PaneName(Pane pane)
    {
        return PaneNames[static_cast<int>(pane)];
    }

    Pane PaneOf(const std::string& windowName)
    {
        static const struct
        {
            const char* prefix;
            Pane pane;
        } companions[] = {
            {"Outliner##", Pane::Left},        {"Properties##", Pane::Right},      {"##EditorProperties", Pane::Right},
            {"EmitterDetails##", Pane::Right}, {"ContentBrowser##", Pane::Bottom}, {"LogWindow##", Pane::Log},
        };
        // Searching backwards from position 0 can match only at the start of the name. A name with
        // no listed prefix is taken for the document and goes to the centre.
        for (const auto& companion : companions)
            if (windowName.rfind(companion.prefix, 0) == 0)
                return companion.pane;
        return Pane::Centre;
    }

    PaneRects LayOut(const Rect& area, const PaneLayout& layout, const std::array<bool, PaneCount>& filled)
    {
        PaneRects out;
        for (int p = 0; p < PaneCount; ++p)
            out.present[p] = p == static_cast<int>(Pane::Centre) || (filled[p] && layout.shown[p]);
        const auto there = [&](Pane pane) { return out.present[static_cast<std::size_t>(pane)]; };
        const auto rect = [&](Pane pane) -> Rect& { return out.panes[static_cast<std::size_t>(pane)]; };
        const float s = SplitterWidth, least = MinPaneSize;
        const bool left = there(Pane::Left), right = there(Pane::Right);
        const bool bottomRow = there(Pane::Bottom) || there(Pane::Log);

        // In an area 300 high with bottom at 400, the upper limit is 300 - 60 - 6 = 234, which
        // leaves the top row exactly 60.
        const float bottomHeight = bottomRow ? Clamp(layout.bottom, least, area.h - least - s) : 0.0f;
        const float topHeight = area.h - (bottomRow ? bottomHeight + s : 0.0f);

        // The side panes give way, in proportion, so that the centre keeps its least width.
        float leftWidth = left ? std::max(least, layout.left) : 0.0f;
        float rightWidth = right ? std::max(least, layout.right) : 0.0f;
        // At width 500 with sides of 210 and 340, room is 500 - 60 - 12 = 428, so both shrink by
        // 428/550 to about 163 and 265. A squeezed side may end up below MinPaneSize.
        const float room = area.w - least - (left ? s : 0.0f) - (right ? s : 0.0f);
        if (leftWidth + rightWidth > room && leftWidth + rightWidth > 0.0f)
        {
            // A negative room counts as zero, so the side panes vanish instead of getting negative
            // widths.
            const float share = std::max(0.0f, room) / (leftWidth + rightWidth);
            leftWidth *= share;
            rightWidth *= share;
        }

        float x = area.x;
        if (left)
        {
            rect(Pane::Left) = {x, area.y, leftWidth, topHeight};
            out.splitters[PaneRects::LeftEdge] = {x + leftWidth, area.y, s, topHeight};
            x += leftWidth + s;
        }
        // By now x lies past the left pane and its splitter, so the centre takes what remains.
        const float centreWidth = area.x + area.w - x - (right ? rightWidth + s : 0.0f);
        rect(Pane::Centre) = {x, area.y, centreWidth, topHeight};
        if (right)
        {
            out.splitters[PaneRects::RightEdge] = {x + centreWidth, area.y, s, topHeight};
            rect(Pane::Right) = {x + centreWidth + s, area.y, rightWidth, topHeight};
        }
        if (bottomRow)
        {
            const float y = area.y + topHeight + s;
            out.splitters[PaneRects::BottomEdge] = {area.x, area.y + topHeight, area.w, s};
            if (there(Pane::Bottom) && there(Pane::Log))
            {
                // The log keeps its own width at the right edge and the browser takes the rest:
                // 1920 wide with a log of 640 leaves it 1274.
                const float logWidth = Clamp(layout.log, least, area.w - least - s);
                rect(Pane::Bottom) = {area.x, y, area.w - logWidth - s, bottomHeight};
                out.splitters[PaneRects::LogEdge] = {area.x + area.w - logWidth - s, y, s, bottomHeight};
                rect(Pane::Log) = {area.x + area.w - logWidth, y, logWidth, bottomHeight};
            }
            else
                rect(there(Pane::Bottom) ? Pane::Bottom : Pane::Log) = {area.x, y, area.w, bottomHeight};
        }
        return out;
    }

    void ReadPaneSetting(PaneLayout& layout, const char* line)
    {
        char key[16] = {};
        float size = 0.0f;
        int shown = 1;
        // The limit of 15 leaves room in key for the terminator. All three parts must convert, so
        // "Left=210" is skipped, and since %f also accepts "nan" and "inf", the size is tested for
        // being finite.
        if (std::sscanf(line, "%15[^=]=%f,%d", key, &size, &shown) != 3 || !std::isfinite(size) || size <= 0.0f)
            return;
        // A key that matches no side pane, "Centre" included, changes nothing.
        for (const auto& [pane, field] : Sides(layout))
            if (std::string(key) == PaneName(pane))
            {
                *field = size;
                layout.shown[static_cast<std::size_t>(pane)] = shown != 0;
            }
    }

    std::string WritePaneSettings(const PaneLayout& layout)
    {
        std::string text;
        char line[64];
        for (const auto& [pane, field] : Sides(layout))
        {
            std::snprintf(line, sizeof line, "%s=%g,%d\n", PaneName(pane), *field,
                          layout.shown[static_cast<std::size_t>(pane)] ? 1 : 0);
            text += line;
        }
        return text;
    }
} // namespace EDITOR
