/*
 * Turns lines of text into calls of the registered commands. Typed input goes through Tokenize and
 * Execute, script and key lines through ConsoleLineWords and ExecuteLine, and both meet in
 * Dispatch, which strips the name and calls the command with the remaining words. RunFile feeds a
 * script to ExecuteLine line by line and may be re-entered by a line that runs another script, so
 * it keeps runDepth and fileLine for the nesting. EntrySceneSetBy walks the same files but calls
 * no command.
 */
#include "debug/CommandLine.h"

#include <cctype>
#include <exception>
#include <sstream>
#include <system_error>

#include "debug/ConsoleCommands.h"
#include "debug/ConsoleLua.h"
#include "engine/LogSystem.h"
#include "engine/platform/ContentPath.h"
#include "engine/platform/Platform.h"

namespace
{
    std::string Lowered(std::string word)
    {
        // std::tolower is undefined for negative values, which a plain char holds for bytes above
        // 127 where it is signed.
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return word;
    }

    // A script or key line's words: split at every single space, so two spaces give an empty word.
    std::vector<std::string> ConsoleLineWords(const std::string& line)
    {
        std::vector<std::string> words;
        std::string word;
        for (char c : line)
        {
            if (c == ' ')
            {
                words.push_back(word);
                word.clear();
            }
            else
            {
                word += c;
            }
        }
        // A space at the end leaves no extra word: "run a.cfg " gives two words, while "log a  b"
        // gives log, a, an empty word and b.
        if (!word.empty())
            words.push_back(word);
        return words;
    }
}

CommandLine::CommandLine() { AddConsoleCommands(*this); }

void CommandLine::AddCommand(const std::string& name, Command command)
{
    // The first command under a name stays; a second one is dropped and the name is not listed
    // twice.
    if (commands.emplace(name, std::move(command)).second)
        commandNames.push_back(name);
}

void CommandLine::AddVariable(const std::string& name, Command command) { variables.emplace(name, std::move(command)); }

std::vector<std::string> CommandLine::Tokenize() const
{
    // Empty input comes back as one empty word, not as an empty list, so callers must test the
    // first word too.
    if (input.find(' ') == std::string::npos)
        return {input};
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which the loop would otherwise never push.
    for (char c : input + ' ')
    {
        if (c != ' ')
        {
            word += c;
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
    }
    return words;
}

bool CommandLine::Dispatch(std::vector<std::string>& words)
{
    const auto found = commands.find(words.front());
    if (found == commands.end())
        return false;
    words.erase(words.begin());
    found->second(words);
    return true;
}

void CommandLine::Execute()
{
    std::vector<std::string> words = Tokenize();
    if (words.empty() || words.front().empty())
    {
        input.clear(); // nothing but spaces, or nothing at all
        return;
    }
    // The command in any letter case; the words after it as typed (names, paths and Lua code).
    const std::string typedName = words.front();
    words.front() = Lowered(typedName);
    if (commands.find(words.front()) == commands.end())
    {
        // Without a word back, a mistyped name looks like a command that did nothing.
        std::string names;
        for (const std::string& name : commandNames)
            names += (names.empty() ? "" : ", ") + name;
        LogWarning(ConsoleMessages::UnknownCommand, typedName.c_str(), names.c_str());
        input.clear();
        return;
    }
    // Built before Dispatch, which removes the name and lets the command change the rest. Typing
    // "LOAD  a.json" is kept as "load a.json ".
    std::string line;
    for (const std::string& word : words)
        line += word + " ";
    try
    {
        Dispatch(words);
    }
    catch (const std::exception& error)
    {
        // The line stays in the input so that it can be corrected.
        LogError("%s", error.what());
        return;
    }
    history.push_back(line);
    input.clear();
    historyPosition = 0;
}

void CommandLine::ExecuteLine(const std::string& line)
{
    if (line.empty())
        return;
    std::vector<std::string> words = ConsoleLineWords(line);
    if (words.empty() || commands.find(words.front()) == commands.end())
    {
        input.clear();
        return;
    }
    try
    {
        Dispatch(words);
    }
    catch (const std::exception& error)
    {
        if (fileLine.empty())
            LogError("%s", error.what());
        else
            LogError("%s (%s)", error.what(), fileLine.c_str());
    }
    historyPosition = 0;
}

void CommandLine::RunFile(const std::string& name)
{
    const auto path = Platform::ContentPath("Content/" + name);
    if (!path)
    {
        LogWarning("Cannot run \"%s\": scripts are read from Content only.", name.c_str());
        return;
    }
    // The count is of scripts already open: eight may be open at once and a ninth is refused,
    // which also ends a script that runs itself.
    if (runDepth >= MaxRunDepth)
    {
        LogWarning("Cannot run \"%s\": scripts may run other scripts only %d deep.", name.c_str(), MaxRunDepth);
        return;
    }
    std::error_code error;
    const auto text = Platform::ReadTextFile(*path, Platform::FileKind::Text, error);
    if (!text)
    {
        LogWarning("Cannot run \"%s\": %s.", name.c_str(), Platform::ReasonNotRead(*path, error).c_str());
        return;
    }
    ++runDepth;
    const std::string outerLine = fileLine; // a script run by a line of another
    std::istringstream lines(*text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        fileLine = "Content/" + name + ", line " + std::to_string(number);
        ExecuteLine(line);
    }
    // Back to the calling script's line, or to empty when no script called, so that a later typed
    // or key error names no file.
    fileLine = outerLine;
    --runDepth;
    LogMessage("Run config.cfg");
}

std::optional<std::string> CommandLine::EntrySceneSetBy(const std::string& name, const std::filesystem::path& folder,
                                                        int depth)
{
    // As RunFile reads: from Content only, nested as deep as it allows.
    const auto path = Platform::ContentPath("Content/" + name, folder);
    if (!path || depth >= MaxRunDepth)
        return std::nullopt;
    const auto text = Platform::ReadTextFile(*path, Platform::FileKind::Text);
    if (!text)
        return std::nullopt;
    // The last line that sets an entry wins, as when the script runs. A nested script without one
    // leaves the earlier choice alone.
    std::optional<std::string> entry;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::vector<std::string> words = ConsoleLineWords(line);
        // The "set" and "run" commands as they take their words.
        if (words.size() >= 3 && words[0] == "set" && words[1] == "entry")
            entry = words[2];
        else if (words.size() == 2 && words[0] == "run")
            if (auto nested = EntrySceneSetBy(words[1], folder, depth + 1))
                entry = std::move(nested);
    }
    return entry;
}

bool CommandLine::IsDefined(const std::string& name) const
{
    for (const std::string& defined : definedNames)
        if (defined == name)
            return true;
    return false;
}

bool CommandLine::SetScriptGlobal(const std::string& name, const std::string& value)
{
    // The value is pasted in as Lua source: "3" runs Globals.lives=3 for the name lives, and a
    // string needs its own quotes.
    return ConsoleLua::Run("Globals." + name + "=" + value);
}

bool CommandLine::DefineScriptGlobal(const std::string& name, const std::string& value)
{
    if (!ConsoleLua::Run("Globals." + name + "=" + value))
        return false;
    // Recorded only after the chunk ran, without a check for duplicates; the "set" command asks
    // IsDefined first.
    definedNames.push_back(name);
    return true;
}

std::string CommandLine::ScriptGlobalText(const std::string& name)
{
    return ConsoleLua::GlobalText(name);
}
