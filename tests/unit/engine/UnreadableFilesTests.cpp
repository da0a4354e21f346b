#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "assets/AssetDatabase.h"
#include "assets/AssetManager.h"
#include "debug/ImGuiSettingsFile.h"
#include "editor/EditorHost.h"
#include "editor/EditorPreferences.h"
#include "editor/ShapeWindow.h"
#include "engine/Save.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/FileRead.h"
#include "support/HeadlessImGui.h"
#include "support/NotAFile.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace fs = std::filesystem;
using TestSupport::NotAFile;

namespace UnreadableFilesTestsLocal
{
    const std::string ShapeKey = ".\\content\\shapes\\wedge.json";

    // One run's worth of the programs' state around the file under test.
    struct Session
    {
        TestSupport::ScopedUserFolders folders;
        AssetTests::ContentFixture content;
        std::optional<TestSupport::HeadlessImGui> gui;
        std::optional<ImGuiSettingsFile> layout;
        EDITOR::EditorPreferences preferences;

        Session()
        {
            Save::ResetForTests();
            content.Write("Content/Shapes/Wedge.json", R"({"Type":"ShapeData","Data":{}})");
        }
        ~Session() { Save::ResetForTests(); }
    };

    // A file the programs read and write back: where it is, what the user's copy holds, the start
    // that reads it (true when it took what the file holds), and the work that writes it and ends.
    struct Owner
    {
        const char* name;
        std::function<fs::path(Session&)> file;
        std::string kept;
        std::function<bool(Session&)> start;
        std::function<void(Session&)> writeAndEnd;
        std::string written; // what the file holds once written
        // Of what kind the programs read it, and whether it is content: a link to nothing in its place
        // is then no file the index can hold, where for the others it is a first run.
        Platform::FileKind kind = Platform::FileKind::Document;
        bool content = false;
        // What a first run's write makes the file hold; empty for a file that a first run does not write.
        std::string made;
    };

    std::vector<Owner> Owners()
    {
        const auto visits = [](bool global)
        {
            return Owner{global ? "roaming save.json" : "local save.json",
                         [global](Session& run)
                         { return (global ? run.folders.Roaming() : run.folders.Local()) / "save.json"; },
                         R"({"mine":"kept","visits":41})",
                         [global](Session&)
                         {
                             Save::LoadFiles();
                             return Save::GetInt("visits", 0, global) == 41;
                         },
                         [global](Session&)
                         {
                             Save::SetInt("visits", Save::GetInt("visits", 0, global) + 1, global);
                             Save::SaveFiles();
                         },
                         R"("visits":42)",
                         Platform::FileKind::Document,
                         false,
                         R"("visits":1)"};
        };
        return {
            visits(false),
            visits(true),
            {"Database.json", [](Session& run) { return run.content.DatabaseFile(); },
             R"({".\\content\\shapes\\wedge.json":{"Dependencies":null,"Global":true,"Shorthand":"wedge.json","Type":"ShapeData"}})",
             [](Session& run)
             {
                 run.content.StartAssets();
                 return AssetDatabase::Get().IsGlobal(ShapeKey);
             },
             [](Session&)
             {
                 AssetDatabase::Get().ScanDirectory(".\\Content");
                 AssetManager::Get().Shutdown();
             },
             "wedge.json", Platform::FileKind::Document, false, "wedge.json"},
            {"the editor's preferences",
             [](Session& run) { return run.content.Root() / "EditorAssets" / "Preferences.json"; },
             R"({"Data":{"Theme":{"Data":"Dark"}},"Type":"EditorPreferences"})",
             [](Session& run)
             {
                 run.content.StartAssets();
                 return EDITOR::EditorHost::LoadPreferences(run.preferences) &&
                        run.preferences.Theme == EDITOR::EditorPreferences::Dark;
             },
             [](Session& run) { run.preferences.AddOpenAsset("Thing.json"); }, "Thing.json",
             Platform::FileKind::Document, true, "Thing.json"},
            {"the layout (imgui.ini)", [](Session& run) { return run.content.Root() / "imgui.ini"; },
             "[Window][Kept]\nPos=60,60\nSize=400,300\nCollapsed=0\n\n",
             [](Session& run)
             {
                 run.gui.emplace();
                 run.layout.emplace("imgui.ini");
                 run.layout->Load();
                 return ImGui::FindWindowSettings(ImHashStr("Kept")) != nullptr;
             },
             [](Session& run)
             {
                 run.gui->Frame(
                     []
                     {
                         ImGui::Begin("Moved");
                         ImGui::End();
                     });
                 run.layout->SaveAtEnd();
             },
             "[Window][Moved]", Platform::FileKind::Text, false, "[Window][Moved]"},
            {"a shape saved by the editor",
             [](Session& run) { return run.content.Root() / "Content" / "Shapes" / "Wedge.json"; },
             R"({"Type":"ShapeData","Data":{"mag":{"Data":2.0}}})",
             [](Session& run)
             {
                 run.content.StartAssets();
                 return AssetManager::Get().GetAsset(ShapeKey) != nullptr;
             },
             [](Session&)
             {
                 EDITOR::ShapeWindow window(ShapeKey);
                 window.MarkDirty();
                 window.Save();
             },
             "\"verticies\"", Platform::FileKind::Document, true, ""},
        };
    }



} // namespace UnreadableFilesTestsLocal

using namespace UnreadableFilesTestsLocal;

// Only a file that does not exist is a first run. One that exists and cannot be read (of mode 000, or
// no regular file of a sane size: a folder, a FIFO, a device, a link in a loop or into a folder that is
// not there, a file past its kind's most) is named once at the start with its reason, and the run
// writes nothing over it.
TEST(UnreadableFiles, AFileThatCannotBeReadIsNamedOnceWithItsReasonAndNeverWrittenOver)
{
    // Of mode 000, or what NotAFile names (but a link to nothing: see below).
    std::vector<std::optional<NotAFile>> damages = {std::nullopt};
    for (const NotAFile what : TestSupport::EveryNotAFile)
        if (what != NotAFile::DanglingLink)
            damages.push_back(what);
    for (const Owner& owner : Owners())
        for (const std::optional<NotAFile>& damage : damages)
        {
            SCOPED_TRACE(std::string(owner.name) + ", " + (damage ? TestSupport::Describe(*damage) : "of mode 000"));
            Session run;
            const fs::path file = owner.file(run);
            const std::uintmax_t most = Platform::MostBytes(owner.kind);
            if (damage)
                TestSupport::PutInPlace(*damage, file, most);
            else
            {
                fs::create_directories(file.parent_path());
                fs::remove(file);
                TestSupport::WriteFile(file, owner.kept);
                fs::permissions(file, fs::perms::none);
            }
            const std::string reason = "(" + (damage ? TestSupport::ReasonOf(*damage) : "Permission denied");

            {
                // As an ordinary user: root would read the file whatever its permissions.
                const TestSupport::OrdinaryFileAccess ordinary;
                ASSERT_TRUE(ordinary.Holds());
                const TestSupport::ReadGuard guard({file});
                TestSupport::LogCapture atStart;
                EXPECT_FALSE(owner.start(run));
                EXPECT_EQ(atStart.ProblemsNaming(file, reason).size(), 1u)
                    << ::testing::PrintToString(atStart.Texts());
                owner.writeAndEnd(run);
            }

            if (damage)
                TestSupport::ExpectStillInPlace(*damage, file, most);
            else
            {
                EXPECT_EQ(fs::status(file).permissions(), fs::perms::none);
                fs::permissions(file, fs::perms::owner_read);
                EXPECT_EQ(TestSupport::ReadFile(file), owner.kept);
            }
            EXPECT_EQ(TestSupport::NamesBeside(file), std::vector<std::string>{});
        }
}

// A link to nothing names the file a write makes (a first run kept in a synced folder): nothing is
// said of it, and the file is made where the link leads, the link staying. In Content it is no file
// the index can hold, and the scan names it (the editor's preferences are made there all the same).
TEST(UnreadableFiles, ALinkToNothingIsAFirstRunWrittenWhereItLeads)
{
    for (const Owner& owner : Owners())
    {
        SCOPED_TRACE(owner.name);
        Session run;
        const fs::path file = owner.file(run);
        TestSupport::PutInPlace(NotAFile::DanglingLink, file, 0);
        const fs::path target = TestSupport::LinkTarget(NotAFile::DanglingLink, file);

        TestSupport::LogCapture log;
        EXPECT_FALSE(owner.start(run));
        owner.writeAndEnd(run);

        ASSERT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), target);
        // Content is scanned, and a link to nothing there is no file to index.
        const std::vector<std::string> said = log.ProblemsNaming(file);
        const std::string scanned =
            "cannot be read (No such file or directory; a link to " + target.string() + "): it is passed over";
        EXPECT_EQ(log.ProblemsNaming(file, scanned).size(), owner.content ? 1u : 0u) << ::testing::PrintToString(said);
        if (owner.made.empty())
            continue; // a shape's window, which has no shape to save
        EXPECT_EQ(said.size(), owner.content ? 1u : 0u) << ::testing::PrintToString(said);
        ASSERT_TRUE(fs::is_regular_file(target));
        const std::string now = TestSupport::ReadFile(target);
        EXPECT_NE(now.find(owner.made), std::string::npos) << now;
        EXPECT_EQ(TestSupport::NamesBeside(file), std::vector<std::string>{});
    }
}

// A write that cannot make its temporary (a folder of that name in the way) names the temporary, and
// leaves both it and the file as they were.
TEST(UnreadableFiles, AWriteThatFailsAtItsTemporaryNamesTheTemporary)
{
    for (const Owner& owner : Owners())
    {
        SCOPED_TRACE(owner.name);
        Session run;
        const fs::path file = owner.file(run);
        TestSupport::WriteFile(file, owner.kept);
        fs::path temporary = file;
        temporary += ".tmp" + std::to_string(::getpid());
        TestSupport::WriteFile(temporary / "inside.txt", "kept");

        TestSupport::LogCapture log;
        EXPECT_TRUE(owner.start(run));
        owner.writeAndEnd(run);

        // Each write that tried (the index writes at its start too), by the path its owner writes to.
        EXPECT_FALSE(log.ProblemsNaming(temporary, "Is a directory (the temporary ").empty())
            << ::testing::PrintToString(log.Texts());
        EXPECT_EQ(TestSupport::FileNames(temporary), std::vector<std::string>{"inside.txt"});
        EXPECT_EQ(TestSupport::ReadFile(file), owner.kept);
    }
}

// A file the user replaced by a symbolic link (a save kept in a synced folder) is read through the
// link and written through it: the file it leads to is replaced, the link stays.
TEST(UnreadableFiles, AFileTheUserLinkedIsWrittenThroughItsLinksAndTheLinksStay)
{
    for (const Owner& owner : Owners())
        for (const bool twoLinks : {false, true})
        {
            SCOPED_TRACE(std::string(owner.name) + (twoLinks ? ", a link to a link" : ", a link"));
            Session run;
            const TestSupport::TempDir synced;
            const fs::path file = owner.file(run);
            fs::create_directories(file.parent_path());
            fs::remove(file);
            const fs::path real = synced.Path() / "real";
            TestSupport::WriteFile(real, owner.kept);
            if (twoLinks)
            {
                // The second link names its file from its own folder.
                fs::create_symlink("real", synced.Path() / "hop");
                fs::create_symlink(synced.Path() / "hop", file);
            }
            else
                fs::create_symlink(real, file);

            TestSupport::LogCapture log;
            EXPECT_TRUE(owner.start(run));
            owner.writeAndEnd(run);

            EXPECT_EQ(log.ProblemsNaming(file), std::vector<std::string>{});
            ASSERT_TRUE(fs::is_symlink(file));
            EXPECT_EQ(fs::read_symlink(file), twoLinks ? synced.Path() / "hop" : real);
            if (twoLinks)
            {
                EXPECT_EQ(fs::read_symlink(synced.Path() / "hop"), "real");
            }
            const std::string now = TestSupport::ReadFile(real);
            EXPECT_NE(now.find(owner.written), std::string::npos) << now;
            const std::vector<std::string> links =
                twoLinks ? std::vector<std::string>{"hop", "real"} : std::vector<std::string>{"real"};
            EXPECT_EQ(TestSupport::FileNames(synced.Path()), links);
            EXPECT_EQ(TestSupport::NamesBeside(file), std::vector<std::string>{});
        }
}
