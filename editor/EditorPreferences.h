#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflection/TypeName.h"

namespace EDITOR
{
    // The editor's saved preferences (".\EditorAssets\Preferences.json"). The list of open assets
    // follows the document windows; every change rewrites the file at once.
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

        // Paths compare exactly (no case folding, no separator normalising).
        void AddOpenAsset(const std::string& path);
        void RemoveOpenAsset(const std::string& path);
        // Writes the preferences file; false (with the error logged) when it could not be written,
        // and also, without a word, while `unreadable` holds why the file could not be read: that
        // was said when it was found, and is said again as the editor ends.
        bool Save();
        // Not kept in the file.
        std::string unreadable;

        static constexpr const char* FilePath = ".\\EditorAssets\\Preferences.json";

        // Registration body: "EditorPreferences" and "EditorColorTheme".
        static void Reflect();
    };
}

REFLECT_TYPE_NAME(struct, EDITOR::EditorPreferences)
REFLECT_TYPE_NAME(enum, EDITOR::EditorPreferences::ColorTheme)
