#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>

struct ImDrawList;
typedef unsigned int ImU32;

// The program's own Dear ImGui helpers. They work on the current context and window and keep no
// state of their own; call them inside an ImGui frame.
namespace ImGuiExtensions
{
    // A text field over `text` (grown as needed) with a popup of the suggestions that contain the
    // typed text once lower-cased. The popup is open while the field has the keyboard (or a press on
    // the popup is under way) and closes on Escape. True when Enter was pressed in the field or a
    // suggestion was picked (it then replaces the text). A null text draws nothing and gives false.
    // `inUse`, when given, tells whether the field has the keyboard or a press on its list is under way.
    bool SearchBar(const char* label, const std::vector<std::string>& suggestions, std::string* text, float popupHeight,
                   bool* inUse = nullptr);

    // The popup's rule: the suggestion contains the typed text in any letter case ("Spinner" finds
    // ".\content\scripts\spinner.json"); an empty text matches everything.
    bool SuggestionMatches(const std::string& suggestion, const std::string& typed);

    // A line with a triangular head `size` long beyond `to` and 2 x size wide.
    void DrawArrow(glm::vec2 from, glm::vec2 to, ImDrawList* drawList, ImU32 colour, float size);
    // A line with a filled square head (half size `halfSize`) centred on `to`, turned along the line.
    void DrawSquareArrow(glm::vec2 from, glm::vec2 to, ImDrawList* drawList, ImU32 colour, float thickness,
                         float halfSize);
}
