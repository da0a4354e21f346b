#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
#include "support/HeadlessImGui.h"
#include "support/TestSupport.h"
#include "unit/assets/ContentFixture.h"

namespace fs = std::filesystem;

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
        // A folder in its place is a folder of content to the index; only the save meets it.
        bool folderIsContent = false;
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
                         R"("visits":42)"};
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
             "wedge.json"},
            {"the editor's preferences",
             [](Session& run) { return run.content.Root() / "EditorAssets" / "Preferences.json"; },
             R"({"Data":{"Theme":{"Data":"Dark"}},"Type":"EditorPreferences"})",
             [](Session& run)
             {
                 run.content.StartAssets();
                 return EDITOR::EditorHost::LoadPreferences(run.preferences) &&
                        run.preferences.Theme == EDITOR::EditorPreferences::Dark;
             },
             [](Session& run) { run.preferences.AddOpenAsset("Thing.json"); }, "Thing.json"},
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
             "[Window][Moved]"},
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
             "\"verticies\"", true},
        };
    }

    // The warnings and errors logged since the capture began that name the file (in any letter case)
    // and hold the text.
    std::vector<std::string> ProblemsNaming(const TestSupport::LogCapture& log, const fs::path& file,
                                            const std::string& text = "")
    {
        const std::string name = Platform::ToLowerAscii(file.filename().string());
        std::vector<std::string> found;
        for (const std::string& line : log.ProblemsHolding(text))
            if (Platform::ToLowerAscii(line).find(name) != std::string::npos)
                found.push_back(line);
        return found;
    }

    // What a write or a move left beside a file: "<name>.tmp<process id>", "<name>.bad".
    std::vector<std::string> Beside(const fs::path& file)
    {
        std::vector<std::string> left;
        const std::string prefix = file.filename().string() + ".";
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with(prefix))
                left.push_back(entry.path().filename().string());
        return left;
    }

} // namespace UnreadableFilesTestsLocal

using namespace UnreadableFilesTestsLocal;

// Only a file that does not exist is a first run. One that exists and cannot be read is named once
// at the start with the system's reason, and the run writes nothing over it.
TEST(UnreadableFiles, AFileThatCannotBeReadIsNamedOnceWithItsReasonAndNeverWrittenOver)
{
    enum class Damage
    {
        NoPermission,
        AFolderInItsPlace
    };
    for (const Owner& owner : Owners())
        for (const Damage damage : {Damage::NoPermission, Damage::AFolderInItsPlace})
        {
            const bool folder = damage == Damage::AFolderInItsPlace;
            SCOPED_TRACE(std::string(owner.name) + (folder ? ", a folder in its place" : ", of mode 000"));
            Session run;
            const fs::path file = owner.file(run);
            fs::create_directories(file.parent_path());
            fs::remove(file);
            if (folder)
                TestSupport::WriteFile(file / "inside.txt", owner.kept);
            else
            {
                TestSupport::WriteFile(file, owner.kept);
                fs::permissions(file, fs::perms::none);
            }
            const std::string reason = folder ? "(Is a directory)" : "(Permission denied)";

            {
                // As an ordinary user: root would read the file whatever its permissions.
                const TestSupport::OrdinaryFileAccess ordinary;
                ASSERT_TRUE(ordinary.Holds());
                TestSupport::LogCapture atStart;
                EXPECT_FALSE(owner.start(run));
                EXPECT_EQ(ProblemsNaming(atStart, file, reason).size(), folder && owner.folderIsContent ? 0u : 1u)
                    << ::testing::PrintToString(atStart.Texts());
                owner.writeAndEnd(run);
            }

            if (folder)
            {
                EXPECT_TRUE(fs::is_directory(file));
                EXPECT_EQ(TestSupport::FileNames(file), std::vector<std::string>{"inside.txt"});
                EXPECT_EQ(TestSupport::ReadFile(file / "inside.txt"), owner.kept);
            }
            else
            {
                EXPECT_EQ(fs::status(file).permissions(), fs::perms::none);
                fs::permissions(file, fs::perms::owner_read);
                EXPECT_EQ(TestSupport::ReadFile(file), owner.kept);
            }
            EXPECT_EQ(Beside(file), std::vector<std::string>{});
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

            EXPECT_EQ(ProblemsNaming(log, file), std::vector<std::string>{});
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
            EXPECT_EQ(Beside(file), std::vector<std::string>{});
        }
}
