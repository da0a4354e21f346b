/*
 * Lays out a small content tree as real files and starts the assets over it, giving tests
 * something to rename, move, delete and open. The helpers then look at the outcome from two sides,
 * the database in memory and its saved text, and search a captured log.
 */
#include "BrowserContent.h"

#include <filesystem>

#include "assets/AssetDatabase.h"

namespace EditorTests
{
    BrowserContent::BrowserContent()
    {
        Write("Content/Scenes/Main.json", R"({"Type": "ScenePreset", "Data": {}})");
        Write("Content/Archetypes/Torch.json", R"({"Type": "Archetype", "Data": {}})");
        // The raw string puts both backslashes of each pair into the file, where JSON reads them
        // as one.
        Write("Content/Textures/grass.png.json",
              R"({"Type": "Texture", "Data": {"tex": {"Data": ".\\content\\textures\\grass.png"}}})");
        Write("Content/Textures/grass.png", "not decoded here");
        Write("Content/Scripts/Gate.lua", "-- gate");
        Write("Content/Notes/LICENSE", "text");
        std::filesystem::create_directories(Root() / "Content/Empty");
        Write("EditorAssets/Presets/Thing.json", R"({"Type": "Archetype", "Data": {}})");
        Write("Outside.txt", "outside");
        StartAssets();
    }

    bool Logged(const TestSupport::LogCapture& log, const std::string& text)
    {
        for (const std::string& entry : log.Texts())
            if (entry.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::string BrowserContent::TypeOf(const std::string& path)
    {
        return AssetDatabase::Get().GetTypeString(AssetDatabase::GetRelativePath(path));
    }

    std::string BrowserContent::DatabaseText() const
    {
        return TestSupport::ReadFile(DatabaseFile());
    }
} // namespace EditorTests
