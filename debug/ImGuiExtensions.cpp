#include "debug/ImGuiExtensions.h"

#include <cctype>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

namespace ImGuiExtensions
{
    bool SuggestionMatches(const std::string& suggestion, const std::string& typed)
    {
        const auto lower = [](std::string text)
        {
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        return lower(suggestion).find(lower(typed)) != std::string::npos;
    }

    bool SearchBar(const char* label, const std::vector<std::string>& suggestions, std::string* text, float popupHeight,
                   bool* inUse)
    {
        if (inUse != nullptr)
            *inUse = false;
        if (text == nullptr)
            return false;

        const float width = ImGui::GetWindowWidth() - ImGui::GetCursorPosX() - 25.0f;
        ImGui::SetNextItemWidth(width);
        bool result = ImGui::InputText(label, text, ImGuiInputTextFlags_EnterReturnsTrue);
        const ImGuiID field = ImGui::GetItemID();
        const ImVec2 fieldMin = ImGui::GetItemRectMin();
        const ImVec2 fieldMax = ImGui::GetItemRectMax();
        // The popup id this field has always used; kept so that saved layouts and tests still find it.
        const char* popupId = "##Seachbar";
        const bool fieldActive = ImGui::IsItemActive();
        if (inUse != nullptr)
            *inUse = fieldActive;
        if (fieldActive && !suggestions.empty() && !ImGui::IsPopupOpen(popupId))
            ImGui::OpenPopup(popupId);
        if (suggestions.empty())
            return result;

        ImGui::SetNextWindowPos(ImVec2(fieldMin.x, fieldMax.y));
        ImGui::SetNextWindowSize(ImVec2(fieldMax.x - fieldMin.x, popupHeight));
        // As a child of the field's window the popup does not take the keyboard from the field; not
        // focused when it appears, it leaves Tab to the field's window, which moves on to the next field.
        const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_ChildWindow |
                                       ImGuiWindowFlags_NoFocusOnAppearing;
        if (!ImGui::BeginPopup(popupId, flags))
            return result;
        // ImGui closes a child-window popup neither on Escape nor on a click elsewhere: the list
        // lives while its field has the keyboard, or while a press on the list itself (a
        // suggestion, its scroll bar) is under way.
        const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
        for (const std::string& suggestion : suggestions)
        {
            if (!SuggestionMatches(suggestion, *text))
                continue;
            if (ImGui::Selectable(suggestion.c_str()))
            {
                *text = suggestion;
                result = true;
                // The field keeps its cursor for when it takes the keyboard back: at the end of the
                // picked text, what is typed next follows it.
                if (ImGuiInputTextState* state = ImGui::GetInputTextState(field))
                    state->Stb.cursor = state->Stb.select_start = state->Stb.select_end =
                        ImTextCountCharsFromUtf8(suggestion.c_str(), nullptr);
            }
        }
        const bool usingList = ImGui::GetActiveID() != 0 && GImGui->ActiveIdWindow == ImGui::GetCurrentWindow();
        if (inUse != nullptr)
            *inUse = fieldActive || usingList;
        if (escape || (!fieldActive && !usingList))
            ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return result;
    }

    void DrawArrow(glm::vec2 from, glm::vec2 to, ImDrawList* drawList, ImU32 colour, float size)
    {
        drawList->AddLine(ImVec2(from.x, from.y), ImVec2(to.x, to.y), colour, size);
        const glm::vec2 line = to - from;
        const float length = std::sqrt(line.x * line.x + line.y * line.y);
        if (length == 0.0f)
            return; // no direction, no head
        const glm::vec2 d = line / length * size;
        drawList->AddTriangleFilled(ImVec2(to.x + d.x, to.y + d.y), ImVec2(to.x + d.y, to.y - d.x),
                                    ImVec2(to.x - d.y, to.y + d.x), colour);
    }

    void DrawSquareArrow(glm::vec2 from, glm::vec2 to, ImDrawList* drawList, ImU32 colour, float thickness,
                         float halfSize)
    {
        drawList->AddLine(ImVec2(from.x, from.y), ImVec2(to.x, to.y), colour, thickness);
        const glm::vec2 line = to - from;
        const float length = std::sqrt(line.x * line.x + line.y * line.y);
        const float c = length > 0.0f ? line.x / length : 1.0f;
        const float s = length > 0.0f ? line.y / length : 0.0f;
        const float h = halfSize;
        const glm::vec2 corners[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        ImVec2 points[4];
        for (int i = 0; i < 4; ++i)
        {
            const glm::vec2 p = corners[i];
            points[i] = ImVec2(to.x + p.x * c - p.y * s, to.y + p.x * s + p.y * c);
        }
        drawList->AddConvexPolyFilled(points, 4, colour);
    }
}
