/*
 * Describes the preferences record to reflection and edits its list of open assets, handing the
 * whole record to the asset manager after an edit.
 */
#include "editor/EditorPreferences.h"

#include <algorithm>

#include "assets/AssetManager.h"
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

    void EditorPreferences::AddOpenAsset(const std::string& path)
    {
        // A path already listed returns before the save, so the file is left alone.
        if (std::find(OpenAssets.begin(), OpenAssets.end(), path) != OpenAssets.end())
            return;
        OpenAssets.push_back(path);
        Save();
    }

    void EditorPreferences::RemoveOpenAsset(const std::string& path)
    {
        // A copy, since the argument may be one of the entries being erased.
        const std::string removed = path;
        // Every match goes: A, B, A without A becomes B. With no match the save still runs.
        OpenAssets.erase(std::remove(OpenAssets.begin(), OpenAssets.end(), removed), OpenAssets.end());
        Save();
    }

    bool EditorPreferences::Save()
    {
        // While `unreadable` is set the asset manager is not called, so changes stay in memory
        // only.
        return unreadable.empty() && AssetManager::Get().SaveAsset("EditorPreferences", FilePath, this);
    }
}
