#pragma once
#include <string>

#include "unit/assets/ContentFixture.h"

namespace EditorTests
{
    // A small content tree for the browser and the asset opener, with the asset manager started:
    //   Content/Scenes/Main.json (ScenePreset)      Content/Archetypes/Torch.json (Archetype)
    //   Content/Textures/grass.png.json (Texture)   Content/Textures/grass.png
    //   Content/Scripts/Gate.lua                    Content/Notes/LICENSE (no extension)
    //   Content/Empty/                              EditorAssets/Presets/Thing.json, Outside.txt
    // Some entry logged since the capture began holds the text.
    bool Logged(const TestSupport::LogCapture& log, const std::string& text);

    class BrowserContent : public AssetTests::ContentFixture
    {
    public:
        BrowserContent();

        // The database's type string of a stored path; "Raw" when it has no entry.
        static std::string TypeOf(const std::string& path);
        // The text of "Database.json".
        std::string DatabaseText() const;
    };
} // namespace EditorTests
