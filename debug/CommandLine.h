#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The in-game console: its two command tables, the input line with its history, and the three
// ways lines run: typed (Execute), from a script in Content (RunFile) and from bound keys
// (ExecuteLine). Lines can only run the commands of the table; nothing else is reachable.
// Draw is the only function that calls ImGui (CommandLineWindow.cpp).
class CommandLine
{
public:
    // A command receives the words after its name, which it may change.
    using Command = std::function<void(std::vector<std::string>&)>;

    // Scripts run from scripts nest at most this deep; deeper "run"s are refused.
    static constexpr int MaxRunDepth = 8;

    CommandLine();

    // The log pane and the input line; called by the debug system in its console mode.
    void Draw();

    // The words of the input as typed, without empty words.
    std::vector<std::string> Tokenize() const;
    // Runs the input line: its first word names a command in any letter case, and the command gets
    // the words after it as typed. A line naming no command clears the input and logs one warning
    // naming the word and listing the commands. A command that throws is logged as an error and its
    // line stays in the input and out of the history.
    void Execute();
    // Runs one script or key line: split at every single space (two spaces give an empty word), the
    // command named exactly (a comment that begins with a capitalised command name stays a
    // comment), no history. A command that throws is logged as an error (naming the script file
    // and line when the line comes from one).
    void ExecuteLine(const std::string& line);
    // Runs the lines of "Content/" + name in order, then logs "Run config.cfg" (whatever the name).
    // A file that does not run (a name leaving Content, one nested too deep, a file that cannot be
    // read) is a warning with the reason, and no "Run config.cfg": nothing ran.
    void RunFile(const std::string& name);
    // The entry scene that running "Content/" + name would choose ("set entry <scene>", also in
    // the scripts its "run" lines run), read without running anything: the start-up check needs it
    // before anything has started. None when no line sets it or the file cannot be read. `folder`
    // holds Content (empty: the working directory).
    static std::optional<std::string> EntrySceneSetBy(const std::string& name, const std::filesystem::path& folder = {},
                                                      int depth = 0);

    // "Globals.<name>=<value>" as a Lua chunk; false when it did not compile or run (the Lua error
    // is logged), which leaves the global as it was.
    bool SetScriptGlobal(const std::string& name, const std::string& value);
    // The same, and the name becomes defined when the chunk ran.
    bool DefineScriptGlobal(const std::string& name, const std::string& value);
    bool IsDefined(const std::string& name) const;
    // tostring(Globals[name]) in Lua; "nil" without a Lua state.
    static std::string ScriptGlobalText(const std::string& name);

    void AddCommand(const std::string& name, Command command);
    void AddVariable(const std::string& name, Command command);
    // Command names in the order they were added: the input line's suggestions.
    const std::vector<std::string>& CommandNames() const { return commandNames; }

    // The state the window draws and the tests read.
    std::vector<std::string> definedNames;
    std::string input;
    std::unordered_map<std::string, Command> variables;
    std::unordered_map<std::string, Command> commands;
    std::vector<std::string> history;
    int historyPosition = 0;
    bool scrollRequest = false;
    // Set by the arrows: the input line reloads its text and selects it in the next frame.
    bool reloadInput = false;

private:
    // Calls the command named by the first word with the rest; false when no command has that name.
    bool Dispatch(std::vector<std::string>& words);

    std::vector<std::string> commandNames;
    int runDepth = 0;
    // The script file and line being run ("Content/config.cfg, line 3"); empty for typed lines and keys.
    std::string fileLine;
};
