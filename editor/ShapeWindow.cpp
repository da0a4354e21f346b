#include "editor/ShapeWindow.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <glm/geometric.hpp>
#include <imgui.h>

#include "assets/AssetManager.h"
#include "assets/Texture.h"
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
    }

    ShapeWindow::ShapeWindow(std::string path)
        : EditorWindow(std::move(path), true), self(std::make_shared<ShapeWindow*>(this))
    {
        Load(FindTypedAsset<ECS::ShapeData>(name));
    }

    void ShapeWindow::Load(ECS::ShapeData* asset)
    {
        shape = asset;
        if (shape == nullptr)
            return;
        points.clear();
        for (const glm::vec2& v : shape->verticies)
            points.emplace_back(v.x * shape->magX, -v.y * shape->magY);
        placed = false;
        view.texture = shape->texture;
        textureSize = glm::vec2(shape->magX, shape->magY);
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

    void ShapeWindow::DrawSidebar()
    {
        DrawChildRegion("Sidebar", sidebarWidth, 0.0f, false, 0, [this] {
            DrawReflectedProperties(Reflection::Database::GetType<TextureView>(), &view, &saved, {});
            // With a backdrop, the size is the extents the shape is saved with.
            if (ImGui::InputFloat2("Texture Size", &textureSize.x))
                MarkDirty();
            ImGui::Separator();
            if (shape != nullptr)
                DrawReflectedProperties(Reflection::Database::GetType<ECS::ShapeData>(), shape, &saved, {});
        });
        // ImGui 1.86 child regions cannot be resized: a splitter beside the sidebar widens it.
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::InvisibleButton("##SidebarSplitter", ImVec2(SidebarSplitterWidth, std::max(1.0f, ImGui::GetContentRegionAvail().y)));
        if (ImGui::IsItemActive())
            sidebarWidth = std::max(MinSidebarWidth, sidebarWidth + ImGui::GetIO().MouseDelta.x);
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
        DrawSidebar();

        ImDrawList* drawList = ImGui::GetWindowDrawList();
        drawList->ChannelsSplit(2);
        const ImVec2 position = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        origin = glm::vec2(position.x + size.x * 0.5f, position.y + size.y * 0.5f);

        drawList->ChannelsSetCurrent(0);
        if (view.texture != nullptr && view.texture->tex != 0)
        {
            const auto id = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(view.texture->tex));
            drawList->AddImage(id, ToImVec(origin - textureSize), ToImVec(origin + textureSize));
        }

        if (!placed)
        {
            for (glm::vec2& point : points)
                point += origin;
            placed = true;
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
            MarkDirty();
        }

        drawList->ChannelsMerge();
    }

    void ShapeWindow::DoSave()
    {
        if (shape == nullptr)
            throw std::runtime_error("there is no shape asset to write into");
        if (!IsConvex(points))
        {
            LogMessage("%s", NotConvexMessage);
            throw std::runtime_error("the shape is not convex");
        }

        shape->verticies.clear();
        if (view.texture != nullptr)
        {
            shape->magX = textureSize.x;
            shape->magY = textureSize.y;
            shape->fromTexture = true;
            shape->texture = view.texture;
        }
        else
        {
            float radius = 0.0f;
            for (const glm::vec2& point : points)
                radius = std::max(radius, glm::length(point - origin));
            shape->magX = radius;
            shape->magY = radius;
            shape->fromTexture = false;
            shape->texture = nullptr;
        }
        for (const glm::vec2& point : points)
            shape->verticies.emplace_back(Normalise(point.x - origin.x, shape->magX),
                                          Normalise(point.y - origin.y, -shape->magY));

        if (!AssetManager::Get().SaveAsset("ECS::ShapeData", name, shape))
            throw std::runtime_error("the shape could not be written");
    }

    void ShapeWindow::OnClose() { self.reset(); }

    void ShapeWindow::Revert()
    {
        if (shape != nullptr)
            RevertAssetToFile(name);
    }
}
