#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrowserContent.h"
#include "editor/OpenAsset.h"

namespace fs = std::filesystem;
using namespace EDITOR;
using EditorTests::BrowserContent;
using Paths = std::vector<std::string>;

namespace
{
    // Records what would be started instead of starting it.
    class LaunchRecorder
    {
    public:
        LaunchRecorder()
        {
            SetProgramLauncher(
                [this](const Paths& arguments)
                {
                    launched.push_back(arguments);
                    return 0;
                });
        }
        ~LaunchRecorder() { SetProgramLauncher(nullptr); }
        std::vector<Paths> launched;
    };

    std::string Absolute(const char* relative)
    {
        return fs::absolute(relative).string();
    }
} // namespace

TEST(OpenAssetScripts, OnlyExactLuaExtensionsGoToTheCodeEditorAsOneArgument)
{
    BrowserContent content;
    content.Write("Content/Scripts/Loud.LUA", "");
    content.Write("Content/Scripts/a b;$(touch x)&.lua", "");
    TestSupport::ScopedEnvironment visual("VISUAL", "code --wait");
    LaunchRecorder recorder;

    OpenAsset(".\\Content\\Scripts\\Gate.lua", false);
    OpenAsset(".\\Content\\Scripts\\Loud.LUA", false);
    OpenAsset(".\\Content\\Notes\\LICENSE", false);
    OpenAsset(".\\Content\\Scripts\\a b;$(touch x)&.lua", true);
    OpenAsset(".\\Content\\..\\Outside.lua", false);

    EXPECT_EQ(recorder.launched, (std::vector<Paths>{
                                     {"code", "--wait", Absolute("Content/Scripts/Gate.lua")},
                                     {"code", "--wait", Absolute("Content/Scripts/a b;$(touch x)&.lua")},
                                 }));
}

TEST(OpenAssetScripts, TheEditorComesFromVisualThenEditor)
{
    const struct
    {
        const char* visual;
        const char* editor;
        Paths command;
    } cases[] = {
        {"gvim -f", "nano", {"gvim", "-f"}},
        {nullptr, "  kate  -n ", {"kate", "-n"}},
        {"", "nano", {"nano"}},
        {nullptr, nullptr, {}},
    };
    for (const auto& c : cases)
    {
        TestSupport::ScopedEnvironment visual("VISUAL", c.visual);
        TestSupport::ScopedEnvironment editor("EDITOR", c.editor);
        EXPECT_EQ(CodeEditorCommand(), c.command) << (c.visual ? c.visual : "(unset)");
    }

    BrowserContent content;
    TestSupport::ScopedEnvironment visual("VISUAL", nullptr);
    TestSupport::ScopedEnvironment editor("EDITOR", nullptr);
    LaunchRecorder recorder;
    TestSupport::LogCapture log;
    OpenAsset(".\\Content\\Scripts\\Gate.lua", false);
    EXPECT_TRUE(recorder.launched.empty());
    EXPECT_TRUE(EditorTests::Logged(log, "set VISUAL or EDITOR"));
}

TEST(OpenAssetScripts, TheProgramReceivesThePathUntouchedByAnyShell)
{
    BrowserContent content;
    const std::string name = "it's $(touch pwned) `id` ; x | y.lua";
    content.Write("Content/Scripts/" + name, "");
    content.Write("record.sh",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
    fs::permissions(content.Root() / "record.sh", fs::perms::owner_all);
    TestSupport::ScopedEnvironment visual("VISUAL", (content.Root() / "record.sh").c_str());

    OpenAsset(".\\Content\\Scripts\\" + name, false); // waits for the program

    EXPECT_EQ(TestSupport::ReadFile(content.Root() / "args.txt"), Absolute(("Content/Scripts/" + name).c_str()) + "\n");
    EXPECT_FALSE(fs::exists(content.Root() / "pwned"));
}
