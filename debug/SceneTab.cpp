/*
 * Draws the scene table and carries out its buttons. The paths are fetched once in the constructor
 * and here only change their order, while the status is asked of the scene system again for each
 * row on each draw, so a load done elsewhere shows up by itself. Rows turn a path into its
 * shorthand, the form in which scenes are compared, loaded, switched to and unloaded. Sorting
 * comes after the rows, so a new order appears on the next frame.
 */
#include "debug/SceneTab.h"

#include <algorithm>

#include <imgui.h>

#include "assets/AssetDatabase.h"
#include "assets/ScenePreset.h"
#include "assets/SceneSystem.h"
#include "debug/AssetLists.h"
#include "engine/reflection/TypeName.h"

namespace
{
    constexpr ImGuiTableFlags TableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable |
                                           ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuterH |
                                           ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV;
    constexpr ImGuiTableColumnFlags ButtonColumn =
        ImGuiTableColumnFlags_NoSort | ImGuiTableColumnFlags_NoHeaderLabel | ImGuiTableColumnFlags_NoHeaderWidth;

    void StatusText(SceneTab::Status status)
    {
        switch (status)
        {
        case SceneTab::Active:
            ImGui::TextColored(ImVec4(0.0f, 0.95f, 0.05f, 1.0f), "Active");
            break;
        case SceneTab::Loaded:
            ImGui::TextColored(ImVec4(0.9f, 0.9f, 0.2f, 1.0f), "Loaded");
            break;
        default:
            ImGui::TextColored(ImVec4(0.7f, 0.7f, 0.7f, 1.0f), "Unloaded");
            break;
        }
    }
}

SceneTab::SceneTab() : scenePaths(AssetLists::OfType(Reflection::Hashing::TypeHash<ECS::ScenePreset>())) {}

SceneTab::Status SceneTab::StatusOf(const std::string& path)
{
    // The active scene is tested first: should it count as loaded too, it must still be reported
    // as Active, since DrawTab disables both buttons on that value.
    const SceneSystem& scenes = SceneSystem::Get();
    const std::string shorthand = AssetDatabase::Get().GetShorthand(path);
    if (shorthand == scenes.currentScene)
        return Active;
    return scenes.IsLoaded(shorthand) ? Loaded : Unloaded;
}

void SceneTab::SortByStatus(bool ascending)
{
    // Statuses are looked up once per path before sorting, so the comparison works on fixed ranks.
    // With a and b loaded and c unloaded, ascending gives c, b, a and descending gives b, a, c.
    std::vector<std::pair<int, std::string>> ranked;
    for (const std::string& path : scenePaths)
        ranked.emplace_back(StatusOf(path), path);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [ascending](const auto& a, const auto& b)
                     {
                         if (a.first != b.first)
                             return ascending ? a.first < b.first : a.first > b.first;
                         return a.second > b.second;
                     });
    for (std::size_t i = 0; i < ranked.size(); ++i)
        scenePaths[i] = ranked[i].second;
}

void SceneTab::DrawTab()
{
    SceneSystem& scenes = SceneSystem::Get();
    ImGui::Text("Active Scene:");
    const std::string active = scenes.ActiveScene();
    ImGui::TextUnformatted(active.c_str());
    ImGui::Separator();

    if (!ImGui::BeginTable("Scenes", 4, TableFlags))
        return;
    // These ids are hashed with the current ID stack, so the sort code below has to call GetID at
    // the same level, inside the table and outside any PushID, to get equal values.
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_DefaultSort, 0.0f, ImGui::GetID("SceneNames"));
    ImGui::TableSetupColumn("Status", ImGuiTableColumnFlags_DefaultSort, 0.0f, ImGui::GetID("SceneStatuses"));
    ImGui::TableSetupColumn("Load", ButtonColumn, 0.0f, ImGui::GetID("SceneLoadButtons"));
    ImGui::TableSetupColumn("Unload", ButtonColumn, 0.0f, ImGui::GetID("SceneUnloadButtons"));
    ImGui::TableHeadersRow();

    AssetDatabase& database = AssetDatabase::Get();
    for (const std::string& path : scenePaths)
    {
        const std::string shorthand = database.GetShorthand(path);
        // Read once before the buttons, so that the whole row is drawn from one state even when a
        // click changes the scene.
        const Status status = StatusOf(path);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(shorthand.c_str());
        ImGui::TableNextColumn();
        StatusText(status);

        ImGui::TableNextColumn();
        // Button labels repeat from row to row; the path in the ID keeps the rows' buttons apart.
        ImGui::PushID((path + "LoadButton").c_str());
        ImGui::BeginDisabled(status == Active);
        if (ImGui::Button(status == Unloaded ? "Load" : "Switch"))
        {
            if (status == Unloaded)
                scenes.LoadScene(shorthand);
            else
                scenes.SwitchScene(shorthand);
        }
        ImGui::EndDisabled();
        ImGui::PopID();

        ImGui::TableNextColumn();
        ImGui::PushID((path + "UnloadButton").c_str());
        ImGui::BeginDisabled(status != Loaded);
        if (ImGui::Button("Unload"))
            scenes.UnloadScene(shorthand);
        ImGui::EndDisabled();
        ImGui::PopID();
    }

    if (ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsDirty)
    {
        if (specs->SpecsCount > 0)
        {
            const ImGuiTableColumnSortSpecs& first = specs->Specs[0];
            const bool ascending = first.SortDirection == ImGuiSortDirection_Ascending;
            if (first.ColumnUserID == ImGui::GetID("SceneStatuses"))
                SortByStatus(ascending);
            else if (first.ColumnUserID == ImGui::GetID("SceneNames"))
                AssetLists::SortByPath(scenePaths, ascending);
        }
        // Clearing the flag limits sorting to changes of the header; a status that changes later
        // does not move its row until then.
        specs->SpecsDirty = false;
    }
    ImGui::EndTable();
}
