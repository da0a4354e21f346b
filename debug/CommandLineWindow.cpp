// The console's two windows: the log pane and the input line. The only ImGui code of the console.
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "debug/CommandLine.h"
#include "debug/ImGuiExtensions.h"
#include "debug/LogView.h"

namespace
{
    constexpr ImGuiWindowFlags ConsoleFlags =
        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove;

    void DrawLogPane(CommandLine& console, const ImVec2& size)
    {
        ImGui::SetNextWindowBgAlpha(0.6f);
        if (ImGui::Begin("CommandLine", nullptr, ConsoleFlags))
        {
            ImGui::SetWindowSize(ImVec2(size.x, size.y / 2.0f));
            ImGui::SetWindowPos(ImVec2(0.0f, 0.0f));
            DrawLogEntries();
            ImGui::Separator();
            if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY() || console.scrollRequest)
                ImGui::SetScrollHereY(1.0f);
            console.scrollRequest = false;
        }
        ImGui::End();
    }

    void RecallHistory(CommandLine& console, int step)
    {
        const int last = static_cast<int>(console.history.size()) - 1;
        int& position = console.historyPosition;
        position = step > 0 ? (position < last ? position + 1 : last) : (position - 1 > 0 ? position - 1 : 0);
        console.input = console.history[static_cast<std::size_t>(position)];
        console.reloadInput = true;
    }

    void DrawInputLine(CommandLine& console, const ImVec2& size)
    {
        ImGui::SetNextWindowBgAlpha(0.6f);
        if (!ImGui::Begin("CommandLineInput", nullptr, ConsoleFlags))
        {
            ImGui::End();
            return;
        }
        ImGui::SetWindowSize(ImVec2(size.x, size.y * 0.03125f));
        ImGui::SetWindowPos(ImVec2(0.0f, size.y / 2.0f + 1.0f));

        // The input line takes the keyboard each time the console appears, so that typing goes into
        // it without a click (hiding the console gives the keyboard back: the field is no longer
        // drawn). A recalled history line: the field lets go of its own copy of the text and takes
        // the keyboard back at once, which reloads the input and selects all of it.
        if (console.reloadInput || ImGui::IsWindowAppearing())
        {
            ImGui::SetKeyboardFocusHere();
            console.reloadInput = false;
        }
        if (ImGuiExtensions::SearchBar("##CMDLINE", console.CommandNames(), &console.input, 200.0f))
            ImGui::SetKeyboardFocusHere(-1);

        if (ImGui::GetIO().WantCaptureKeyboard)
        {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), true))
            {
                console.Execute();
                console.scrollRequest = true;
            }
            const bool up = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow), true);
            const bool down = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow), true);
            if (!console.history.empty() && (up || down))
            {
                RecallHistory(console, up ? 1 : -1);
                ImGui::ClearActiveID();
            }
        }
        ImGui::End();
    }
}

void CommandLine::Draw()
{
    const ImVec2 size = ImGui::GetMainViewport()->Size;
    DrawLogPane(*this, size);
    DrawInputLine(*this, size);
}
