/*
 * Edits the palette owned by the graphics system in place and saves it to disk on request. Each
 * drag field holds a pointer to one float of that palette, so an edit lands there directly and
 * needs no copying back. The tab draws the fields, then the texture, then the save button, and
 * ends by uploading the palette so that the texture follows the numbers.
 */
#include "debug/PaletteTab.h"

#include <cstdint>
#include <cstdio>

#include <imgui.h>

#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "graphics/render/GraphicsSystem.h"
#include "graphics/render/Palette.h"

namespace
{
    struct Control
    {
        const char* label;
        const char* id;
        float* value;
        float min, max;
    };

    void DrawControl(const Control& control)
    {
        ImGui::TextUnformatted(control.label);
        ImGui::SameLine();
        // The clamp flag also holds numbers typed into the field to the range; without it only
        // dragging would be limited.
        ImGui::DragFloat(control.id, control.value, 0.002f, control.min, control.max, "%.3f",
                         ImGuiSliderFlags_AlwaysClamp);
    }

    // A heading and the lightness, chroma and hue of one ramp on one line.
    void DrawColourGroup(const char* heading, glm::vec3& value, const char* const ids[3], float min)
    {
        ImGui::Separator();
        ImGui::TextUnformatted(heading);
        const char* labels[3] = {"Lightness", "Chroma", "Hue"};
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
                ImGui::SameLine();
            // Indexing the vector gives the address of its x, y or z, so the field writes into the
            // caller's palette. With min -1 the three fields run from -1 to 1, with min 0 from 0
            // to 1.
            DrawControl({labels[i], ids[i], &value[i], min, 1.0f});
        }
    }
}

bool PaletteTab::Save(const Palette& palette, const std::filesystem::path& path)
{
    if (!Palette::Save(palette, path))
        return false;
    std::fputs("\n\n\nPalette Saved\n\n\n", stdout);
    // Pushes the text out at once even when standard output is buffered, as it is when piped.
    std::fflush(stdout);
    return true;
}

void PaletteTab::DrawTab()
{
    GraphicsSystem& graphics = GraphicsSystem::Get();
    Palette& palette = graphics.palette;
    ImGui::PushItemWidth(50.0f);

    static const char* const startIds[3] = {"##Start Lightness", "##Start Chroma", "##Start Hue"};
    static const char* const shiftIds[3] = {"##Shift Lightness", "##Shift Chroma", "##Shift Hue"};
    static const char* const endIds[3] = {"##Shift Y Lightness", "##Shift Y Chroma", "##Shift Y Hue"};
    DrawColourGroup("Start", palette.start, startIds, 0.0f);
    DrawColourGroup("Shift X", palette.shiftX, shiftIds, -1.0f);
    DrawColourGroup("End Y", palette.endY, endIds, 0.0f);
    ImGui::Separator();
    ImGui::TextUnformatted("Exponent Values");
    DrawControl({"Lightness Exponent", "##Light Exponent", &palette.lightExp, 0.0f, 5.0f});
    DrawControl({"Hue Exponent", "##Hue Exponent", &palette.hueExp, 0.0f, 5.0f});

    // Widened to the size of a pointer first, since the cast to ImTextureID below reinterprets the
    // integer.
    const auto texture = static_cast<std::uintptr_t>(graphics.paletteTexture);
    ImGui::Image(reinterpret_cast<ImTextureID>(texture), ImVec2(400.0f, 400.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f),
                 ImVec4(1.0f, 1.0f, 1.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    if (ImGui::Button("Save"))
    {
        if (auto path = Platform::ContentPath("Content\\palette.pal"))
            Save(palette, *path);
        else
            LogWarning("Palette: no path for Content\\palette.pal");
    }
    ImGui::PopItemWidth();

    // Rebuilt in every frame the tab is shown; only once the renderer has made its texture.
    if (graphics.paletteTexture != 0)
        graphics.UploadPalette();
}
