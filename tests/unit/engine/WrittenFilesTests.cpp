#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <imgui.h>

#include "assets/AssetDatabase.h"
#include "debug/ImGuiSettingsFile.h"
#include "editor/EditorHost.h"
#include "editor/EditorPreferences.h"
#include "engine/LogSystem.h"
#include "engine/Save.h"
#include "engine/platform/ContentPath.h"
#include "graphics/render/Palette.h"
#include "graphics/text/GlyphAtlas.h"
#include "graphics/text/TextSystem.h"
#include "support/HeadlessImGui.h"
#include "support/NotAFile.h"
#include "support/OwnLog.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace fs = std::filesystem;

namespace WrittenFilesTestsLocal
{
    // What stands where the file is when the program comes to write it: put there while the program
    // runs (a user's mishap, a synced folder, another program), after its start read what was there.
    enum class There
    {
        Regular,
        LinkToFile, // a link to a file in another folder (a synced one)
        DanglingLink,
        Fifo,
        Folder,
        Unreadable, // a file of mode 000, written by an ordinary user
    };
    constexpr There Everything[] = {There::Regular, There::LinkToFile, There::DanglingLink,
                                    There::Fifo,    There::Folder,     There::Unreadable};

    const char* Describe(There there)
    {
        switch (there)
        {
        case There::Regular:
            return "a regular file";
        case There::LinkToFile:
            return "a link to a file";
        case There::DanglingLink:
            return "a link to nothing";
        case There::Fifo:
            return "a FIFO";
        case There::Folder:
            return "a folder";
        case There::Unreadable:
            return "a file of mode 000";
        }
        return "?";
    }


    // One run's worth of the programs' state around the file under test; the working folder is the
    // install folder, where the game writes its glyph atlas and its layout.
    struct Session
    {
        TestSupport::OwnLog log;
        TestSupport::ScopedUserFolders folders;
        AssetTests::ContentFixture content;
        std::optional<TestSupport::HeadlessImGui> gui;
        std::optional<ImGuiSettingsFile> layout;
        EDITOR::EditorPreferences preferences;
        Palette palette;
        int round = 0;

        Session()
        {
            Save::ResetForTests();
            content.Write("Content/Shapes/Wedge.json", R"({"Type":"ShapeData","Data":{}})");
        }
        ~Session() { Save::ResetForTests(); }
    };

    const GlyphAtlas& ShippedAtlas()
    {
        static const GlyphAtlas atlas = []
        {
            GlyphAtlas baked;
            baked.Bake(GlyphAtlas::ReadFontFile(fs::path(MARROWFEN_SOURCE_DIR) /
                                                "Content/RawAssets/fonts/PellamFuture/Pellam Future.ttf"));
            return baked;
        }();
        return atlas;
    }

    // A file the programs write, and how a run comes to write it.
    struct Writer
    {
        const char* name;
        std::function<fs::path(Session&)> file;
        // What the user's file held, for the kinds of `There` that hold something.
        std::string kept;
        // The run up to the write (its start reads the file, which is not there yet: a first run).
        std::function<void(Session&)> start;
        // The program writes the file: with something changed (each time anew), or with nothing changed.
        std::function<void(Session&, bool changed)> write;
        // Whether the text is what the last write with a change wrote.
        std::function<bool(const Session&, const std::string&)> written;
        // The log, written line by line: into the file itself, each run's afresh, not by a temporary.
        bool inPlace = false;
        // A file written at the user's word (a save): it is written whether or not it changed.
        bool atTheUsersWord = false;
    };

    bool Holds(const std::string& text, const std::string& part)
    {
        return text.find(part) != std::string::npos;
    }

    std::vector<Writer> Writers()
    {
        const auto visits = [](bool global)
        {
            return Writer{global ? "roaming save.json" : "local save.json",
                          [global](Session& run)
                          { return (global ? run.folders.Roaming() : run.folders.Local()) / "save.json"; },
                          R"({"mine":"kept"})",
                          [](Session&) { Save::LoadFiles(); },
                          [global](Session& run, bool changed)
                          {
                              if (changed)
                                  Save::SetInt("mark", ++run.round, global);
                              Save::SaveFiles();
                          },
                          [](const Session& run, const std::string& text)
                          { return Holds(text, "\"mark\":" + std::to_string(run.round)); }};
        };
        return {
            {"fontAtlas.png", [](Session& run) { return run.content.Root() / TextSystem::AtlasImagePath; },
             "an older picture", [](Session&) {},
             [](Session&, bool) { ShippedAtlas().WritePng(TextSystem::AtlasImagePath); },
             [](const Session&, const std::string& text)
             { return text.size() > 1000 && text.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }},
            {"Log.txt", [](Session& run) { return run.folders.Roaming() / "Log.txt"; }, "an older run's line\n",
             [](Session&) {},
             [](Session& run, bool)
             {
                 LogSystem::Get().Startup();
                 LogMessage("the line of run %d", ++run.round);
                 LogSystem::Get().Shutdown();
             },
             [](const Session& run, const std::string& text)
             { return Holds(text, "the line of run " + std::to_string(run.round) + "\n"); },
             true},
            visits(false),
            visits(true),
            {"Database.json", [](Session& run) { return run.content.DatabaseFile(); }, "{}",
             [](Session& run) { run.content.StartAssets(); },
             [](Session& run, bool changed)
             {
                 // A scan writes the index: at the start, and at a refresh of the content browser.
                 if (changed)
                     run.content.Write("Content/Shapes/Round" + std::to_string(++run.round) + ".json",
                                       R"({"Type":"ShapeData","Data":{}})");
                 AssetDatabase::Get().ScanDirectory(".\\Content");
             },
             [](const Session& run, const std::string& text)
             { return Holds(text, "round" + std::to_string(run.round) + ".json") && Holds(text, "wedge.json"); }},
            {"the editor's preferences",
             [](Session& run) { return run.content.Root() / "EditorAssets" / "Preferences.json"; },
             R"({"Data":{"Theme":{"Data":"Dark"}},"Type":"EditorPreferences"})",
             [](Session& run)
             {
                 run.content.StartAssets();
                 EDITOR::EditorHost::LoadPreferences(run.preferences);
             },
             [](Session& run, bool changed)
             { run.preferences.AddOpenAsset("Thing" + std::to_string(changed ? ++run.round : run.round) + ".json"); },
             [](const Session& run, const std::string& text)
             { return Holds(text, "Thing" + std::to_string(run.round) + ".json"); }},
            {"the layout (imgui.ini)", [](Session& run) { return run.content.Root() / "imgui.ini"; },
             "[Window][Kept]\nPos=60,60\nSize=400,300\nCollapsed=0\n\n",
             [](Session& run)
             {
                 run.gui.emplace();
                 run.layout.emplace("imgui.ini");
                 run.layout->Load();
             },
             [](Session& run, bool changed)
             {
                 if (changed)
                 {
                     const std::string name = "Moved" + std::to_string(++run.round);
                     run.gui->Frame(
                         [&]
                         {
                             ImGui::Begin(name.c_str());
                             ImGui::End();
                         });
                 }
                 run.layout->SaveAtEnd();
             },
             [](const Session& run, const std::string& text)
             { return Holds(text, "[Window][Moved" + std::to_string(run.round) + "]"); }},
            {"the palette", [](Session& run) { return run.content.Root() / "Content" / "palette.pal"; },
             "an older palette", [](Session&) {},
             [](Session& run, bool)
             {
                 run.palette.lightExp = static_cast<float>(++run.round);
                 Palette::Save(run.palette, run.content.Root() / "Content" / "palette.pal");
             },
             [](const Session& run, const std::string& text)
             {
                 float lightExp = 0.0f;
                 if (text.size() == 52)
                     std::memcpy(&lightExp, text.data() + 4 + 36, 4);
                 return lightExp == static_cast<float>(run.round);
             },
             false, true},
        };
        // Not in the table: the editor's recovery copies, each a new file in a folder made for its
        // ending, where nothing can stand before it; and the content files that the script refresh and
        // a moved file's references rewrite, each written by the same rule within the step that has just
        // read it whole.
    }



    struct Identity
    {
        ino_t inode = 0;
        timespec changed{};
        bool operator==(const Identity& other) const
        {
            return inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
                   changed.tv_nsec == other.changed.tv_nsec;
        }
    };

    // The file (through links) as the file system knows it: which one it is, and when it was last written.
    Identity IdentityOf(const fs::path& file)
    {
        struct stat info = {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
        return {info.st_ino, info.st_mtim};
    }

    // Each writer, with each kind of thing in its file's place.
    void WriteWithEachInPlace()
    {
        for (const Writer& writer : Writers())
            for (const There there : Everything)
            {
                SCOPED_TRACE(std::string(writer.name) + ", " + Describe(there));
                Session run;
                const fs::path file = writer.file(run);
                writer.start(run);

                const TestSupport::TempDir synced;
                const fs::path real = synced.Path() / "real";
                const fs::path dangling = synced.Path() / "made";
                fs::create_directories(file.parent_path());
                fs::remove_all(file);
                switch (there)
                {
                case There::Regular:
                case There::Unreadable:
                    TestSupport::WriteFile(file, writer.kept);
                    break;
                case There::LinkToFile:
                    TestSupport::WriteFile(real, writer.kept);
                    fs::create_symlink(real, file);
                    break;
                case There::DanglingLink:
                    fs::create_symlink(dangling, file);
                    break;
                case There::Fifo:
                    TestSupport::PutInPlace(TestSupport::NotAFile::Fifo, file, 0);
                    break;
                case There::Folder:
                    TestSupport::PutInPlace(TestSupport::NotAFile::Folder, file, 0);
                    break;
                }
                // The file a write through the links replaces.
                const fs::path target = there == There::LinkToFile     ? real
                                        : there == There::DanglingLink ? dangling
                                                                       : file;
                const std::optional<Identity> before = there == There::Regular || there == There::LinkToFile
                                                           ? std::optional(IdentityOf(target))
                                                           : std::nullopt;

                TestSupport::LogCapture log;
                std::uintmax_t intoTheFifo = 0;
                if (there == There::Unreadable)
                {
                    fs::permissions(file, fs::perms::none);
                    // As an ordinary user: root would open the file whatever its permissions.
                    const TestSupport::OrdinaryFileAccess ordinary;
                    ASSERT_TRUE(ordinary.Holds());
                    writer.write(run, true);
                }
                else if (there == There::Fifo)
                {
                    // A write that opened the FIFO finds a reader and returns, rather than hang the test.
                    TestSupport::FifoReader reader({file});
                    writer.write(run, true);
                    intoTheFifo = reader.Taken();
                }
                else
                    writer.write(run, true);

                const std::vector<std::string> named = log.ProblemsNaming(file);
                switch (there)
                {
                case There::Fifo:
                case There::Folder:
                case There::Unreadable:
                {
                    const std::string reason = there == There::Fifo     ? "Is a FIFO, not a regular file"
                                               : there == There::Folder ? "Is a directory"
                                                                        : "Permission denied";
                    EXPECT_EQ(log.ProblemsNaming(file, reason).size(), 1u) << ::testing::PrintToString(log.Texts());
                    if (there == There::Unreadable)
                    {
                        EXPECT_EQ(fs::status(file).permissions(), fs::perms::none);
                        fs::permissions(file, fs::perms::owner_read);
                        EXPECT_EQ(TestSupport::ReadFile(file), writer.kept);
                    }
                    else
                        TestSupport::ExpectStillInPlace(there == There::Fifo ? TestSupport::NotAFile::Fifo
                                                                             : TestSupport::NotAFile::Folder,
                                                        file, 0);
                    EXPECT_EQ(intoTheFifo, 0u);
                    break;
                }
                case There::Regular:
                case There::LinkToFile:
                case There::DanglingLink:
                {
                    EXPECT_EQ(named, std::vector<std::string>{});
                    if (there == There::Regular)
                    {
                        EXPECT_FALSE(fs::is_symlink(file));
                    }
                    else
                    {
                        ASSERT_TRUE(fs::is_symlink(file));
                        EXPECT_EQ(fs::read_symlink(file), target);
                    }
                    ASSERT_TRUE(fs::is_regular_file(target));
                    EXPECT_TRUE(writer.written(run, TestSupport::ReadFile(target))) << TestSupport::ReadFile(target);
                    // Replaced by a new file, unless it is the log.
                    if (before)
                    {
                        EXPECT_EQ(IdentityOf(target).inode == before->inode, writer.inPlace);
                    }
                    EXPECT_EQ(TestSupport::NamesBeside(file), std::vector<std::string>{});
                    EXPECT_EQ(TestSupport::NamesBeside(target), std::vector<std::string>{});
                    // Written again with nothing changed, a file the program writes by itself is left as it is.
                    if (!writer.inPlace && !writer.atTheUsersWord)
                    {
                        const Identity once = IdentityOf(target);
                        writer.write(run, false);
                        EXPECT_EQ(IdentityOf(target), once);
                        EXPECT_TRUE(writer.written(run, TestSupport::ReadFile(target)));
                    }
                    break;
                }
                }
            }
    }
} // namespace WrittenFilesTestsLocal

// Every file the game and the editor write, whatever stands in its place when the write comes: a FIFO
// is never opened to be written (no write waits for a reader, nor goes into the pipe), a folder or a
// file that does not read is never written over, and each of these is named with its reason. A link
// is written through to the file it leads to, and stays. A file is replaced by a temporary beside it and
// a rename, never written in place (the log alone is written line by line, into its file); one that a
// program writes by itself is written only when what it holds changed.
TEST(WrittenFiles, EveryFileTheProgramsWriteGoesByTheOneWriteRule)
{
    WrittenFilesTestsLocal::WriteWithEachInPlace();
}
