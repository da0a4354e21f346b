/*
 * Draws the script table from a path list fetched once in the constructor. Whether a row offers
 * Load or Reload is decided again on each draw, by looking up the path's resolved shorthand in the
 * asset manager's map. Sorting reorders the list after the rows are drawn, so it shows on the next
 * frame.
 */
#include "debug/ScriptTab.h"

#include <imgui.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "debug/AssetLists.h"
#include "scripting/Script.h"

namespace
{
    constexpr ImGuiTableFlags ScriptTableFlags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Sortable |
                                           ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuterH |
                                           ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_BordersOuterV;
}

ScriptTab::ScriptTab() : scriptPaths(AssetLists::OfType(Reflection::Hashing::TypeHash<Script>())) {}

std::string ScriptTab::DisplayName(const std::string& shorthand)
{
    // The last match is cut together with whatever follows it: "door.json" gives "door", and
    // "a.json.json" gives "a.json".
    const std::size_t json = shorthand.rfind(".json");
    return json == std::string::npos ? shorthand : shorthand.substr(0, json);
}

void ScriptTab::DrawTab()
{
    AssetManager& assets = AssetManager::Get();
    AssetDatabase& database = AssetDatabase::Get();
    // The whole list is handed to ReloadAsset, including scripts that the rows below show as not
    // loaded.
    if (ImGui::Button("Reload All"))
        for (const std::string& path : scriptPaths)
            assets.ReloadAsset(path);

    if (!ImGui::BeginTable("Scripts", 2, ScriptTableFlags))
        return;
    ImGui::TableSetupColumn("Name", ImGuiTableColumnFlags_DefaultSort, 0.0f, ImGui::GetID("SceneNames"));
    ImGui::TableSetupColumn("Load/Reload",
                            ImGuiTableColumnFlags_NoSort | ImGuiTableColumnFlags_NoHeaderLabel |
                                ImGuiTableColumnFlags_NoHeaderWidth,
                            0.0f, ImGui::GetID("SceneLoadButtons"));
    ImGui::TableHeadersRow();

    for (const std::string& path : scriptPaths)
    {
        const std::string shorthand = database.GetShorthand(path);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(DisplayName(shorthand).c_str());
        ImGui::TableNextColumn();
        ImGui::PushID((path + "LoadButton").c_str());
        // This only tests for the key, so drawing a row neither loads the script nor adds an entry
        // to the map.
        const bool loaded = assets.assets.count(database.ResolveShorthand(shorthand)) != 0;
        if (loaded)
        {
            if (ImGui::Button("Reload"))
                assets.ReloadAsset(path);
        }
        else if (ImGui::Button("Load"))
        {
            assets.GetAsset(path);
        }
        ImGui::PopID();
    }

    if (ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs(); specs && specs->SpecsDirty)
    {
        // Name is the one sortable column, so the column's ID need not be checked before sorting
        // by path.
        if (specs->SpecsCount > 0)
            AssetLists::SortByPath(scriptPaths, specs->Specs[0].SortDirection == ImGuiSortDirection_Ascending);
        specs->SpecsDirty = false;
    }
    ImGui::EndTable();
}
