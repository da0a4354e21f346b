/*
 * Reduces recorded timing samples to four figures per function and shows them as a table below the
 * frame rate. Values stay in seconds until they become text, where they are multiplied by 1000.
 * The drawing of the table is itself timed, under the name "Self".
 */
#include "debug/ProfilerTab.h"

#include <algorithm>
#include <cstdio>

#include <imgui.h>

#include "debug/DebugSystem.h"
#include "engine/Profiler.h"

ProfilerRow ProfilerRow::Of(const ProfileRecord& record)
{
    ProfilerRow row;
    // An empty list has no smallest or last element to read, and the mean would divide by zero.
    // For samples 0.001, 0.005, 0.004 and 0.002 the row is min 0.001, max 0.005, avg 0.003 and cur
    // 0.002.
    if (record.samples.empty())
        return row;
    row.min = *std::min_element(record.samples.begin(), record.samples.end());
    // The slowest starts from 0, as a clock that ran backwards gives no negative maximum.
    for (double sample : record.samples)
        row.max = std::max(row.max, sample);
    double sum = 0.0;
    for (double sample : record.samples)
        sum += sample;
    row.avg = sum / static_cast<double>(record.samples.size());
    row.cur = record.samples.back();
    return row;
}

std::string ProfilerRow::Milliseconds(double seconds)
{
    char text[64];
    // 0.0025 seconds becomes "2.500000 ms"; longer text is cut to fit the buffer.
    std::snprintf(text, sizeof(text), "%lf ms", seconds * 1000.0);
    return text;
}

void ProfilerTab::DrawTab()
{
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::Text("FPS: %f", io.Framerate);
    ImGui::Text("MS: %f", io.DeltaTime * 1000.0f);
    ImGui::Separator();
    DebugSystem::DrawFunctionProfiler();
}

void DebugSystem::DrawFunctionProfiler()
{
    // Begun and ended outside both conditions, so the pair stays balanced when the node is
    // collapsed or the table is not drawn.
    ProfileBegin("Self");
    if (ImGui::TreeNode("Function Profiler"))
    {
        constexpr ImGuiTableFlags flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_RowBg |
                                          ImGuiTableFlags_BordersOuterH | ImGuiTableFlags_BordersInnerV |
                                          ImGuiTableFlags_BordersOuterV;
        if (ImGui::BeginTable("Functions", 5, flags))
        {
            for (const char* column : {"Name", "Min", "Max", "Avg", "Cur"})
                ImGui::TableSetupColumn(column);
            ImGui::TableHeadersRow();
            // Rows stay in record order: the header's sort arrows are not acted on.
            for (const ProfileRecord& record : GetProfileRecords())
            {
                if (record.samples.empty())
                    continue;
                const ProfilerRow row = ProfilerRow::Of(record);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(record.name.c_str());
                // The order must match the Min, Max, Avg and Cur columns set up above.
                for (double seconds : {row.min, row.max, row.avg, row.cur})
                {
                    ImGui::TableNextColumn();
                    ImGui::TextUnformatted(ProfilerRow::Milliseconds(seconds).c_str());
                }
            }
            ImGui::EndTable();
        }
        ImGui::TreePop();
    }
    ProfileEnd();
}
