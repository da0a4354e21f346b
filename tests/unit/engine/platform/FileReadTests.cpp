#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "assets/AssetManager.h"
#include "audio/backend/SoundFile.h"
#include "debug/CommandLine.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"
#include "graphics/gpu/TextureLoader.h"
#include "graphics/render/Palette.h"
#include "graphics/text/GlyphAtlas.h"
#include "scripting/ScriptParser.h"
#include "scripting/StandardLibrary.h"
#include "support/NotAFile.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace fs = std::filesystem;
using TestSupport::NotAFile;

namespace FileReadTestsLocal
{
    // One way the programs read a file of Content whole: the file (below the working folder), its
    // kind, and the read, which answers what it said of the file (its error, or the lines it logged).
    struct Reader
    {
        const char* name;
        const char* file;
        Platform::FileKind kind;
        std::function<std::string(const fs::path& file)> read;
        // A file the reader makes when there is none (the palette): a link to nothing is its first run.
        bool makesAMissingFile = false;
    };

    std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    // What the statement gives back as its error, in a state with the game's standard library.
    std::string LuaError(const std::string& statement, const fs::path& file)
    {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        StandardLibrary::Adapt(L);
        lua_pushstring(L, file.c_str());
        lua_setglobal(L, "file");
        lua_pushstring(L, (file.parent_path() / "?.lua").c_str());
        lua_setglobal(L, "searched");
        std::string said;
        if (luaL_loadstring(L, statement.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK ||
            lua_type(L, -1) == LUA_TSTRING)
            said = lua_tostring(L, -1);
        lua_close(L);
        return said;
    }

    // The lines the log took while the work ran.
    std::string Logged(const std::function<void()>& work)
    {
        const TestSupport::LogCapture log;
        work();
        return Joined(log.Texts());
    }

    // The content documents the start-up scan indexes, one of each kind: the scan names one that is
    // no file, and a load of it by its name answers why.
    std::vector<Reader> Documents()
    {
        std::vector<Reader> documents;
        for (const char* file : {"Content/Scenes/Cellar.json", "Content/Archetypes/StoneBlock.json",
                                 "Content/BehaviorTrees/GuardPatrol.json", "Content/Shapes/Boulder.json",
                                 "Content/Scripts/Gate.json", "Content/Textures/Crate.json",
                                 "Content/Shaders/ColorShader.json", "EditorAssets/Presets/FolderIcon.json"})
            documents.push_back({file, file, Platform::FileKind::Document,
                                 [](const fs::path& native)
                                 {
                                     return Logged(
                                         [&native]
                                         {
                                             AssetManager::Get().Startup();
                                             AssetManager::Get().GetAsset(native.filename().string());
                                             AssetManager::Get().Shutdown();
                                         });
                                 }});
        return documents;
    }

    std::vector<Reader> Readers()
    {
        std::vector<Reader> readers = Documents();
        const std::vector<Reader> others = {
            {"a script's source", "Content/Scripts/Gate.lua", Platform::FileKind::Text,
             [](const fs::path&)
             {
                 std::error_code error;
                 ScriptParser::ReadSource(".\\content\\scripts\\gate.lua", error);
                 return error.message();
             }},
            {"loadfile", "Content/Scripts/Gate.lua", Platform::FileKind::Text,
             [](const fs::path& file) { return LuaError("return select(2, loadfile(file))", file); }},
            {"dofile", "Content/Scripts/Gate.lua", Platform::FileKind::Text,
             [](const fs::path& file) { return LuaError("dofile(file)", file); }},
            {"require", "Content/Scripts/Gate.lua", Platform::FileKind::Text,
             [](const fs::path& file) { return LuaError("package.path = searched; require('Gate')", file); }},
            {"config.cfg", "Content/config.cfg", Platform::FileKind::Text,
             [](const fs::path&)
             {
                 return Logged(
                     []
                     {
                         CommandLine console;
                         console.RunFile("config.cfg");
                     });
             }},
            {"the palette", "Content/palette.pal", Platform::FileKind::Palette,
             [](const fs::path& file)
             {
                 return Logged(
                     [&file]
                     {
                         Palette palette;
                         Palette::Load(palette, file);
                     });
             },
             true},
            {"a texture's image", "Content/Textures/Crate.png", Platform::FileKind::Image,
             [](const fs::path&)
             {
                 return Logged(
                     []
                     {
                         TextureLoader textures;
                         textures.Load(
                             "crate.json",
                             nlohmann::json::parse(
                                 R"({"Type":"Texture","Data":{"tex":{"Data":"Content/Textures/Crate.png"}}})"),
                             nullptr);
                     });
             }},
            {"a sound", "Content/RawAssets/SFX/click.ogg", Platform::FileKind::Sound,
             [](const fs::path& file)
             {
                 std::string error;
                 AudioBackend::DecodeFile(file.string(), error);
                 return error;
             }},
            {"a stream", "Content/RawAssets/Music/ashen_theme.ogg", Platform::FileKind::Sound,
             [](const fs::path& file)
             {
                 std::string error;
                 AudioBackend::StreamDecoder::Open(file.string(), error);
                 return error;
             }},
            {"the font", "Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf", Platform::FileKind::Font,
             [](const fs::path& file)
             {
                 std::error_code error;
                 GlyphAtlas::ReadFontFile(file, error);
                 return error.message();
             }},
        };
        readers.insert(readers.end(), others.begin(), others.end());
        return readers;
    }

} // namespace FileReadTestsLocal

using namespace FileReadTestsLocal;

// Every file the programs read whole is read by one rule: only a regular file of a sane size for
// its kind. A folder, a link in a loop or to nothing, a FIFO, a device, a link into a folder that is
// not there and a file past its kind's most are each named with the reason, at once (a FIFO is not
// waited on, a device not read for ever), and left where they are.
TEST(FileRead, EveryReaderNamesWhatIsNoRegularFileOfASaneSizeAndLeavesIt)
{
    for (const Reader& reader : Readers())
        for (const NotAFile what : TestSupport::EveryNotAFile)
        {
            if (what == NotAFile::DanglingLink && reader.makesAMissingFile)
                continue; // a first run: the file is made where the link leads
            SCOPED_TRACE(std::string(reader.name) + ", " + TestSupport::Describe(what));
            const TestSupport::ScopedUserFolders folders;
            const AssetTests::ContentFixture content;
            const fs::path file = content.Root() / reader.file;
            TestSupport::PutInPlace(what, file, Platform::MostBytes(reader.kind));

            std::string said;
            {
                const TestSupport::ReadGuard guard({file});
                try
                {
                    said = reader.read(file);
                }
                catch (const std::exception& e)
                {
                    said = std::string("threw ") + e.what();
                }
            }
            EXPECT_NE(said.find(TestSupport::ReasonOf(what)), std::string::npos) << said;
            if (what == NotAFile::LinkToDevZero && said.find("; a link to") != std::string::npos)
            {
                EXPECT_NE(said.find("; a link to /dev/zero"), std::string::npos) << said;
            }
            TestSupport::ExpectStillInPlace(what, file, Platform::MostBytes(reader.kind));
        }
}

// The start-up scan names each entry of Content that is no file it can index, once, with the
// reason, and a load of it by its name says why there is no such file; a repeated scan is quiet.
// Where each document lives: the shipped Content's folders.
TEST(FileRead, TheContentScanNamesWhatIsNoFileOnceAndTheLoadSaysWhy)
{
    for (const Reader& document : Documents())
        for (const NotAFile what : TestSupport::EveryNotAFile)
        {
            SCOPED_TRACE(std::string(document.name) + ", " + TestSupport::Describe(what));
            const TestSupport::ScopedUserFolders folders;
            AssetTests::ContentFixture content;
            const fs::path file = content.Root() / document.file;
            TestSupport::PutInPlace(what, file, Platform::MostBytes(document.kind));
            const std::string shown = Platform::ToLowerAscii(file.filename().string());

            const TestSupport::ReadGuard guard({file});
            const TestSupport::LogCapture log;
            content.StartAssets();
            AssetDatabase::Get().ScanDirectory(".\\Content");
            AssetDatabase::Get().ScanDirectory(".\\EditorAssets");
            std::vector<std::string> named;
            for (const std::string& line : log.ProblemsHolding("cannot be read (" + TestSupport::ReasonOf(what)))
                if (Platform::ToLowerAscii(line).find(shown + " cannot be read") != std::string::npos &&
                    line.find("it is passed over") != std::string::npos)
                    named.push_back(line);
            EXPECT_EQ(named.size(), 1u) << ::testing::PrintToString(log.Texts());

            const TestSupport::LogCapture load;
            EXPECT_EQ(AssetManager::Get().GetAsset(file.filename().string()), nullptr);
            // A regular file is indexed all the same, with its fault, as one of mode 000 is: the scan's
            // line is its word. What is no file has no entry, and its name finds why.
            if (what != NotAFile::TooLarge)
            {
                EXPECT_EQ(load.ProblemsHolding(TestSupport::ReasonOf(what)).size(), 1u)
                    << ::testing::PrintToString(load.Texts());
            }
        }
}
