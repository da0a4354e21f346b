#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflection/TypeName.h"

namespace EDITOR
{
    // The editor's saved preferences (".\EditorAssets\Preferences.json"). The editor's own
    // operations on it are built with the editor; the game links only its registration.
    struct EditorPreferences
    {
        enum ColorTheme : std::int32_t
        {
            Light = 0,
            Dark = 1,
        };

        ColorTheme Theme = Light;
        std::vector<std::string> OpenAssets;
        float AutosaveInterval = 60.0f;

        // Registration body: "EditorPreferences" and "EditorColorTheme".
        static void Reflect();
    };
}

REFLECT_TYPE_NAME(struct, EDITOR::EditorPreferences)
REFLECT_TYPE_NAME(enum, EDITOR::EditorPreferences::ColorTheme)
