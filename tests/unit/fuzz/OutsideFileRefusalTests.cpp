/*
 * Feeds a broken file to each of several loaders and checks that the log names it. A table pairs a
 * load function with the text expected in the log, and one loop runs the rows and sorts through
 * the lines each of them produced. The rows share one fixture and run in order, so files and state
 * left by one row are still there for the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "assets/Texture.h"
#include "audio/backend/SoundSystem.h"
#include "engine/Save.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "graphics/render/Palette.h"
#include "graphics/gpu/TextureLoader.h"
#include "scripting/ScriptParser.h"
#include "unit/debug/ConsoleFixture.h"

// A refused outside file, or a refused part of one, is named in what the refusal logs, so that a
// player or a modder can tell which file to mend. (The font is named by the text system, whose
// start-up needs a GL context: see the text system's tests.)
using OutsideFileRefusal = ConsoleTest;

TEST_F(OutsideFileRefusal, EveryLoaderNamesTheFileItRefuses)
{
    struct Case
    {
        const char* what;
        // The functions capture the test by reference to reach the fixture's helpers, so they must
        // be called within the test body, as the loop does.
        std::function<void()> load;
        const char* file; // as it must appear, ignoring case
    };
    const Case cases[] = {
        {"an image that does not decode",
         [&]
         {
             Write("Content/Textures/Broken.png", "not an image");
             const nlohmann::json document = {{"Type", "Texture"},
                                              {"Data", {{"tex", {{"Data", "Content\\Textures\\Broken.png"}}}}}};
             Texture texture;
             TextureLoader loader;
             // Unloads the texture just when the loader reports success, so a refused image leaves
             // nothing for this row to release.
             if (loader.Load("broken.json", document, &texture) != nullptr)
                 loader.Unload(&texture);
         },
         "broken.png"},
        {"a palette cut short",
         [&]
         {
             Write("Content/palette.pal", "abc");
             Palette palette;
             Palette::Load(palette, "Content/palette.pal");
         },
         "palette.pal"},
        {"a sound that does not decode",
         [&]
         {
             Write("Content/RawAssets/SFX/broken.wav", "RIFF, but no wave follows");
             AudioBackend::SoundSystem sounds;
             sounds.Init(AudioBackend::DefaultChannelCount);
             // The same file goes through both ways of opening a sound, between Init and Close of
             // a sound system local to this row.
             sounds.CreateSound((content->Root() / "Content/RawAssets/SFX/broken.wav").string(), 0);
             sounds.CreateStream((content->Root() / "Content/RawAssets/SFX/broken.wav").string(), 0);
             sounds.Close();
         },
         "broken.wav"},
        {"an asset that is not JSON",
         [&]
         {
             Start();
             Write("Content/Fuzz/Broken.json", "{ \"Type\": ");
             // The file is added to the database by its path in lower case and then requested by
             // its bare name, so the log is searched without regard to case.
             AssetDatabase::Get().AddFile(".\\content\\fuzz\\broken.json");
             AssetManager::Get().GetAsset("broken.json");
         },
         "broken.json"},
        {"a save document that is not JSON",
         [&]
         {
             // Reset before loading, so that state from earlier tests plays no part, and again
             // afterwards, so that the broken save does not reach later ones.
             Save::ResetForTests();
             TestSupport::WriteFile(*Platform::UserFolder(Platform::Folder::Roaming) / "save.json", "{ \"k\": ");
             Save::LoadFiles();
             Save::ResetForTests();
         },
         "save.json"},
        {"a script whose class does not run",
         [&]
         {
             // The text is valid Lua and fails when it is run, at the call to error, so this row
             // covers a failure during execution and not one of syntax.
             WriteScript("Broken", "---@class Broken : Script\nBroken = {}\nerror('no class today')\n");
             ScriptParser::GetRawTable(".\\content\\scripts\\broken.lua");
         },
         "broken.lua"},
        {"a console script line that fails",
         [&]
         {
             // The first line is good and the second fails, so the expected text includes the line
             // number as well as the file.
             Write("Content/config.cfg", "log fine\nplay drum loud\n");
             console->RunFile("config.cfg");
         },
         "config.cfg, line 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The result is dropped on purpose: this call uses up what was logged so far, so that the
        // one after the load returns the lines of this row alone.
        NewlyLogged();
        c.load();
        bool named = false, refused = false;
        for (const std::string& text : NewlyLogged())
        {
            // A line that starts with the message tag is ordinary output and does not count as a
            // refusal. Among the others, a single one that names the file is enough.
            if (text.rfind("[Message]", 0) == 0)
                continue;
            refused = true;
            named |= Platform::ToLowerAscii(text).find(Platform::ToLowerAscii(c.file)) != std::string::npos;
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(named) << ::testing::PrintToString(Logged());
    }
}
