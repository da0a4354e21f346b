/*
 * Draws the log's entries in order into the current ImGui window, building each line's text and
 * colour afresh on every call.
 */
#include "debug/LogView.h"

#include <string>

#include <imgui.h>

#include "engine/LogSystem.h"

namespace
{
    ImVec4 LevelColour(int level, const ImVec4& previous)
    {
        switch (level)
        {
        case 0:
            return {1.0f, 1.0f, 1.0f, 1.0f};
        case 1:
            return {0.5f, 0.5f, 0.0f, 1.0f};
        case 2:
            return {1.0f, 0.0f, 0.0f, 1.0f};
        default:
            return previous;
        }
    }
}

void DrawLogEntries()
{
    const auto& log = LogSystem::Get().impl;
    if (!log)
        return;
    ImVec4 colour(1.0f, 1.0f, 1.0f, 1.0f);
    std::string line;
    for (const LogSystem::Entry& entry : log->GetEntries())
    {
        // The last colour is passed back in for unlisted levels: levels 1 then 7 both draw dark
        // yellow, while a 7 as the first entry stays white.
        colour = LevelColour(entry.level, colour);
        line.clear();
        if (entry.count > 1)
            line = "[" + std::to_string(entry.count) + "]";
        line += entry.text;
        ImGui::PushStyleColor(ImGuiCol_Text, colour);
        ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
        ImGui::PopStyleColor();
    }
}
