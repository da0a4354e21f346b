#include "editor/ShapeWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <glm/geometric.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "debug/FieldEdit.h"
#include "debug/PropertyInspector.h"
#include "editor/ChildRegion.h"
#include "editor/TypedAsset.h"
#include "editor/UndoRedo.h"
#include "editor/WindowInput.h"
#include "engine/LogSystem.h"
#include "engine/reflection/Database.h"
#include "physics/Shape.h"

namespace EDITOR
{
    namespace
    {
        constexpr float MinSidebarWidth = 50.0f;
        constexpr float SidebarSplitterWidth = 4.0f;

        // A coordinate over an extent; an extent of 0 (every point on the centre, or a texture
        // size typed as 0) gives 0 rather than a value that the file cannot hold. A zero over the
        // negated y extent would be -0, which the file spells "-0.0": a shape saved again unchanged
        // must write the same bytes.
        float Normalise(float offset, float extent)
        {
            const float value = extent != 0.0f ? offset / extent : 0.0f;
            return value == 0.0f ? 0.0f : value;
        }

        ImVec2 ToImVec(glm::vec2 v) { return ImVec2(v.x, v.y); }

        // Extents that differ by no more than the canvas's float noise.
        bool SameExtent(float a, float b)
        {
            return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b));
        }

        bool ShapePointIsFinite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

        // The farthest any point lies from the centre: the extent of a shape saved without a backdrop.
        float ShapeRadius(const std::vector<glm::vec2>& points, glm::vec2 origin)
        {
            float radius = 0.0f;
            for (const glm::vec2& point : points)
                radius = std::max(radius, glm::length(point - origin));
            return radius;
        }

        std::string ShapeSizeRefusal(glm::vec2 size)
        {
            char text[256];
            std::snprintf(text, sizeof text,
                          "Texture Size %g x %g cannot be kept: the shape's file holds one size for width and height "
                          "(\"mag\"); type the same number, above 0, in both",
                          static_cast<double>(size.x), static_cast<double>(size.y));
            return text;
        }
    }

    ShapeWindow::ShapeWindow(std::string path)
        : EditorWindow(std::move(path), true), self(std::make_shared<ShapeWindow*>(this))
    {
        TakeFileAsItIsNow(name);
        Load(FindTypedAsset<ECS::ShapeData>(name));
    }

    void ShapeWindow::Load(ECS::ShapeData* asset)
    {
        shape = asset;
        exact = ExactVertices{};
        if (shape == nullptr)
            return;
        points.clear();
        for (const glm::vec2& v : shape->verticies)
            points.emplace_back(v.x * shape->magX, -v.y * shape->magY);
        placed = false;
        view.texture = shape->texture;
        textureSize = glm::vec2(shape->magX, shape->magY);
        typedSize = textureSize;
    }

    bool ShapeWindow::FileHoldsSize(glm::vec2 size)
    {
        return std::isfinite(size.x) && size.x > 0.0f && size.x == size.y;
    }

    ECS::ShapeData ShapeWindow::Written() const
    {
        ECS::ShapeData written;
        if (view.texture != nullptr)
        {
            written.magX = textureSize.x;
            written.magY = textureSize.y;
            written.fromTexture = true;
            written.texture = view.texture;
        }
        else
        {
            written.magX = ShapeRadius(points, origin);
            written.magY = written.magX;
        }
        const bool exactHolds = !exact.vertices.empty() && SameExtent(written.magX, exact.extents.x) &&
                                SameExtent(written.magY, exact.extents.y);
        if (exactHolds)
        {
            written.magX = exact.extents.x;
            written.magY = exact.extents.y;
        }
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const glm::vec2& point = points[i];
            if (exactHolds && i < exact.points.size() && i < exact.vertices.size() && exact.points[i] == point)
                written.verticies.push_back(exact.vertices[i]);
            else
                written.verticies.emplace_back(Normalise(point.x - origin.x, written.magX),
                                               Normalise(point.y - origin.y, -written.magY));
        }
        return written;
    }

    bool ShapeWindow::IsConvex(const std::vector<glm::vec2>& polygon)
    {
        const std::size_t count = polygon.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            const glm::vec2& p0 = polygon[(i + count - 1) % count];
            const glm::vec2& p1 = polygon[i];
            const glm::vec2& p2 = polygon[(i + 1) % count];
            if ((p0.y - p1.y) * (p1.x - p2.x) - (p1.y - p2.y) * (p0.x - p1.x) < 0.0f)
                return false;
        }
        return true;
    }

    ShapeWindow::CanvasState ShapeWindow::State() const
    {
        return CanvasState{points, textureSize, view.texture, exact};
    }

    void ShapeWindow::Restore(const CanvasState& state)
    {
        points = state.points;
        exact = state.exact;
        textureSize = typedSize = state.textureSize;
        view.texture = state.texture;
        MarkDirty();
    }

    void ShapeWindow::DrawSidebar()
    {
        // Every change the sidebar makes to the canvas is one undo step of this window, as a point
        // placed on the canvas is.
        const CanvasState before = State();
        DrawChildRegion("Sidebar", sidebarWidth, 0.0f, false, 0, [this] {
            DrawReflectedProperties(Reflection::Database::GetType<TextureView>(), &view, &saved, {});
            DrawTextureSize();
            ImGui::Separator();
            if (shape == nullptr)
                return;
            // The inspector edits a copy of what a save writes; the edit is then made on the canvas,
            // so the file gets what the sidebar showed. The mark comes only with a change made.
            // (The inspector draws the member, whose address names its fields from frame to frame;
            // what is typed into a field stays in the copy until its edit ends.)
            shown = Written();
            const ECS::ShapeData shownBefore = shown;
            bool untouched = true;
            DrawReflectedProperties(Reflection::Database::GetType<ECS::ShapeData>(), &shown, &untouched, {});
            if (!untouched && ApplyShownEdit(shownBefore, shown))
            {
                refusal.clear();
                MarkDirty();
            }
            TellPendingRefusal();
        });
        const CanvasState after = State();
        if (!(after == before))
            RecordSidebarEdit(before, after);
        // ImGui 1.86 child regions cannot be resized: a splitter beside the sidebar widens it.
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::InvisibleButton("##SidebarSplitter", ImVec2(SidebarSplitterWidth, std::max(1.0f, ImGui::GetContentRegionAvail().y)));
        if (ImGui::IsItemActive())
            sidebarWidth = std::max(MinSidebarWidth, sidebarWidth + ImGui::GetIO().MouseDelta.x);
    }

    void ShapeWindow::RecordSidebarEdit(const CanvasState& before, const CanvasState& after)
    {
        const std::weak_ptr<ShapeWindow*> target = self;
        RecordAction(Action{
            "Edit Shape",
            [target, after]
            {
                if (const auto window = target.lock())
                    (*window)->Restore(after);
            },
            [target, before]
            {
                if (const auto window = target.lock())
                    (*window)->Restore(before);
            },
            this,
        });
    }

    void ShapeWindow::DrawTextureSize()
    {
        // Without a backdrop a save sizes the shape by its farthest point: nothing typed here would
        // reach the file.
        if (view.texture == nullptr)
        {
            ImGui::BeginDisabled();
            glm::vec2 size = textureSize;
            ImGui::InputFloat2("Texture Size", &size.x);
            ImGui::EndDisabled();
            typedSize = textureSize;
            return;
        }
        // Width and height are typed one at a time: the pair is judged when the field's edit ends
        // (Tab from width to height stays in it).
        FieldEdit edit(ImGui::GetID("Texture Size"), &typedSize, sizeof typedSize, FieldEdit::Parts::Together);
        ImGui::InputFloat2("Texture Size", &typedSize.x);
        if (!edit.End(ImGui::IsItemActive()) || typedSize == textureSize)
            return;
        if (FileHoldsSize(typedSize))
        {
            textureSize = typedSize;
            MarkDirty();
        }
        else
        {
            LogWarning("%s: %s", name.c_str(), ShapeSizeRefusal(typedSize).c_str());
            typedSize = textureSize;
        }
    }

    bool ShapeWindow::ApplyShownEdit(const ECS::ShapeData& before, const ECS::ShapeData& edited)
    {
        // The backdrop, chosen here or in the view's field above: the same texture either way.
        if (edited.texture != before.texture)
        {
            view.texture = edited.texture;
            return true;
        }
        // "mag" shows once and sets both extents.
        const float mag = edited.magX != before.magX ? edited.magX : edited.magY;
        if (mag != before.magX || mag != before.magY)
        {
            if (!std::isfinite(mag) || mag <= 0.0f)
            {
                char text[128];
                std::snprintf(text, sizeof text, "mag %g cannot be kept: the shape's size must be a number above 0",
                              static_cast<double>(mag));
                Refuse(text);
                return false;
            }
            if (view.texture != nullptr)
            {
                // Over a backdrop the extent is the texture size.
                textureSize = typedSize = glm::vec2(mag, mag);
                return true;
            }
            // Without one it is the farthest point's distance: the polygon grows or shrinks to it.
            const float radius = ShapeRadius(points, origin);
            if (radius == 0.0f)
            {
                Refuse("mag cannot be set: no point lies away from the centre to size the shape by");
                return false;
            }
            std::vector<glm::vec2> scaled = points;
            for (glm::vec2& point : scaled)
                point = origin + (point - origin) * (mag / radius);
            if (!std::all_of(scaled.begin(), scaled.end(), ShapePointIsFinite))
            {
                Refuse("mag is too large to draw");
                return false;
            }
            // The vertices keep their values: only the extent changed.
            exact = ExactVertices{scaled, before.verticies, glm::vec2(mag, mag)};
            points = std::move(scaled);
            return true;
        }
        if (edited.verticies != before.verticies)
        {
            // Each vertex put where it lies at the shown size (a shape with no size yet: one pixel a unit).
            const glm::vec2 scale(before.magX > 0.0f ? before.magX : 1.0f, before.magY > 0.0f ? before.magY : 1.0f);
            std::vector<glm::vec2> placedPoints;
            for (const glm::vec2& v : edited.verticies)
                placedPoints.push_back(origin + glm::vec2(v.x * scale.x, -v.y * scale.y));
            if (!std::all_of(placedPoints.begin(), placedPoints.end(), ShapePointIsFinite))
            {
                Refuse("a vertex that large cannot be drawn; the shape was left as it was");
                return false;
            }
            exact = ExactVertices{placedPoints, edited.verticies, scale};
            points = std::move(placedPoints);
            return true;
        }
        return false;
    }

    void ShapeWindow::Refuse(const std::string& message)
    {
        refusedField = ImGui::GetActiveID();
        refusal = message;
        if (refusedField == 0)
            TellPendingRefusal();
    }

    void ShapeWindow::TellPendingRefusal()
    {
        if (refusal.empty() || (refusedField != 0 && ImGui::GetActiveID() == refusedField))
            return;
        LogWarning("%s: %s", name.c_str(), refusal.c_str());
        refusal.clear();
    }

    void ShapeWindow::AddPoint(glm::vec2 point)
    {
        points.push_back(point);
        MarkDirty();
        const std::weak_ptr<ShapeWindow*> target = self;
        RecordAction(Action{
            "Add Point",
            [target, point] {
                if (const auto window = target.lock())
                {
                    (*window)->points.push_back(point);
                    (*window)->MarkDirty();
                }
            },
            [target] {
                const auto window = target.lock();
                if (window && !(*window)->points.empty())
                {
                    (*window)->points.pop_back();
                    (*window)->MarkDirty();
                }
            },
            this,
        });
    }

    void ShapeWindow::DoDraw()
    {
        // Placed before the sidebar shows what a save of the points would write.
        const ImVec2 position = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        origin = glm::vec2(position.x + size.x * 0.5f, position.y + size.y * 0.5f);
        if (!placed)
        {
            for (glm::vec2& point : points)
                point += origin;
            placed = true;
            if (shape != nullptr)
                exact = ExactVertices{points, shape->verticies, glm::vec2(shape->magX, shape->magY)};
        }

        DrawSidebar();

        ImDrawList* drawList = ImGui::GetWindowDrawList();
        drawList->ChannelsSplit(2);

        drawList->ChannelsSetCurrent(0);
        if (view.texture != nullptr && view.texture->tex != 0)
        {
            const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(view.texture->tex));
            drawList->AddImage(id, ToImVec(origin - textureSize), ToImVec(origin + textureSize));
        }

        if (WindowKeyPressed(ImGuiKey_A))
        {
            const ImVec2 mouse = ImGui::GetMousePos();
            AddPoint(glm::vec2(mouse.x, mouse.y));
        }

        drawList->ChannelsSetCurrent(1);
        std::vector<ImVec2> polygon;
        polygon.reserve(points.size());
        for (const glm::vec2& point : points)
            polygon.push_back(ToImVec(point));
        drawList->AddConvexPolyFilled(polygon.data(), static_cast<int>(polygon.size()), IM_COL32(255, 255, 255, 64));
        drawList->AddCircle(ToImVec(origin), 5.0f, IM_COL32(0, 255, 0, 255), 0, 1.0f);
        for (const ImVec2& point : polygon)
            drawList->AddCircle(point, 3.0f, IM_COL32(0, 0, 255, 255), 0, 1.0f);

        if (WindowKeyPressed(ImGuiKey_Delete) && !points.empty())
        {
            points.clear();
            MarkEdited();
        }

        drawList->ChannelsMerge();
    }

    void ShapeWindow::DoSave()
    {
        if (shape == nullptr)
            throw std::runtime_error("there is no shape asset to write into");
        if (!IsConvex(points))
            throw std::runtime_error(NotConvexReason);

        if (view.texture != nullptr && !FileHoldsSize(textureSize))
            throw std::runtime_error(ShapeSizeRefusal(textureSize));

        const ECS::ShapeData written = Written();
        shape->verticies = written.verticies;
        shape->magX = written.magX;
        shape->magY = written.magY;
        shape->fromTexture = written.fromTexture;
        shape->texture = written.texture;
        if (!AssetManager::Get().SaveAsset("ECS::ShapeData", name, shape))
            throw std::runtime_error("the shape could not be written");
    }

    std::string ShapeWindow::DocumentText()
    {
        if (shape == nullptr)
            return {};
        // Until its first draw places them around the window's centre, the points are the shape's as
        // loaded (relative to a centre not known yet), which nothing has edited.
        if (!placed)
            return AssetManager::Get().DocumentText("ECS::ShapeData", name, shape);
        // The points as the canvas holds them, even where a save would refuse them (not convex): they
        // are what the user made.
        ECS::ShapeData written = *shape;
        const ECS::ShapeData canvas = Written();
        written.verticies = canvas.verticies;
        written.magX = canvas.magX;
        written.magY = canvas.magY;
        written.fromTexture = canvas.fromTexture;
        written.texture = canvas.texture;
        return AssetManager::Get().DocumentText("ECS::ShapeData", name, &written);
    }

    void ShapeWindow::OnClose() { self.reset(); }

    void ShapeWindow::Reloaded()
    {
        refusedField = 0;
        refusal.clear();
        Load(FindTypedAsset<ECS::ShapeData>(name));
        if (shape == nullptr)
        {
            points.clear();
            view.texture = nullptr;
        }
    }

    namespace
    {
        struct ShapeCanvasCopy : DocumentCopy
        {
            ShapeWindow::CanvasState state;
        };
    } // namespace

    std::shared_ptr<DocumentCopy> ShapeWindow::CopyDocument()
    {
        // Until its first draw places them around the window's centre, the points are not where
        // the canvas keeps them.
        if (shape == nullptr || !placed)
            return nullptr;
        auto copy = std::make_shared<ShapeCanvasCopy>();
        copy->state = State();
        return copy;
    }

    void ShapeWindow::RestoreDocument(const DocumentCopy& copy)
    {
        if (const auto* canvas = dynamic_cast<const ShapeCanvasCopy*>(&copy))
            Restore(canvas->state);
    }

    void ShapeWindow::Revert()
    {
        if (shape != nullptr)
            RevertAssetToFile(name);
    }
}
