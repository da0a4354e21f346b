#include "editor/EditorPreferences.h"

#include "engine/reflection/AutoTypeRegister.h"

namespace EDITOR
{
    void EditorPreferences::Reflect()
    {
        Reflection::AutoTypeRegister<EditorPreferences>("EditorPreferences")
            .AddProperty("Theme", &EditorPreferences::Theme)
            .AddProperty("AutosaveInterval", &EditorPreferences::AutosaveInterval)
            .AddProperty("OpenAssets", &EditorPreferences::OpenAssets);
        Reflection::AutoTypeRegister<ColorTheme>("EditorColorTheme")
            .AddEnumValue("Light", Light)
            .AddEnumValue("Dark", Dark);
    }
}
