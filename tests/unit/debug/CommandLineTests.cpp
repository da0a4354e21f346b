#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "debug/CommandLine.h"
#include "debug/ConsoleCommands.h"
#include "engine/LogSystem.h"

using Words = std::vector<std::string>;

TEST(CommandLineTokenize, TypedLinesDropEmptyWordsAndKeepTheirCase)
{
    struct Case
    {
        const char* input;
        Words words;
    };
    const std::vector<Case> cases = {
        {"", {""}},
        {"Kill", {"Kill"}}, // no space: the input unchanged
        {"fire Player onJump", {"fire", "Player", "onJump"}},
        {"set  Speed   Fast", {"set", "Speed", "Fast"}},
        {"  log A B ", {"log", "A", "B"}},
        {" ", {}},
    };
    CommandLine console;
    for (const Case& c : cases)
    {
        console.input = c.input;
        EXPECT_EQ(console.Tokenize(), c.words) << '"' << c.input << '"';
    }
}

// "log" writes its arguments each followed by one space, which shows how the line was split.
TEST_F(ConsoleTest, TypedAndFileLinesSplitDifferently)
{
    struct Case
    {
        const char* line;
        std::string typed; // what the typed line logs; "" for nothing
        std::string file;
    };
    const std::string usage =
        "[Warning]: \"log\" needs text, or \"var\" and a variable's name, for example \"log hello\"";
    const std::vector<Case> cases = {
        {"log Hello World", "[Message]: Hello World ", "[Message]: Hello World "},
        {"log a  b", "[Message]: a b ", "[Message]: a  b "},
        // A typed command in any letter case; a file's named exactly.
        {"LOG Hello World", "[Message]: Hello World ", ""},
        {"log Keep Case ", "[Message]: Keep Case ", "[Message]: Keep Case "},
        {"  log lead", "[Message]: lead ", ""},
        // No word after the command: it says what it needs.
        {"log", usage, usage},
    };
    for (const Case& c : cases)
    {
        NewlyLogged();
        Typed(c.line);
        const Words typed = NewlyLogged();
        // The log counts a repeated message instead of adding it: a line between keeps them apart.
        LogMessage("--");
        NewlyLogged();
        Line(c.line);
        const Words file = NewlyLogged();
        EXPECT_EQ(typed, !c.typed.empty() ? Words{c.typed} : Words{}) << "typed: " << c.line;
        EXPECT_EQ(file, !c.file.empty() ? Words{c.file} : Words{}) << "file: " << c.line;
    }
}

TEST_F(ConsoleTest, TypedLinesGoToTheHistoryAndUnknownOnesOnlyClearTheInput)
{
    Typed("set timescale 0.5");
    EXPECT_EQ(console->history, Words{"set timescale 0.5 "});
    EXPECT_EQ(console->input, "");
    EXPECT_EQ(console->historyPosition, 0);

    Typed("Kil");
    Typed("nonsense here");
    EXPECT_EQ(console->history.size(), 1u);
    EXPECT_EQ(console->input, "");

    // A file line never reaches the history.
    Line("log from a file");
    EXPECT_EQ(console->history.size(), 1u);
    // A line of a file or key that names no command clears what was being typed.
    console->input = "half typed";
    Line("nothing");
    EXPECT_EQ(console->input, "");
    console->input = "half typed";
    Line("");
    EXPECT_EQ(console->input, "half typed") << "an empty line does nothing";
}

// A typed line whose first word names no command in any letter case says so once, naming the word
// and the sixteen commands ("var" is reached only through "log"). Lines from files and keys stay
// silent, as a comment in "config.cfg" must, and name their commands exactly.
TEST_F(ConsoleTest, TypedLinesNamingNoCommandWarnOnceAndOtherLinesStaySilent)
{
    const auto warning = [](const std::string& word)
    {
        const std::string commands = "kill, load, switch, spawn, save, fire, run, reload, bind, bindcmd, bindsound, "
                                     "bindmusic, log, lua, set, play";
        char text[512];
        std::snprintf(text, sizeof text, ConsoleMessages::UnknownCommand, word.c_str(), commands.c_str());
        return Words{std::string("[Warning]: ") + text};
    };
    struct Case
    {
        const char* typed;
        Words logged;
    };
    const std::vector<Case> cases = {
        {"Kil", warning("Kil")},
        {"LOGS x", warning("LOGS")},
        {"  nonsense here %s", warning("nonsense")},
        {"var gravity", warning("var")},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
    {
        console->input = "previous";
        Typed(c.typed);
        EXPECT_EQ(NewlyLogged(), c.logged) << '"' << c.typed << '"';
        EXPECT_EQ(console->input, "") << '"' << c.typed << '"';
        // The log counts a repeated message instead of adding it: a line between keeps them apart.
        LogMessage("--");
        NewlyLogged();
    }
    EXPECT_EQ(warning("Kil").front(),
              "[Warning]: Unknown command \"Kil\". The commands are: kill, load, switch, spawn, save, fire, run, "
              "reload, bind, bindcmd, bindsound, bindmusic, log, lua, set, play (docs/guide.md shows each with an "
              "example).");
    EXPECT_TRUE(console->history.empty());

    for (const char* line : {"Log x", "# a comment", "nothing at all"})
    {
        Line(line);
        EXPECT_EQ(NewlyLogged(), Words{}) << line;
    }
}

TEST_F(ConsoleTest, AFailedTypedLineStaysInTheInputAndTheErrorIsLogged)
{
    Typed("play drum loud");
    EXPECT_EQ(console->input, "play drum loud");
    EXPECT_TRUE(console->history.empty());
    EXPECT_EQ(Logged(), Words{"[Error]: invalid stoi argument"});

    // The same from a file: logged, and the next line still runs.
    Line("play drum 1 x");
    Line("log after");
    EXPECT_EQ(NewlyLogged(), (Words{"[Error]: invalid stoi argument", "[Error]: invalid stof argument",
                                    "[Message]: after "}));
}

// A file that ran ends with the line "Run config.cfg", whatever its name; one that did not run says
// why, and nothing claims it ran.
TEST_F(ConsoleTest, ScriptFilesRunInOrderAndOnlyAFileThatRanReportsConfig)
{
    Write("Content/first.cfg", "log one\r\n\nnot a command\nrun second.cfg\nlog three");
    Write("Content/second.cfg", "log two\n");
    console->RunFile("first.cfg");
    EXPECT_EQ(Logged(), (Words{"[Message]: one ", "[Message]: two ", "[Message]: Run config.cfg",
                               "[Message]: three ", "[Message]: Run config.cfg"}));

    LogMessage("--");
    NewlyLogged();
    console->RunFile("missing.cfg");
    console->RunFile("../first.cfg");
    EXPECT_EQ(NewlyLogged(), (Words{"[Warning]: Cannot run \"missing.cfg\": No such file or directory.",
                                    "[Warning]: Cannot run \"../first.cfg\": scripts are read from Content only."}));
}

TEST_F(ConsoleTest, ScriptsThatRunThemselvesStopEightDeep)
{
    Write("Content/nest.cfg", "set Depth (Globals.Depth)and(Globals.Depth+1)or(1)\nrun nest.cfg\n");
    console->RunFile("nest.cfg");
    const Words log = Logged();
    ASSERT_GE(log.size(), 10u);
    EXPECT_EQ(log[0], "[Message]: defined Depth = 1");
    EXPECT_EQ(log[7], "[Message]: set Depth to 8");
    EXPECT_EQ(log[8], "[Warning]: Cannot run \"nest.cfg\": scripts may run other scripts only 8 deep.");
    EXPECT_EQ(log[9], "[Message]: Run config.cfg");
    EXPECT_EQ(Eval("Globals.Depth").ToString(), "8");

    // The depth is back to 0 afterwards: a new run nests as deep again.
    console->RunFile("nest.cfg");
    EXPECT_EQ(Eval("Globals.Depth").ToString(), "16");
}
